#!/usr/bin/env bash
# The main screen that README.md and docs/teaching.md show is the program's own:
# CIKL.ZKS opened, translated and run with F9, the result box closed.
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

# The indented block of DOCUMENT that starts with the menu bar, without its indent.
shown_screen() {  # DOCUMENT
  awk '/^      Ё  Файл/ { inside = 1 }
       inside && !/^    / { exit }
       inside { print substr($0, 5) }' "$root/$1"
}

cp "$root/examples/CIKL.ZKS" "$E2E_WORK/"
e2e_start "'$E2E_RUN' CIKL.ZKS"
e2e_wait_main_screen || exit 1
e2e_keys Enter
e2e_wait_gone "О программе" || exit 1
e2e_keys F9
e2e_wait_for "компилируем?" || exit 1
e2e_keys Enter
e2e_wait_for "Компиляция завершена успешно." || exit 1
e2e_keys Enter
e2e_wait_for "Исполнение завершено успешно." || exit 1
e2e_keys Enter

expected=$(shown_screen README.md)
screen_is_shown() { [ "$(e2e_screen)" = "$expected" ]; }
if ! e2e_wait_until screen_is_shown; then
  echo "FAIL: the screen is not the one README.md shows"
  diff <(echo "$expected") <(e2e_screen) | sed 's/^/  | /'
  E2E_FAILED=1
fi
e2e_check "README.md and docs/teaching.md show the same screen" \
  "$expected" "$(shown_screen docs/teaching.md)"
e2e_check "the screen shown has 25 rows" 25 "$(wc -l <<<"$expected")"

e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status" 0 "$(e2e_status)"
e2e_finish
