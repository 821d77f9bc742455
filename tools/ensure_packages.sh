#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) needs;
# "web" adds what the browser build needs, "web-test" what its tests need too;
# "package" what building, checking and installing the Debian package needs.
# As root it runs apt-get; otherwise it prints the exact install line and fails.
#   tools/ensure_packages.sh build|test|web|web-test|package
set -u
packages=(g++ cmake ninja-build pkg-config)
commands=()  # COMMAND:PACKAGE, installed when the command is missing
case "${1:-build}" in
  test) packages+=(libgtest-dev libbenchmark-dev tmux clang libclang-rt-14-dev) ;;
  web) packages+=(emscripten); commands+=(node:nodejs npm:npm) ;;
  web-test) packages+=(emscripten googletest); commands+=(node:nodejs npm:npm chromium:chromium) ;;
  package) packages+=(debhelper dpkg-dev fakeroot lintian man-db tmux) ;;
esac
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
# Node may come from elsewhere than Debian (with npm inside): only a missing command counts.
for entry in "${commands[@]}"; do
  command -v "${entry%%:*}" >/dev/null || missing+=("${entry#*:}")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || exit 1
  exit 0
fi
echo "These packages are missing. Install them with:" >&2
echo "  sudo apt-get install -y ${missing[*]}" >&2
exit 1
