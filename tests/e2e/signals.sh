#!/usr/bin/env bash
# Every way out gives the terminal back: signals from outside end the program with
# the terminal settings as they were, and a changed text (only a changed one) saved
# as NONAME.SAV (SIGFPE from kill too: it is no host division fault); a small
# terminal gets a notice, and Alt-X or Ctrl-C there leaves without the screen behind
# it: with status 0, or as SIGTERM does once a changed text is saved.
source "$(dirname "$0")/lib.sh"

program_running() { [ -s "$E2E_WORK/pid" ] && kill -0 "$(e2e_pid)" 2>/dev/null; }

# Starts the program and waits until its main screen is up.
start_and_wait() {
  rm -f "$E2E_WORK/after" "$E2E_WORK/pid"
  e2e_start "stty -g > before; '$E2E_RUN'; status=\$?; stty -g > after; exit \$status"
  e2e_wait_until program_running || { echo "FAIL: no program"; exit 1; }
  e2e_wait_main_screen || exit 1
}

check_restored() {  # DESCRIPTION
  e2e_check "$1 restores the terminal" "$(cat "$E2E_WORK/before")" "$(cat "$E2E_WORK/after")"
  e2e_check "$1 leaves the alternate screen" 0 "$(e2e_pane '#{alternate_on}')"
}

for signal in ${E2E_SIGNALS:-INT TERM HUP QUIT FPE USR1 ALRM PIPE}; do
  start_and_wait
  kill -s "$signal" "$(e2e_pid)"
  e2e_wait_exit || exit 1
  check_restored "SIG$signal"
  # SIGFPE too: sent by kill, it is no host division fault.
  e2e_screen | grep -q "DIVIDE" && { echo "FAIL: SIG$signal printed a message"; E2E_FAILED=1; }
  e2e_check "SIG$signal status" $((128 + $(kill -l "$signal"))) "$(e2e_status)"
  tmux -L "$E2E_SOCKET" kill-server
done

[ -e "$E2E_WORK/NONAME.SAV" ] && { echo "FAIL: an unchanged text was saved"; E2E_FAILED=1; }

# A changed text is saved in the start-up directory when the terminal closes under it.
start_and_wait
e2e_keys Escape
e2e_wait_gone "О программе" || exit 1
e2e_keys -l "LDA (X)"
e2e_keys Enter
e2e_keys -l "HLT"
e2e_wait_for "HLT" || exit 1
kill -s HUP "$(e2e_pid)"
e2e_wait_exit || exit 1
e2e_check "SIGHUP with a changed text: status" $((128 + 1)) "$(e2e_status)"
printf 'LDA (X)\r\nHLT\x1a' >"$E2E_WORK/expected"
cmp "$E2E_WORK/expected" "$E2E_WORK/NONAME.SAV" || { echo "FAIL: the text saved"; E2E_FAILED=1; }
e2e_screen | tr -d '\n' | grep -qF "незаписанный текст сохранён в файле $E2E_WORK/NONAME.SAV" ||
  { echo "FAIL: no note of the saved text"; e2e_screen; E2E_FAILED=1; }
check_restored "SIGHUP with a changed text"
tmux -L "$E2E_SOCKET" kill-server

# A small terminal gets the notice until it is made large enough again.
start_and_wait
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 60 -y 20
e2e_wait_for "80x25, сейчас 60x20" || E2E_FAILED=1
e2e_screen_has "Alt-X" || { echo "FAIL: the notice does not say how to leave"; E2E_FAILED=1; }
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
e2e_wait_gone "80x25" || E2E_FAILED=1
e2e_keys Escape
e2e_leave || exit 1
e2e_wait_exit || exit 1
e2e_check "exit after resizes" 0 "$(e2e_status)"
check_restored "Alt-X"
tmux -L "$E2E_SOCKET" kill-server

# From the notice (here at 80x24, where a desktop's terminal opens), Alt-X or Ctrl-C
# leaves: with nothing unsaved with status 0, with a changed text saved first and the
# end SIGTERM's. The screen behind the notice was never shown, and the terminal keeps
# none of it.
for leave in M-x:unchanged C-c:unchanged M-x:changed; do
  key=${leave%%:*} text=${leave#*:}
  rm -f "$E2E_WORK"/NONAME.SAV
  start_and_wait
  if [ "$text" = changed ]; then
    e2e_keys Escape
    e2e_wait_gone "О программе" || exit 1
    e2e_keys -l "HLT"
    e2e_wait_for "HLT" || exit 1
  fi
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 24
  e2e_wait_for "80x25, сейчас 80x24" || E2E_FAILED=1
  e2e_keys "$key"
  e2e_wait_exit || exit 1
  check_restored "$key from a small terminal, $text text"
  for part in "F10 Меню" "О программе" "NONAME.ZKS"; do
    e2e_screen_lacks "$part" || { echo "FAIL: $key, $text text: the unseen screen was left"; e2e_screen; E2E_FAILED=1; }
  done
  if [ "$text" = changed ]; then
    e2e_check "$key from a small terminal, changed text: status" $((128 + 15)) "$(e2e_status)"
    printf 'HLT\x1a' | cmp -s - "$E2E_WORK/NONAME.SAV" || { echo "FAIL: the text saved from the notice"; E2E_FAILED=1; }
  else
    e2e_check "$key from a small terminal, unchanged text: status" 0 "$(e2e_status)"
    [ ! -e "$E2E_WORK/NONAME.SAV" ] || { echo "FAIL: $key saved an unchanged text"; E2E_FAILED=1; }
  fi
  tmux -L "$E2E_SOCKET" kill-server
done
e2e_finish
