#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: once in a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a while, then the web version's unit tests and smoke tests, then the
# Debian packages (the program and the browser version): built, checked with
# lintian, installed, used and removed, and their source package. Each of the two test
# builds runs against a throw-away PostgreSQL cluster of its own (tools/postgres_cluster.sh),
# stopped when its tests end. Every Debian package the whole run needs is installed (as root) or
# listed before it starts.
#   ./test.sh           run everything
#   ./test.sh --help    print this
# The environment chooses the stages:
#   TIVELKA_FUZZ_SECONDS=N   seconds of fuzzing per target (default 60; 0 skips it)
#   TIVELKA_WEB=0            skips the web stage
#   TIVELKA_PACKAGE=0        skips the package stage (it installs the packages: root)
# and the length of the random-keys soak in the native builds:
#   TIVELKA_RANDOM_KEYS=N    keys through the whole system, all its runs together
#                            (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/tools/script_usage.sh"
script_takes_no_arguments "$@"
seconds=${TIVELKA_FUZZ_SECONDS:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || script_refuse "TIVELKA_FUZZ_SECONDS must be a number of seconds: $seconds"
# Everything the whole run needs is installed (or listed) before it starts.
needs=(test)
if [ "${TIVELKA_WEB:-1}" != 0 ]; then needs+=(web-test); fi
# The package stage builds the browser version for its package too.
if [ "${TIVELKA_PACKAGE:-1}" != 0 ]; then needs+=(package web); fi
"$root/tools/ensure_packages.sh" "${needs[@]}"
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# The PostgreSQL cluster of the tests running now: its folder, stopped on the way out
# whatever happens.
postgres_folder=
stop_postgres() {
  [ -z "$postgres_folder" ] || "$root/tools/postgres_cluster.sh" stop "$postgres_folder"
  postgres_folder=
}
trap stop_postgres EXIT

configure_build_test() {  # DIR, then CMake options
  local dir=$1 cluster
  shift
  cmake -S "$root" -B "$dir" "${generator[@]}" -DTIVELKA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  cluster=$("$root/tools/postgres_cluster.sh" start)
  postgres_folder=$(sed -n 1p <<<"$cluster")
  TIVELKA_TEST_POSTGRES=$(sed -n 2p <<<"$cluster") ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  stop_postgres
}

echo "== tests"
configure_build_test "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build_test "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DTIVELKA_SANITIZE=ON \
  -DTIVELKA_BENCH=OFF

if [ "$seconds" -gt 0 ] && ls "$root"/tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzzing for ${seconds}s a target"
  CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" "${generator[@]}" -DTIVELKA_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVELKA_SANITIZE=ON -DTIVELKA_FUZZ=ON \
    -DTIVELKA_TESTS=OFF -DTIVELKA_BENCH=OFF >/dev/null
  cmake --build "$root/build/fuzz" -j "$jobs"
  pids=()
  mkdir -p "$root/build/fuzz/logs"
  for source in "$root"/tests/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    target="$root/build/fuzz/fuzz_$name"
    corpus="$root/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/seeds/$name"
    [ -d "$seeds" ] || seeds=
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/logs/$name-" \
      "$corpus" $seeds >"$root/build/fuzz/logs/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      echo "fuzz target ${entry#*:} failed:"; tail -n 40 "$root/build/fuzz/logs/${entry#*:}.log"; failed=1
    else
      echo "fuzz target ${entry#*:}: $(grep -m1 'stat::number_of_executed_units' "$root/build/fuzz/logs/${entry#*:}.log" || echo done)"
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
fi

if [ "${TIVELKA_WEB:-1}" != 0 ]; then
  echo "== the web version: unit tests under node, smoke test in headless Chromium"
  web_started=$SECONDS
  "$root/web.sh" --test
  echo "the web stage took $((SECONDS - web_started))s"
fi
if [ "${TIVELKA_PACKAGE:-1}" != 0 ]; then
  echo "== the Debian packages and their source package: lintian, contents, install, use, removal"
  package_started=$SECONDS
  # The browser version's package and the program's, one a line.
  debs=$("$root/package.sh" | tail -n 2)
  readarray -t debs <<<"$debs"
  dsc=$("$root/package.sh" --source | tail -n 1)
  "$root/tests/package/check_package.sh" "${debs[@]}" "$dsc"
  echo "the package stage took $((SECONDS - package_started))s"
fi
echo "all test runs passed"
