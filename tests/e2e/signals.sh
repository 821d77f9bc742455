#!/usr/bin/env bash
# Every way out gives the terminal back: signals from outside end the program with
# the terminal settings as they were; a host division fault says so first; Ctrl-C,
# Ctrl-\ and Ctrl-Z typed at the keyboard end nothing; a small terminal gets a notice.
source "$(dirname "$0")/lib.sh"

program_pid() {
  local tries=0
  until [ -s "$E2E_WORK/pid" ] && kill -0 "$(e2e_pid)" 2>/dev/null; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && return 1
    sleep 0.05
  done
  e2e_pid
}

start_and_wait() {
  rm -f "$E2E_WORK/after" "$E2E_WORK/pid"
  e2e_start "stty -g > before; '$E2E_RUN'; status=\$?; stty -g > after; exit \$status"
  sleep 0.5  # the start-up screen and the dissolve are over
}

for signal in ${E2E_SIGNALS:-INT TERM HUP QUIT FPE}; do
  start_and_wait
  pid=$(program_pid) || { echo "FAIL: no program"; exit 1; }
  kill -s "$signal" "$pid"
  e2e_wait_exit || exit 1
  e2e_check "SIG$signal restores the terminal" "$(cat "$E2E_WORK/before")" "$(cat "$E2E_WORK/after")"
  if [ "$signal" = FPE ]; then
    e2e_check "SIGFPE status" 1 "$(e2e_status)"
    e2e_screen | grep -qx "DIVIDE OVERFLOW" || { echo "FAIL: no DIVIDE OVERFLOW"; e2e_screen; E2E_FAILED=1; }
  else
    e2e_screen | grep -q "DIVIDE" && { echo "FAIL: SIG$signal printed a message"; E2E_FAILED=1; }
    [ "$(e2e_status)" != 0 ] || { echo "FAIL: SIG$signal ended normally"; E2E_FAILED=1; }
  fi
  tmux -L "$E2E_SOCKET" kill-server
done

# Control characters typed in raw mode are keys, not signals; then a small terminal.
start_and_wait
e2e_keys C-c
e2e_keys 'C-\'
e2e_keys C-z
sleep 0.3
pid=$(program_pid) || { echo "FAIL: Ctrl-C, Ctrl-\\ or Ctrl-Z ended the program"; exit 1; }
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 60 -y 20
e2e_wait_for "80x25" || E2E_FAILED=1
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
sleep 0.3
e2e_screen | grep -q "80x25" && { echo "FAIL: notice stayed after the resize"; e2e_screen; E2E_FAILED=1; }
e2e_keys M-x
e2e_wait_exit || exit 1
e2e_check "exit after resizes" 0 "$(e2e_status)"
e2e_check "terminal restored" "$(cat "$E2E_WORK/before")" "$(cat "$E2E_WORK/after")"
e2e_finish
