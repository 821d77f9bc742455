#!/usr/bin/env bash
# The grading script of the README, taken from it as it stands and run on four
# pupils' programs: a right one, one that prints the right lines and then loops, one
# that prints them and then overflows, and one that prints a wrong line.
source "$(dirname "$0")/lib.sh"
readme="$(dirname "$0")/../../README.md"

# The script is the indented block from "#!/bin/sh" to its closing "done".
awk '$0 == "    #!/bin/sh" { on = 1 } on { print substr($0, 5) } on && $0 == "    done" { exit }' \
  "$readme" >"$E2E_WORK/grade.sh"
e2e_check "the script is found in the README" "done" "$(tail -n 1 "$E2E_WORK/grade.sh")"

mkdir -p "$E2E_WORK/bin" "$E2E_WORK/class"
ln -s "$E2E_BIN" "$E2E_WORK/bin/tivelka"
cd "$E2E_WORK/class" || exit 1
# Cells 1-1F reserved, A and B are cells 20 and 21; the sum, then the key's code.
prints_sum_and_key=' DS 31\nA: DW 0\nB: DW 0\nENT\n LDA (A)\n ADD (B)\n IPRT\n IN\n IPRT\n'
printf "$prints_sum_and_key HLT\n" >RIGHT.ZKS
printf "${prints_sum_and_key}L: JMP L\n" >LOOPS.ZKS
printf "${prints_sum_and_key} ADD (M)\n HLT\nM: DW 2047\n" >OVERFLOW.ZKS
printf ' DS 31\nA: DW 0\nB: DW 0\nENT\n LDA (A)\n ADD (B)\n IPRT\n HLT\n' >NOKEY.ZKS

verdicts=$(PATH="$E2E_WORK/bin:$PATH" sh "$E2E_WORK/grade.sh" RIGHT.ZKS LOOPS.ZKS OVERFLOW.ZKS NOKEY.ZKS)
e2e_check "the verdicts" "RIGHT.ZKS: зачтено
LOOPS.ZKS: не зачтено (5 7 A: Достигнут предел числа команд (--max-steps=100000). Прерывание. код 4)
OVERFLOW.ZKS: не зачтено (5 7 A: Переполнение! код 2)
NOKEY.ZKS: не зачтено (5 7 A: неверный вывод)" "$verdicts"
e2e_finish
