#!/usr/bin/env bash
# A text typed in the editor, saved with F2 under a name typed into the save form,
# is on disk byte for byte (code page 866, CR LF, the final 0x1A); after leaving and
# starting again, F3 and the same name in the open form bring back the same text.
source "$(dirname "$0")/lib.sh"

e2e_start "'$E2E_RUN'"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_keys -l "ENT"
e2e_keys Enter
e2e_keys -l "LDA (X)"
e2e_keys Enter
e2e_keys -l "HLT"
e2e_keys Enter
e2e_keys -l "; Привет, мир"
e2e_wait_for "; Привет, мир" || exit 1

e2e_keys F2
e2e_wait_for "Записать в файл" || exit 1
e2e_keys -l "T1"
e2e_keys Enter
e2e_wait_for "═ T1.ZKS ═" || exit 1
e2e_wait_gone "Записать в файл" || exit 1
# The same bytes as a file written by hand in code page 866.
printf 'ENT\r\nLDA (X)\r\nHLT\r\n; \x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0\x1a' >"$E2E_WORK/expected"
cmp "$E2E_WORK/expected" "$E2E_WORK/T1.ZKS" || { echo "FAIL: the saved bytes"; od -c "$E2E_WORK/T1.ZKS"; E2E_FAILED=1; }

# The text is saved: leaving asks only the exit question.
e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status after saving" 0 "$(e2e_status)"
tmux -L "$E2E_SOCKET" kill-server

e2e_start "'$E2E_RUN'"
e2e_wait_main_screen || exit 1
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_keys F3
e2e_wait_for "Открыть файл" || exit 1
e2e_wait_for "T1.ZKS" || exit 1  # listed in the form
e2e_keys -l "T1"
e2e_keys Enter
e2e_wait_for "═ T1.ZKS ═" || exit 1
e2e_wait_gone "Открыть файл" || exit 1
# The text's lines in the editor window, from its first row, and nothing after them.
row=3
for line in "ENT" "LDA (X)" "HLT" "; Привет, мир" ""; do
  shown=$(e2e_screen | sed -n "${row}p")
  [[ "$shown" == "║$line  "* ]] || { echo "FAIL: row $row shows: $shown"; E2E_FAILED=1; }
  row=$((row + 1))
done
cmp "$E2E_WORK/expected" "$E2E_WORK/T1.ZKS" || { echo "FAIL: opening changed the file"; E2E_FAILED=1; }

# The text opened unchanged: leaving asks nothing more.
e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit status after opening" 0 "$(e2e_status)"
e2e_finish
