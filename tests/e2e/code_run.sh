#!/usr/bin/env bash
# A program typed as hexadecimal digits in the code editor (F5) and run with F9: its
# output on the board and the last fetch in the processor-state window, as the
# terminal shows them; an endless loop run the same way stops on Esc.
source "$(dirname "$0")/lib.sh"

e2e_start_in_code_editor || exit 1

# Cell 0 holds the entry point 01: LDA 06, MULT 06, IPRT, BPRT, HLT; cell 6 holds 7.
e2e_keys -l "001006B06C00C10F00007"
e2e_wait_for "║ 06 007  16 000" || exit 1
e2e_keys F9
e2e_wait_for "Исполнение завершено успешно." || exit 1
# The processor-state window and the board beside it: 7 x 7 = 49 = 031h, the fetch
# of the HLT in cell 05 (its operand's cell 00 holds 001).
rows_shown() { e2e_screen | sed -n 21,23p; }
e2e_check "the processor-state window and the board" \
  "║ Сумматор: 031;  │  Команда:  F00         │                     ║║            ║
║ Цел: 49         │  Регистр адреса:  001  │     Ошибок нет.     ║║  49        ║
║ Вещ: 3e1        │  Регистр команд:  05   │                     ║║000000110001║" \
  "$(rows_shown)"
e2e_keys Enter
e2e_wait_gone "Исполнение завершено успешно." || exit 1

# The cursor stands on cell 07: JMP 07 there, and the entry point moved to it.
e2e_keys -l "407"
e2e_keys Home
e2e_keys -l "007"
e2e_wait_for "║ 00 007  10 000" || exit 1
e2e_wait_for "║ 07 407  17 000" || exit 1
e2e_keys F9
e2e_wait_for "Команда:  407" || exit 1
e2e_keys Escape
e2e_wait_for "Исполнение прервано!" || exit 1
e2e_screen_has "│     Прерывание.     ║" || { echo "FAIL: no short message"; e2e_screen; E2E_FAILED=1; }
e2e_keys Enter
e2e_wait_gone "Исполнение прервано!" || exit 1

e2e_leave_dropping_code || exit 1
e2e_finish
