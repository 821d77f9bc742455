# Helpers for the end-to-end tests: the program runs in an 80x25 tmux pane on a
# private tmux server, keys are sent with send-keys and the screen read back with
# capture-pane.
set -u

E2E_BIN=$(readlink -f "$1")
E2E_SOCKET="tivelka-e2e-$$-$RANDOM"
E2E_WORK=$(mktemp -d)
E2E_FAILED=0

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# Starts COMMAND (a shell command line) in a fresh 80x25 pane that stays after it ends.
e2e_start() {
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s e2e \
    "cd '$E2E_WORK' && $1"
  tmux -L "$E2E_SOCKET" set -g status off
  tmux -L "$E2E_SOCKET" set -s escape-time 0
  tmux -L "$E2E_SOCKET" set -g remain-on-exit on
  tmux -L "$E2E_SOCKET" set -g default-terminal tmux-256color
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25 >/dev/null 2>&1 || true
}

e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }
e2e_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e "$@"; }

# Waits up to 10 s until the screen holds TEXT (a fixed string).
e2e_wait_for() {
  local tries=0
  until e2e_screen | grep -qF -- "$1"; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then
      echo "timed out waiting for: $1"
      e2e_screen | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}

# Waits until the pane's program has ended.
e2e_wait_exit() {
  local tries=0
  until [ "$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{pane_dead}')" = 1 ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then echo "program did not end"; return 1; fi
    sleep 0.05
  done
}

e2e_check() {  # DESCRIPTION EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $2"
    echo "  actual:   $3"
    E2E_FAILED=1
  fi
}

e2e_finish() {
  if [ "$E2E_FAILED" -ne 0 ]; then exit 1; fi
  return 0
}
