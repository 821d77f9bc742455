#!/usr/bin/env bash
# A lesson's session on a real terminal, in a directory of its own: a program typed
# in the text editor, F9 and ДА to translate it, its output on the board, the
# settings saved through the menus (F10, Опции, Записать состояние), and leaving with
# Alt-X and ДА, the text saved on the way out through the offer to save it: VROK.ZKR
# and the text are in the start-up directory, nothing else, the farewell is on the
# terminal and the exit status is 0.
source "$(dirname "$0")/lib.sh"

mkdir "$E2E_WORK/lesson"
e2e_start "cd lesson && '$E2E_RUN'"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
for line in "ENT" "LDA (A)" "IPRT" "HLT" "A: DW 5"; do
  e2e_keys -l "$line"
  e2e_keys Enter
done
e2e_wait_for "A: DW 5" || exit 1

e2e_keys F9
e2e_wait_for "Программа не откомпилирована" || exit 1
e2e_keys Enter          # ДА: translate
e2e_wait_gone "Программа не откомпилирована" || exit 1
e2e_wait_for "Компиляция завершена успешно." || exit 1
e2e_keys Enter          # the translation's box
# The board's bottom line, right of the processor-state window.
board_shows_five() { e2e_screen | sed -n 23p | grep -qF "║║  5         ║"; }
e2e_wait_until board_shows_five || { echo "FAIL: the board"; e2e_screen | sed "s/^/  | /"; E2E_FAILED=1; }
e2e_wait_for "Исполнение завершено успешно." || exit 1
e2e_keys Enter          # the run's result
e2e_wait_gone "Исполнение завершено успешно." || exit 1

e2e_keys F10            # the menu bar, from Ё to Опции
e2e_keys Right Right Right Right Right Enter
e2e_wait_for "Записать состояние" || exit 1
e2e_keys "З"
e2e_wait_gone "Записать состояние" || exit 1
e2e_wait_until test -s "$E2E_WORK/lesson/VROK.ZKR" || { echo "FAIL: no VROK.ZKR"; E2E_FAILED=1; }
e2e_check "VROK.ZKR size" 160 "$(stat -c %s "$E2E_WORK/lesson/VROK.ZKR" 2>/dev/null)"

e2e_leave || exit 1
e2e_wait_for "Текст не записан!!!" || exit 1
e2e_keys Enter          # ДА: into the save form
e2e_wait_for "Записать в файл" || exit 1
e2e_keys -l "PROG"
e2e_keys Enter
e2e_wait_exit || exit 1
e2e_check "exit status" 0 "$(e2e_status)"
e2e_check "the farewell stays" "До встречи." "$(e2e_screen | sed -n 2p | sed 's/^ *//; s/ *$//')"
e2e_check "the files left" "PROG.ZKS VROK.ZKR" "$(cd "$E2E_WORK/lesson" && echo *)"
printf 'ENT\r\nLDA (A)\r\nIPRT\r\nHLT\r\nA: DW 5\r\n\x1a' >"$E2E_WORK/expected"
cmp "$E2E_WORK/expected" "$E2E_WORK/lesson/PROG.ZKS" || { echo "FAIL: the saved text"; E2E_FAILED=1; }
e2e_finish
