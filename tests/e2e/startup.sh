#!/usr/bin/env bash
# Start-up on a real terminal: the refusal without a dissolve table stays readable,
# a normal start left with Alt-X and ДА gives the terminal back as it was with the
# farewell on it, where no UTF-8 locale is set the hint saying so follows the
# farewell, and without a terminal the program says so and ends with status 2.
source "$(dirname "$0")/lib.sh"

# No table in the current directory nor in the data directory.
mkdir -p "$E2E_WORK/empty-data"
e2e_start "TIVELKA_DATA_DIR='$E2E_WORK/empty-data' '$E2E_RUN'"
e2e_wait_exit || exit 1
screen=$(e2e_screen)
grep -qF " Нет файла RANDOM.ZKR!" <<<"$screen" || { echo "FAIL: refusal not readable"; echo "$screen"; E2E_FAILED=1; }
grep -qF "Loading RANDOM.ZKR..." <<<"$screen" || { echo "FAIL: report not readable"; E2E_FAILED=1; }
e2e_check "refusal status" 1 "$(e2e_status)"
tmux -L "$E2E_SOCKET" kill-server

# A normal start (the table comes from beside the program), then Alt-X: НЕТ stays.
e2e_start "stty -g > before; '$E2E_RUN'; status=\$?; stty -g > after; exit \$status"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_keys M-x
e2e_wait_for "Вы хотите закончить работу" || exit 1
e2e_keys Enter
e2e_wait_gone "Вы хотите закончить работу" || exit 1
e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status" 0 "$(e2e_status)"
e2e_check "the farewell stays" "До встречи." "$(e2e_screen | sed -n 2p | sed 's/^ *//; s/ *$//')"
e2e_check "the shell goes on below it" "$E2E_ENDED" "$(e2e_screen | sed -n 20p)"
e2e_check "terminal settings restored" "$(cat "$E2E_WORK/before")" "$(cat "$E2E_WORK/after")"
tmux -L "$E2E_SOCKET" kill-server

# No UTF-8 locale: the screen is the same, and after it one line says the terminal
# must use UTF-8.
e2e_start "LC_ALL=C LC_CTYPE= LANG= '$E2E_RUN'"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status without a UTF-8 locale" 0 "$(e2e_status)"
e2e_check "the farewell without a UTF-8 locale" "До встречи." \
  "$(e2e_screen | sed -n 2p | sed 's/^ *//; s/ *$//')"
e2e_check "the locale hint" \
  "tivelka: the locale is not UTF-8; the terminal must use UTF-8 (LANG=C.UTF-8)" \
  "$(e2e_screen | sed -n 20p)"
e2e_check "the shell goes on below the hint" "$E2E_ENDED" "$(e2e_screen | sed -n 21p)"

# Without a terminal.
message=$("$E2E_BIN" </dev/null 2>&1 >/dev/null)
status=$?
e2e_check "status without a terminal" 2 "$status"
e2e_check "message without a terminal" \
  "tivelka: стандартный ввод и стандартный вывод должны быть терминалом" "$message"
e2e_finish
