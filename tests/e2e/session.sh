#!/usr/bin/env bash
# A lesson's session on a real terminal: a program given on the command line, F9 and
# ДА to translate it, its output on the board, the settings saved through the menus
# (F10 as Alt-0), and leaving with Alt-X and ДА: VROK.ZKR is in the start-up
# directory, the farewell on the terminal and the exit status 0.
source "$(dirname "$0")/lib.sh"

printf 'ENT\r\nLDA (A)\r\nIPRT\r\nHLT\r\nA: DW 5\r\n\x1a' >"$E2E_WORK/PROG.ZKS"
e2e_start "'$E2E_RUN' PROG.ZKS"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_screen_has "PROG.ZKS" || { echo "FAIL: the program is not in the editor"; E2E_FAILED=1; }

e2e_keys F9
e2e_wait_for "Программа не откомпилирована" || exit 1
e2e_keys Enter          # ДА: translate
e2e_keys Enter          # the translation's box
e2e_wait_gone "Программа не откомпилирована" || exit 1
# The board's bottom line, right of the processor-state window.
board_shows_five() { e2e_screen | sed -n 23p | grep -qF "║║  5         ║"; }
e2e_wait_until board_shows_five || { echo "FAIL: the board"; e2e_screen | sed "s/^/  | /"; E2E_FAILED=1; }
e2e_keys Enter          # the run's result

e2e_keys M-0            # the menu bar
e2e_keys Right Right Right Right Right Enter
e2e_wait_for "Записать состояние" || exit 1
e2e_keys "З"
e2e_wait_gone "Записать состояние" || exit 1
e2e_wait_until test -s "$E2E_WORK/VROK.ZKR" || { echo "FAIL: no VROK.ZKR"; E2E_FAILED=1; }
e2e_check "VROK.ZKR size" 160 "$(stat -c %s "$E2E_WORK/VROK.ZKR" 2>/dev/null)"

e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status" 0 "$(e2e_status)"
e2e_check "the farewell stays" "До встречи." "$(e2e_screen | sed -n 2p | sed 's/^ *//; s/ *$//')"
e2e_finish
