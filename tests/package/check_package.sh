#!/usr/bin/env bash
# Checks the Debian package that ./package.sh built, and its source package.
#   tests/package/check_package.sh PACKAGE.deb [SOURCE.dsc]
#       lintian finds nothing in either; the package holds both manual pages with its
#       version and its changelog's date, rendering without warnings and without a
#       lost word in a UTF-8 locale and in the C locale, every file of the package's
#       documents that they name, the two documents for teachers and administrators
#       and none for developers, and the PNG icons of every size; ./package.sh
#       refuses a changelog at another version than CMakeLists.txt; the source
#       package unpacks to the last commit's files. Then, as root, the
#       package installs, passes the checks of the installed package below, and its
#       removal leaves none of its files (it is removed again on every way out); with
#       the source package, its autopkgtest passes on this machine too.
#   tests/package/check_package.sh --installed
#       only the checks of the installed package (the package's autopkgtest runs
#       them): its version, both manual pages, the bash completion, a batch run of an
#       installed example, and the full-screen system in tmux up to the About box and
#       out with Alt-X for two pupils at once, each from an empty home directory,
#       which the program leaves empty.
#   tests/package/check_package.sh --help
#       print this
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
deb='' dsc=''
case "${1:-}" in
  --installed) [ $# -eq 1 ] || script_refuse "unknown argument: $2" ;;
  "") script_refuse "a package is needed" ;;
  -*) script_refuse "unknown option: $1" ;;
  *)
    [ $# -le 2 ] || script_refuse "unknown argument: $3"
    deb=$(readlink -f "$1")
    [ -f "$deb" ] || script_refuse "no package at $1"
    if [ $# -eq 2 ]; then
      dsc=$(readlink -f "$2")
      [ -f "$dsc" ] || script_refuse "no source package at $2"
    fi
    ;;
esac
export LC_ALL=C.UTF-8
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# How long, in seconds, anything waited for may take on a busy machine.
patience=30
work=$(mktemp -d)
socket="tivelka-package-$$"
installed_here=0
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  if [ "$installed_here" -eq 1 ] && dpkg-query -W tivelka >/dev/null 2>&1; then
    dpkg --purge tivelka >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A manual page rendered as `man` shows it in LOCALE: no warnings, and TEXT in it
# (where the lines break, a blank).
check_page() {  # LOCALE TEXT MAN-ARGUMENTS...
  local locale=$1 text=$2 rendered warnings
  shift 2
  rendered=$(LC_ALL=$locale man --warnings=w -P cat "$@" 2>"$work/warnings" | tr -s ' \n' '  ') ||
    fail "man $* in $locale failed"
  warnings=$(cat "$work/warnings")
  [ -z "$warnings" ] || fail "man $* in $locale: $warnings"
  grep -qF -- "$text" <<<"$rendered" || fail "man $* in $locale lacks: $text"
}

# Each page in a UTF-8 locale and in the C locale, where its Cyrillic words are
# written in Latin letters (by the pages' own fallbacks, or by man-db's conversion of
# an installed page, which spells some letters otherwise).
check_pages() {  # the `man` arguments for the English page, then for the Russian one
  check_page C.UTF-8 "(the Помощь menu has all the pages)" $1
  check_page C "(the Pomosh" $1
  check_page C.UTF-8 "tivelka - учебная ЭВМ для школьных" $2
  check_page C "tivelka - uchebnaya E" $2
}

# Every tag counts, the pedantic and the experimental ones too, each explained.
lintian_check() {  # FILE
  local status=0 output
  output=$(lintian --info --display-level '>=pedantic' --display-experimental \
    --fail-on error,warning,info,pedantic,experimental "$1" 2>&1) || status=$?
  output=$(grep -v '^running with root privileges' <<<"$output" || true)
  [ -z "$output" ] || echo "$output"
  [ "$status" -eq 0 ] || fail "lintian $(basename "$1") (status $status)"
}

# What the package holds, unpacked into `contents`.
check_contents() {
  local contents="$work/contents" title version date size png
  dpkg-deb -x "$deb" "$contents"
  echo "-- the manual pages"
  version=$(dpkg-deb -f "$deb" Version)
  date=$(date -u +%F -d "$(zcat "$contents/usr/share/doc/tivelka/changelog.Debian.gz" |
    sed -n 's/^ -- .*>  //p' | head -n 1)")
  for page in man1 ru/man1; do
    title=$(zcat "$contents/usr/share/man/$page/tivelka.1.gz" | grep -m1 '^\.TH ')
    grep -qF "\"$date\" \"tivelka ${version%-*}\"" <<<"$title" ||
      fail "$page: the title line is not of $date and ${version%-*}: $title"
  done
  check_pages "-l $contents/usr/share/man/man1/tivelka.1.gz" \
    "-l $contents/usr/share/man/ru/man1/tivelka.1.gz"
  echo "-- the documents"
  local named left
  for page in man1 ru/man1; do
    for named in $(LC_ALL=C.UTF-8 man -l -P cat "$contents/usr/share/man/$page/tivelka.1.gz" 2>/dev/null |
      grep -o '/usr/share/doc/tivelka/[^ ,)*]*' | sort -u); do
      [ -e "$contents$named" ] || fail "$page names $named, which the package does not hold"
    done
  done
  for named in teaching lab-setup; do
    [ -f "$contents/usr/share/doc/tivelka/$named.md.gz" ] || fail "no $named.md in the package's documents"
  done
  left=$(cd "$contents/usr/share/doc/tivelka" && ls -d README* developing* 2>/dev/null || true)
  [ -z "$left" ] || fail "the package holds documents for developers: $left"
  echo "-- the icons"
  for size in 16 32 48 64 128 256; do
    png="$contents/usr/share/icons/hicolor/${size}x${size}/apps/tivelka.png"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    [ "$(od -An -tx1 -j 12 -N 12 "$png" 2>/dev/null | tr -d ' \n')" = \
      "$(printf '49484452%08x%08x' "$size" "$size")" ] || fail "no ${size}x${size} PNG icon"
  done
  [ -f "$contents/usr/share/icons/hicolor/scalable/apps/tivelka.svg" ] || fail "no SVG icon"
}

# ./package.sh at another version in debian/changelog than in CMakeLists.txt stops
# before it builds anything.
check_version_refused() {
  echo "-- a changelog at another version"
  local tree="$work/mismatch" status=0
  mkdir -p "$tree/tools" "$tree/debian"
  cp "$root/package.sh" "$root/CMakeLists.txt" "$tree/"
  cp "$root/tools/script_usage.sh" "$tree/tools/"
  sed '1s/^tivelka ([^)]*)/tivelka (9.9.9-1)/' "$root/debian/changelog" >"$tree/debian/changelog"
  "$tree/package.sh" >"$work/refused" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "package.sh with a changelog at 9.9.9: status $status"
  grep -qF "debian/changelog at 9.9.9" "$work/refused" || fail "package.sh said: $(cat "$work/refused")"
  [ ! -e "$tree/build" ] || fail "package.sh built with a changelog at 9.9.9"
}

# The source package unpacks to what the last commit holds.
check_source_package() {
  echo "-- the source package"
  lintian_check "$dsc"
  (cd "$work" && dpkg-source --no-check -x "$dsc" unpacked >/dev/null) || { fail "dpkg-source -x"; return; }
  if git -C "$root" rev-parse -q --verify HEAD >/dev/null; then
    diff <(git -C "$root" ls-tree -r --name-only HEAD | sort) \
      <(cd "$work/unpacked" && find . -type f ! -path './.pc/*' | sed 's|^\./||' | sort) ||
      fail "the source package's files are not the last commit's"
  fi
}

check_installed() {
  local version completed board pupil pupils number directory command left
  version=$(dpkg-query -W -f='${Version}' tivelka)
  [ "$(/usr/bin/tivelka --version)" = "tivelka ${version%-*}" ] ||
    fail "--version says '$(/usr/bin/tivelka --version)', the package is $version"
  check_pages tivelka "-L ru tivelka"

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
}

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

if [ -z "$deb" ]; then
  echo "-- the installed package"
  check_installed
  [ "$failed" -eq 0 ] || exit 1
  echo "the installed package's checks passed"
  exit 0
fi

echo "-- lintian"
lintian_check "$deb"
check_contents
check_version_refused
[ -z "$dsc" ] || check_source_package

if [ "$(id -u)" -ne 0 ]; then
  echo "-- install skipped: installing needs root. Install it with:"
  echo "  sudo apt-get install -y $deb"
  [ "$failed" -eq 0 ] || exit 1
  exit 0
fi

echo "-- install"
installed_here=1
if ! dpkg -i "$deb" >"$work/install.log" 2>&1; then
  # The dependencies the package's tools computed come from the archive.
  DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq >>"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "install"; exit 1; }
fi
dpkg -L tivelka >"$work/listed"
check_installed

echo "-- removal"
dpkg --purge tivelka >/dev/null
while IFS= read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && fail "left after removal: $path"
done <"$work/listed"
for directory in /usr/share/tivelka /usr/share/doc/tivelka; do
  [ ! -e "$directory" ] || fail "left after removal: $directory"
done

# The package's own test as Debian's tools run it: on this machine (the null testbed),
# which it leaves with the package installed.
if [ -n "$dsc" ]; then
  echo "-- the autopkgtest"
  autopkgtest "$deb" "$dsc" -- null >"$work/autopkgtest.log" 2>&1 ||
    { tail -n 30 "$work/autopkgtest.log"; fail "the autopkgtest"; }
  dpkg --purge tivelka >/dev/null
fi

[ "$failed" -eq 0 ] || exit 1
echo "the package checks passed"
