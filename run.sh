#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it in this terminal.
#   ./run.sh [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/ensure_packages.sh" build
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$root/build/release" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DTIVELKA_TESTS=OFF -DTIVELKA_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target tivelka
exec "$root/build/release/tivelka" "$@"
