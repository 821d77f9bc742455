#!/bin/bash
# Interactive runs (F9, in text and in code view) against "tivelka run" of the same
# build, in host instructions per emulated instruction counted by callgrind, on the
# programs of bench/speed_programs.h; with BEFORE, an older build's figures beside.
# The ratio is batch / interactive: 1 is an interactive run at batch speed.
# BUILD (and BEFORE) are build folders with tivelka and tivelka_bench (a Release
# build with the benchmarks); callgrind comes with valgrind (apt-get install valgrind).
#   bench/run_speed.sh BUILD [BEFORE]
#   bench/run_speed.sh --help      print this
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
source "$here/build_folders.sh"
read_build_folders "$@"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 "$here/speed_programs.py" "$scratch"

collected() { sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }

# build program view: Ir per emulated instruction of the interactive run (the benchmark
# makes three) and of the batch run, and their ratio.
figures() {
  local build=$1 program=$2 view=$3
  "$build/tivelka" asm "$scratch/$program.ZKS" -o "$scratch/$program.ZKB" >/dev/null
  local steps interactive batch
  steps=$("$build/tivelka_bench" --benchmark_filter="^referenceInterpreter/$program/" \
    --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 { print $NF }' | tail -1)
  [ -n "$steps" ] || steps=$4
  interactive=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='tivelka::runProgram(tivelka::RunContext&*' "$build/tivelka_bench" \
    --benchmark_filter="^interactiveRun/$program$view/" 2>&1 | collected)
  batch=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='tivelka::runRunCommand*' "$build/tivelka" run "$scratch/$program.ZKB" \
    --max-steps 1000000000 2>&1 >/dev/null | collected)
  python3 -c "import sys; s, i, b = map(float, sys.argv[1:]); print(f'{i / 3 / s:8.2f} {b / s:8.2f} {b / (i / 3):6.2f}', end='')" \
    "$steps" "$interactive" "$batch"
}

printf '%-30s %8s %8s %6s   %8s %8s %6s\n' run interact batch ratio interact batch ratio
declare -A known_steps=([countingLoops]=167977083 [sweepingStores]=22534006 [printingLoop]=25178115)
for run in countingLoops:TextView countingLoops:CodeView printingLoop:TextView \
           printingLoop:CodeView sweepingStores:CodeView; do
  program=${run%%:*}; view=${run##*:}
  printf '%-30s ' "$program $view"
  figures "$build" "$program" "$view" "${known_steps[$program]}"
  if [ -n "$before" ]; then printf '   '; figures "$before" "$program" "$view" "${known_steps[$program]}"; fi
  echo
done
