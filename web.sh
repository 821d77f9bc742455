#!/usr/bin/env bash
# Builds the web version (installing what is missing: Debian packages as root, the
# page's npm packages in web/) into build/web/site, a folder of static files, and
# serves it on 127.0.0.1.
#   ./web.sh [PORT]     build, then serve at http://127.0.0.1:PORT/ (default 8080)
#   ./web.sh --build    build only
#   ./web.sh --test     build with the tests, run the unit tests under node and the
#                       smoke tests in headless Chromium, and the whole lesson against
#                       the class server of the native build (build/test/tivelka, built
#                       if need be; TIVELKA_NATIVE names another)
#   ./web.sh --dist DIR build, then write into DIR exactly what a static web server
#                       needs, with precompressed .gz and .br files beside the large
#                       ones, and print the sizes a browser loads
#   ./web.sh --help     print this
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/tools/script_usage.sh"
mode=serve
port=8080
script_help_asked "$@" && { script_usage; exit 0; }
case "${1:-}" in
  --build) mode=build ;;
  --test) mode=test ;;
  --dist)
    mode=dist
    [ $# -ge 2 ] && [ -n "$2" ] || script_refuse "--dist needs a folder"
    dist=$2
    shift
    ;;
  "") ;;
  -*) script_refuse "unknown option: $1" ;;
  *)
    [[ "$1" =~ ^[0-9]{1,5}$ ]] && [ "$((10#$1))" -ge 1 ] && [ "$((10#$1))" -le 65535 ] ||
      script_refuse "a port is a number from 1 to 65535: $1"
    port=$((10#$1))
    ;;
esac
[ $# -le 1 ] || script_refuse "unknown argument: $2"
"$root/tools/ensure_packages.sh" "$([ "$mode" = test ] && echo web-test || echo web)"

# emcc needs Debian's node modules at -O1 and above.
export NODE_PATH=/usr/share/nodejs
# xterm.js, and for the tests puppeteer-core, which drives the system's Chromium.
web="$root/web"
needed="$web/node_modules/@xterm/xterm/package.json"
[ "$mode" = test ] && needed="$web/node_modules/puppeteer-core/package.json"
if [ ! -f "$needed" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

build="$root/build/web"
# The machine may be shared: at most six jobs.
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
emcmake cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DTIVELKA_WERROR=ON -DTIVELKA_TESTS="$([ "$mode" = test ] && echo ON || echo OFF)" >/dev/null
if [ "$mode" = test ]; then
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure
  node --test-reporter=spec "$web/smoke_test.mjs" "$build/site"
  node --test-reporter=spec "$web/classroom_test.mjs" "$build/site"
  # The whole lesson needs the class server: the terminal program of the native build.
  native=${TIVELKA_NATIVE:-$root/build/test/tivelka}
  if [ -z "${TIVELKA_NATIVE:-}" ]; then
    [ -f "$root/build/test/CMakeCache.txt" ] ||
      cmake -S "$root" -B "$root/build/test" "${generator[@]}" -DTIVELKA_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build/test" --target tivelka -j "$jobs"
  fi
  node --test-reporter=spec "$web/class_lesson_test.mjs" "$build/site" "$native"
  exit 0
fi
cmake --build "$build" --target tivelka service_worker -j "$jobs"
echo "The web version is in $build/site (copy it to any static web server)."
[ "$mode" = build ] && exit 0
if [ "$mode" = dist ]; then
  node "$web/make_dist.mjs" "$build/site" "$dist"
  echo "Copy the folder $dist to the web server."
  exit 0
fi
exec node "$web/serve.mjs" "$build/site" "$port"
