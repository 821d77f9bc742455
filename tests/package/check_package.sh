#!/usr/bin/env bash
# Checks the Debian package that ./package.sh built: lintian finds nothing, both
# manual pages render without warnings, and (as root) the package installs, the
# installed program works from an empty directory (a batch run of an example, the
# full-screen system in tmux up to the About box and out with Alt-X, for two pupils
# at once, each leaving their directory empty), and removing the package leaves none
# of its files. The package is removed again on every way out.
#   tests/package/check_package.sh PACKAGE.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(readlink -f "$1")
export LC_ALL=C.UTF-8
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# How long, in seconds, anything waited for may take on a busy machine.
patience=30

echo "-- lintian"
lintian_status=0
lintian_output=$(lintian --info --fail-on error,warning,info "$deb" 2>&1) || lintian_status=$?
lintian_output=$(grep -v '^running with root privileges' <<<"$lintian_output" || true)
[ -z "$lintian_output" ] || echo "$lintian_output"
[ "$lintian_status" -eq 0 ] || fail "lintian (status $lintian_status)"

echo "-- the manual pages"
for page in "$root/man/tivelka.1" "$root/man/tivelka.ru.1"; do
  warnings=$(man --warnings=w -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "-- install skipped: installing needs root. Install it with:"
  echo "  sudo apt-get install -y $deb"
  [ "$failed" -eq 0 ] || exit 1
  exit 0
fi

work=$(mktemp -d)
socket="tivelka-package-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  dpkg-query -W tivelka >/dev/null 2>&1 && dpkg --purge tivelka >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- install"
if ! dpkg -i "$deb" >"$work/install.log" 2>&1; then
  # The dependencies the package's tools computed come from the archive.
  DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq >>"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "install"; exit 1; }
fi
dpkg -L tivelka >"$work/listed"

version=$(dpkg-query -W -f='${Version}' tivelka)
[ "$(/usr/bin/tivelka --version)" = "tivelka ${version%-*}" ] ||
  fail "--version says '$(/usr/bin/tivelka --version)', the package is $version"

man -P cat tivelka 2>/dev/null | grep -qF "teaching computer for school" || fail "man tivelka"
man -L ru -P cat tivelka 2>/dev/null | grep -qF "учебная ЭВМ" || fail "man -L ru tivelka"

completed=$(bash -c 'source /usr/share/bash-completion/completions/tivelka
  COMP_WORDS=(tivelka run --max); COMP_CWORD=2; _tivelka; echo "${COMPREPLY[*]}"')
[ "$completed" = "--max-steps" ] || fail "bash completion of 'tivelka run --max': $completed"

# A pupil's home and start-up directory, empty; the program is to leave them so.
pupil="$work/pupil"
mkdir -p "$pupil"

echo "-- a batch run of an installed example"
cp /usr/share/doc/tivelka/examples/CIKL.ZKS "$pupil/"
board=$(cd "$pupil" && HOME="$pupil" /usr/bin/tivelka run CIKL.ZKS 2>/dev/null | tr '\n' ' ')
[ "$board" = "1 2 3 4 5 6 7 8 9 10 " ] || fail "CIKL.ZKS printed: $board"
rm "$pupil/CIKL.ZKS"

echo "-- the full-screen system in tmux, two pupils at once"
pane=  # the tmux session looked at
screen() { tmux -L "$socket" capture-pane -p -t "$pane" 2>/dev/null; }
shows() { screen | grep -qF -- "$1"; }
lacks() { ! shows "$1"; }
wait_until() {  # lacks|shows TEXT: waits on the clock until it holds
  local deadline=$((SECONDS + patience))
  until "$1" "$2"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$pane: timed out waiting until the screen $1: $2"
      screen | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}
wait_for() { wait_until shows "$1"; }
keys() { tmux -L "$socket" send-keys -t "$pane" "$@"; }
# Each pupil's home is the empty directory the program starts in.
pupils=("$pupil" "$work/second")
mkdir -p "${pupils[1]}"
for number in 0 1; do
  directory=${pupils[$number]}
  command="env -u TIVELKA_DATA_DIR HOME='$directory' /usr/bin/tivelka; echo \"ended \$?\"; exec sleep 600"
  if [ "$number" -eq 0 ]; then
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "pupil$number" -c "$directory" "$command"
    tmux -L "$socket" set -s escape-time 0
  else
    tmux -L "$socket" new-session -d -x 80 -y 25 -s "pupil$number" -c "$directory" "$command"
  fi
done
# Both are up before either leaves.
for pane in pupil0 pupil1; do wait_for "О программе" && wait_for "F10 Меню"; done
for pane in pupil0 pupil1; do
  keys Escape
  wait_until lacks "О программе" || continue
  keys M-x
  wait_for "Вы хотите закончить работу" || continue
  keys Left Enter
  wait_for "ended 0" && { shows "До встречи." || fail "$pane: no farewell"; }
done
tmux -L "$socket" kill-server >/dev/null 2>&1 || true
for directory in "${pupils[@]}"; do
  left=$(ls -A "$directory")
  [ -z "$left" ] || fail "the program left files in the pupil's directory: $left"
done

echo "-- removal"
dpkg --purge tivelka >/dev/null
while IFS= read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && fail "left after removal: $path"
done <"$work/listed"
for directory in /usr/share/tivelka /usr/share/doc/tivelka; do
  [ ! -e "$directory" ] || fail "left after removal: $directory"
done

[ "$failed" -eq 0 ] || exit 1
echo "the package checks passed"
