#!/usr/bin/env bash
# Installs the Debian packages the given jobs need: "build" the program, "test" its
# tests too, "web" the browser build, "web-test" its tests too, "package" building,
# checking and installing the Debian package and its source package. Several jobs
# may be named at once, so a command that goes on to more of them lists all it will
# need before it starts. As root it runs apt-get (waiting while another apt holds the
# package lock); otherwise it prints the exact install line and fails.
#   tools/ensure_packages.sh [build|test|web|web-test|package]...   (build by default)
#   tools/ensure_packages.sh --help                                  print this
set -u
source "$(dirname "$0")/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
packages=(g++ cmake ninja-build pkg-config libtomlplusplus-dev libxlsxwriter-dev
  libcpp-httplib-dev libsqlite3-dev libpq-dev libsodium-dev libzip-dev nlohmann-json3-dev)
commands=()  # COMMAND:PACKAGE, installed when the command is missing
[ $# -eq 0 ] && set -- build
for job in "$@"; do
  case "$job" in
    build) ;;
    test) packages+=(libgtest-dev libbenchmark-dev tmux clang libclang-rt-14-dev unzip openssl postgresql nginx) ;;
    web) packages+=(emscripten); commands+=(node:nodejs npm:npm) ;;
    web-test) packages+=(emscripten googletest); commands+=(node:nodejs npm:npm chromium:chromium) ;;
    package) packages+=(debhelper dpkg-dev fakeroot lintian man-db tmux librsvg2-bin git autopkgtest
      curl brotli) ;;
    *) script_refuse "unknown job: $job" ;;
  esac
done
missing=()
add_missing() {  # PACKAGE, once
  local known
  for known in "${missing[@]}"; do [ "$known" = "$1" ] && return; done
  missing+=("$1")
}
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || add_missing "$package"
done
# Node may come from elsewhere than Debian (with npm inside): only a missing command counts.
for entry in "${commands[@]}"; do
  command -v "${entry%%:*}" >/dev/null || add_missing "${entry#*:}"
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing. Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

# How long to wait for another apt (an unattended upgrade, a second install) to let go
# of the package lock.
lock_wait=600
export DEBIAN_FRONTEND=noninteractive
echo "Installing ${missing[*]}: fetching and unpacking takes a minute or two."
# apt-get waits for the dpkg lock itself, but not for the lock on the package lists.
deadline=$((SECONDS + lock_wait))
until errors=$(apt-get update -qq 2>&1 >/dev/null); do
  if ! grep -q "Could not get lock" <<<"$errors" || [ "$SECONDS" -ge "$deadline" ]; then
    echo "$errors" >&2
    exit 1
  fi
  [ -n "${waiting:-}" ] || echo "Another apt is updating the package lists; waiting for it."
  waiting=1
  sleep 2
done
apt-get install -y -qq -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}" >/dev/null || exit 1
echo "Installed ${missing[*]}."
