#!/usr/bin/env bash
# Ctrl-F8, Shift-F8 and Ctrl-F9 as the terminal sends them: a breakpoint set in the
# code editor stops a run, a step taken is taken back, and the run goes on to its end.
source "$(dirname "$0")/lib.sh"

e2e_start_in_code_editor || exit 1

# Entry point 01: LDA 06, IPRT, ADD 07, IPRT, HLT; cell 6 holds 5, cell 7 holds 1.
e2e_keys -l "001006C00A07C00F00005001"
e2e_wait_for "║ 07 001  17 000" || exit 1
# From cell 08 up to cell 03, the ADD, and a breakpoint there.
e2e_keys Up Up Up Up Up C-F8
e2e_keys F9
e2e_wait_for "Команда:  A07" || exit 1
e2e_check "stopped before the ADD" 1 "$(e2e_screen | grep -c 'Сумматор: 005;')"
e2e_keys Enter
e2e_wait_for "Команда:  C00" || exit 1
e2e_check "stepped over the ADD" 1 "$(e2e_screen | grep -c 'Сумматор: 006;')"
e2e_keys S-F8
e2e_wait_for "Команда:  A07" || exit 1
e2e_check "the ADD taken back" 1 "$(e2e_screen | grep -c 'Сумматор: 005;')"
e2e_keys C-F9
e2e_wait_for "Исполнение завершено успешно." || exit 1
e2e_check "the board after running on" 1 "$(e2e_screen | grep -c '║  6         ║')"
e2e_keys Enter
e2e_wait_gone "Исполнение завершено успешно." || exit 1

e2e_leave_dropping_code || exit 1
e2e_finish
