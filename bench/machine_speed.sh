#!/bin/bash
# Host instructions per emulated instruction, counted by callgrind, on the three speed
# programs of bench/speed_programs.h: the plain reference interpreter (in
# tivelka_bench), "tivelka run" of BUILD and, when given, of an older BEFORE build.
# Prints one line per program and the ratios (reference / run: above 1 is faster).
# BUILD (and BEFORE) are build folders with tivelka and tivelka_bench (a Release
# build with the benchmarks); callgrind comes with valgrind (apt-get install valgrind).
#   bench/machine_speed.sh BUILD [BEFORE]
#   bench/machine_speed.sh --help      print this
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
source "$here/build_folders.sh"
read_build_folders "$@"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 "$here/speed_programs.py" "$scratch"

# Instructions counted inside the function named by $1 while running the rest.
counted() {
  local function=$1; shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$function" "$@" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-15s %10s %10s %10s %8s %8s\n' program reference run before ratio before
for program in countingLoops sweepingStores printingLoop; do
  "$build/tivelka" asm "$scratch/$program.ZKS" -o "$scratch/$program.ZKB" >/dev/null
  # The benchmark runs the reference three times.
  bench_output=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='*referenceRun*' "$build/tivelka_bench" \
    --benchmark_filter="^referenceInterpreter/$program/" 2>&1)
  reference=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$bench_output")
  steps=$("$build/tivelka_bench" --benchmark_filter="^referenceInterpreter/$program/" \
    --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 { print $NF }' | tail -1)
  run=$(counted 'tivelka::runRunCommand*' "$build/tivelka" run "$scratch/$program.ZKB" \
    --max-steps 1000000000)
  old=""
  [ -n "$before" ] && old=$(counted 'tivelka::runRunCommand*' "$before/tivelka" run \
    "$scratch/$program.ZKB" --max-steps 1000000000)
  python3 - "$program" "$steps" "$reference" "$run" "${old:-0}" <<'PY'
import sys
name, steps, reference, run, old = sys.argv[1], *map(float, sys.argv[2:])
ref, new = reference / 3 / steps, run / steps
line = f'{name:15} {ref:10.2f} {new:10.2f} '
line += f'{old / steps:10.2f} ' if old else f'{"-":>10} '
line += f'{ref / new:8.2f} ' + (f'{ref / (old / steps):8.2f}' if old else f'{"-":>8}')
print(line)
PY
done
