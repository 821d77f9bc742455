#!/usr/bin/env bash
# Builds the program when it is not built or its sources changed (installing what is
# missing) into build/release/, and starts it in this terminal, in the current
# directory (drive C: is the directory it starts in), with the arguments given.
#   ./run.sh                   the full-screen system with an empty text
#   ./run.sh CIKL.ZKS          ... with that file of the current directory
#   ./run.sh run CIKL.ZKS      any of the program's commands (./run.sh help lists them)
#   ./run.sh --help            print this
# The build prints its lines only when there is something to build.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
"$root/tools/ensure_packages.sh" build
build="$root/build/release"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DTIVELKA_TESTS=OFF -DTIVELKA_BENCH=OFF >/dev/null
fi
# The build's own lines when it builds something; when nothing is to be built, only
# its announcements of that, which are left out.
cmake --build "$build" --target tivelka |
  { grep -v -x -e '\[0/[0-9]*\] Re-checking globbed directories\.\.\.' -e 'ninja: no work to do\.' || true; }
exec "$build/tivelka" "$@"
