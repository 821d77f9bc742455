# Helpers for the end-to-end tests: the program runs in an 80x25 tmux pane on a
# private tmux server, keys are sent with send-keys and the screen read back with
# capture-pane.
set -u

# The program's terminal is UTF-8 whatever locale the tests are started in; a test
# that wants another locale sets it on the program's own command line.
export LC_ALL=C.UTF-8
unset LANGUAGE

E2E_BIN=$(readlink -f "$1")
# Each start gets a tmux server of its own: a server being killed may still hold its
# socket while the next one starts.
E2E_SOCKET=
E2E_SOCKETS=()
E2E_WORK=$(mktemp -d)
E2E_FAILED=0

# The program as the tests start it: it leaves its process id in "pid".
cat >"$E2E_WORK/tivelka" <<WRAPPER
#!/bin/sh
echo \$\$ > "$E2E_WORK/pid"
exec "$E2E_BIN" "\$@"
WRAPPER
chmod +x "$E2E_WORK/tivelka"
E2E_RUN="$E2E_WORK/tivelka"

e2e_cleanup() {
  local socket
  for socket in "${E2E_SOCKETS[@]}"; do tmux -L "$socket" kill-server >/dev/null 2>&1; done
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# Starts COMMAND (a shell command line) in a fresh 80x25 pane. When it ends, its exit
# status goes to the file "ended", a last line says so (once tmux shows that line it
# has shown all the command wrote before it) and the pane stays as it is.
e2e_start() {
  E2E_SOCKET="tivelka-e2e-$$-$RANDOM-${#E2E_SOCKETS[@]}"
  E2E_SOCKETS+=("$E2E_SOCKET")
  cat >"$E2E_WORK/tmux.conf" <<CONF
set -g status off
set -s escape-time 0
set -g default-terminal tmux-256color
set -g default-size 80x25
CONF
  tmux -L "$E2E_SOCKET" -f "$E2E_WORK/tmux.conf" new-session -d -x 80 -y 25 -s e2e \
    "cd '$E2E_WORK' && rm -f ended && ( $1 ); echo \$? > ended; echo '$E2E_ENDED'; exec sleep 600"
}

e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }
e2e_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e "$@" 2>/dev/null; }

# How long, in seconds, anything the tests wait for may take on a busy machine.
E2E_PATIENCE=${E2E_PATIENCE:-30}

# Runs COMMAND... until it succeeds or the patience runs out (measured on the clock,
# not by counting tries); false on a timeout.
e2e_wait_until() {
  local deadline=$((SECONDS + E2E_PATIENCE))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

e2e_screen_has() { e2e_screen | grep -qF -- "$1"; }
e2e_screen_lacks() { ! e2e_screen_has "$1"; }

# Waits until the screen holds TEXT (a fixed string).
e2e_wait_for() {
  if ! e2e_wait_until e2e_screen_has "$1"; then
    echo "timed out waiting for: $1"
    e2e_screen | sed 's/^/  | /'
    return 1
  fi
}

# Waits until the screen no longer holds TEXT.
e2e_wait_gone() {
  if ! e2e_wait_until e2e_screen_lacks "$1"; then
    echo "timed out waiting for this to go: $1"
    e2e_screen | sed 's/^/  | /'
    return 1
  fi
}

E2E_ENDED="[the command has ended]"
e2e_ended() { [ -s "$E2E_WORK/ended" ] && e2e_screen_has "$E2E_ENDED"; }

# Waits until the command has ended and all it wrote is on the screen.
e2e_wait_exit() {
  e2e_wait_until e2e_ended || { echo "program did not end"; return 1; }
}

# The pane's state as tmux formats tell it.
e2e_pane() { tmux -L "$E2E_SOCKET" display-message -p -t e2e "$1" 2>/dev/null; }

# The main screen is up: the program holds the alternate screen and shows the status
# line and the About box it starts with.
e2e_main_screen_shown() {
  [ "$(e2e_pane '#{alternate_on}')" = 1 ] && e2e_screen_has "F10 Меню" && e2e_screen_has "О программе"
}

# Alt-X and ДА to the question; the program ends with its farewell on the screen.
e2e_leave() {
  e2e_keys M-x
  e2e_wait_for "Вы хотите закончить работу" || return 1
  e2e_keys Left Enter
}
e2e_wait_main_screen() {
  if ! e2e_wait_until e2e_main_screen_shown; then
    echo "timed out waiting for the main screen"
    e2e_screen | sed 's/^/  | /'
    return 1
  fi
}

# The process id of the program started last through $E2E_RUN.
e2e_pid() { cat "$E2E_WORK/pid" 2>/dev/null; }

# The exit status of the ended command.
e2e_status() { cat "$E2E_WORK/ended"; }

e2e_check() {  # DESCRIPTION EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $2"
    echo "  actual:   $3"
    E2E_FAILED=1
    return 1
  fi
}

e2e_finish() {
  if [ "$E2E_FAILED" -ne 0 ]; then exit 1; fi
  return 0
}

# Starts the program, closes the About box and switches to the code editor.
e2e_start_in_code_editor() {
  e2e_start "'$E2E_RUN'"
  e2e_wait_main_screen || return 1
  e2e_keys Escape
  e2e_wait_gone "О программе" || return 1
  e2e_keys F5
  e2e_wait_for "Память ЭВМ. Страница 0"
}

# Leaves the program without keeping the memory edits, and checks it ended well.
e2e_leave_dropping_code() {
  e2e_leave || return 1
  e2e_wait_for "Код не записан!!!" || return 1
  e2e_keys Right Enter  # НЕТ: the cells are not kept
  e2e_wait_exit || return 1
  e2e_check "exit status" 0 "$(e2e_status)"
}
