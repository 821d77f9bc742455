#!/usr/bin/env bash
# Checks the Debian packages that ./package.sh built, and their source package.
#   tests/package/check_package.sh TIVELKA.deb TIVELKA-WEB.deb [SOURCE.dsc]
#       (in any order) lintian finds nothing in any; the program's package holds
#       both manual pages with its version and its changelog's date, rendering
#       without warnings and without a lost word in a UTF-8 locale and in the C
#       locale, every file of the package's documents that they name, the two
#       documents for teachers and administrators and none for developers, the PNG
#       icons of every size, the class server's unit and its options file; the
#       browser version's package holds every file of the site, each precompressed
#       twin the same as its file; ./package.sh refuses a changelog at another
#       version than CMakeLists.txt; the source package unpacks to the last
#       commit's files. Then, as root, both packages install together, the unit is
#       neither enabled nor started, the checks of the installed packages below
#       pass, and purging them leaves none of their files, no database and nothing
#       of the unit, only the system user, as Debian leaves system users (they are
#       purged again on every way out, and the user, when this check made it, is
#       removed); with the source package, its autopkgtest passes on this machine
#       too.
#   tests/package/check_package.sh --installed
#       only the checks of the installed packages (the autopkgtest runs them, as
#       root): the program's version, both manual pages, the bash completion, a
#       batch run of an installed example, the full-screen system in tmux up to the
#       About box and out with Alt-X for two pupils at once, each from an empty home
#       directory, which the program leaves empty; then the class server: its unit
#       passes systemd-analyze verify (where that tool is), the system user tivelka
#       has its home /var/lib/tivelka, the site is in /usr/share/tivelka-web,
#       `tivelka class serve --help` answers, add-teacher run as tivelka writes
#       into /var/lib/tivelka/class.db, and the server started as the unit starts
#       it (by systemd where it runs, otherwise by hand as tivelka with the options
#       file, on 127.0.0.1) serves the site's page and the class route and signs
#       that teacher in, a backup taken as tivelka meanwhile holds the teacher, and
#       the server stops on SIGTERM. An existing class.db is left alone:
#       the checks then use a database of their own beside it, removed after.
#   tests/package/check_package.sh --help
#       print this
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
deb='' web_deb='' dsc=''
case "${1:-}" in
  --installed) [ $# -eq 1 ] || script_refuse "unknown argument: $2" ;;
  "") script_refuse "the packages are needed" ;;
  -*) script_refuse "unknown option: $1" ;;
  *)
    for argument in "$@"; do
      file=$(readlink -f "$argument")
      [ -f "$file" ] || script_refuse "no such file: $argument"
      case "$argument:$(dpkg-deb -f "$file" Package 2>/dev/null)" in
        *.dsc:) [ -z "$dsc" ] || script_refuse "a second source package: $argument"; dsc=$file ;;
        *.deb:tivelka) [ -z "$deb" ] || script_refuse "a second tivelka package: $argument"; deb=$file ;;
        *.deb:tivelka-web) [ -z "$web_deb" ] || script_refuse "a second tivelka-web package: $argument"; web_deb=$file ;;
        *) script_refuse "neither the tivelka nor the tivelka-web package, nor a source package: $argument" ;;
      esac
    done
    [ -n "$deb" ] && [ -n "$web_deb" ] || script_refuse "both packages are needed, tivelka and tivelka-web"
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
user_made_here=0
server=''  # the class server started by hand, while it runs
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  if [ -n "$server" ]; then kill -KILL "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  if [ "$installed_here" -eq 1 ]; then
    dpkg --purge tivelka tivelka-web >/dev/null 2>&1
    # The system user that the package made and its purge leaves.
    [ "$user_made_here" -eq 0 ] || ! getent passwd tivelka >/dev/null || userdel tivelka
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
  echo "-- the class server's unit and options"
  [ -f "$contents/lib/systemd/system/tivelka-class.service" ] || fail "no unit tivelka-class.service"
  grep -qx 'TIVELKA_CLASS_OPTIONS="--db sqlite:/var/lib/tivelka/class.db"' \
    "$contents/etc/default/tivelka-class" || fail "the options file does not name /var/lib/tivelka/class.db"
  dpkg-deb --info "$deb" conffiles | grep -qx /etc/default/tivelka-class ||
    fail "/etc/default/tivelka-class is not a conffile"
}

# The browser version's package: the site's files, each that its service worker
# keeps and the worker itself, directly in /usr/share/tivelka-web, the wasm among
# those with precompressed twins, each twin its file when unpacked, and nothing
# but the site, the package's own documents and its lintian overrides.
check_web_contents() {
  echo "-- the browser version's package"
  local contents="$work/web-contents" site name twin listed others
  dpkg-deb -x "$web_deb" "$contents"
  site="$contents/usr/share/tivelka-web"
  listed=$(sed -n 's/^const siteFiles = \[\(.*\)\];$/\1/p' "$site/service-worker.js" 2>/dev/null |
    tr -d '"' | tr ',' ' ')
  [ -n "$listed" ] || fail "the site's service worker names no files"
  for name in $listed service-worker.js; do
    [ "$name" = ./ ] || [ -s "$site/$name" ] || fail "the site lacks $name"
  done
  [ -f "$site/tivelka.wasm.gz" ] && [ -f "$site/tivelka.wasm.br" ] || fail "the site's wasm has no precompressed twins"
  for twin in "$site"/*.gz; do
    gzip -dc "$twin" | cmp -s - "${twin%.gz}" || fail "$(basename "$twin") is not its file compressed"
  done
  for twin in "$site"/*.br; do
    brotli -dc "$twin" | cmp -s - "${twin%.br}" || fail "$(basename "$twin") is not its file compressed"
  done
  others=$(dpkg-deb -c "$web_deb" | awk '{print $6}' |
    grep -v -e '^\./$' -e '^\./usr/$' -e '^\./usr/share/$' -e '^\./usr/share/tivelka-web/' \
      -e '^\./usr/share/doc/$' -e '^\./usr/share/doc/tivelka-web/' \
      -e '^\./usr/share/lintian/$' -e '^\./usr/share/lintian/overrides/\(tivelka-web\)\{0,1\}$' || true)
  [ -z "$others" ] || fail "the browser version's package holds more than the site: $others"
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
  if [ "$(id -u)" -eq 0 ]; then
    check_class_server
  else
    echo "-- the class server's checks skipped: they run as root (as the user tivelka)"
  fi
}

as_tivelka() { setpriv --reuid=tivelka --regid=tivelka --init-groups -- "$@"; }

# The class server as the package sets it up: its unit, its user and the site, a
# teacher added as the administrators' document says, and the server started as the
# unit starts it, which serves the site and the class route and signs that teacher
# in (so add-teacher and the options file reach the same database), with a backup
# taken meanwhile.
check_class_server() {
  echo "-- the class server: its unit, user, site and help"
  local unit=/lib/systemd/system/tivelka-class.service database=/var/lib/tivelka/class.db
  local own_database=1 options password='пароль проверки пакета' base status
  if command -v systemd-analyze >/dev/null; then
    if ! systemd-analyze verify "$unit" >"$work/verify" 2>&1 || grep -qF tivelka-class "$work/verify"; then
      fail "systemd-analyze verify $unit: $(cat "$work/verify")"
    fi
  fi
  [ "$(getent passwd tivelka | cut -d: -f6)" = /var/lib/tivelka ] && [ "$(id -u tivelka)" -lt 1000 ] ||
    fail "no system user tivelka with the home /var/lib/tivelka: $(getent passwd tivelka || echo none)"
  [ "$(stat -c %U:%a /var/lib/tivelka 2>/dev/null)" = tivelka:750 ] ||
    fail "/var/lib/tivelka is not the user tivelka's alone: $(stat -c %U:%a /var/lib/tivelka 2>&1)"
  [ -f /usr/share/tivelka-web/index.html ] || fail "no site in /usr/share/tivelka-web"
  /usr/bin/tivelka class serve --help >"$work/serve-help" 2>&1 &&
    grep -qF "tivelka class serve [--listen" "$work/serve-help" ||
    fail "tivelka class serve --help: $(cat "$work/serve-help")"

  # A school's own database stays as it is: the checks then take one beside it.
  options=$(. /etc/default/tivelka-class && echo "$TIVELKA_CLASS_OPTIONS")
  if [ -e "$database" ]; then
    own_database=0
    database=/var/lib/tivelka/package-check-$$.db
    options="--db sqlite:$database"
  fi
  echo "-- a teacher added as the user tivelka into $database"
  printf '%s\n%s\n' "$password" "$password" |
    as_tivelka /usr/bin/tivelka class add-teacher Проверка --db "sqlite:$database" >"$work/teacher" 2>&1 &&
    grep -qF "Учитель Проверка заведён." "$work/teacher" || fail "add-teacher as tivelka: $(cat "$work/teacher")"

  if [ -d /run/systemd/system ] && [ "$own_database" -eq 1 ]; then
    echo "-- the class server by its unit"
    systemctl start tivelka-class.service || fail "systemctl start tivelka-class.service"
    base=http://127.0.0.1:8028  # the port the server takes by default
    eventually curl -fsS -o /dev/null --max-time 1 "$base/api/class/hello" ||
      fail "the unit's server does not answer: $(journalctl -u tivelka-class.service --no-pager | tail -n 20)"
  else
    echo "-- the class server as its unit starts it, by hand (systemd does not run here)"
    (cd /var/lib/tivelka && exec setpriv --reuid=tivelka --regid=tivelka --init-groups -- \
      /usr/bin/tivelka class serve $options --listen 127.0.0.1:0) >"$work/serve" 2>&1 &
    server=$!
    eventually grep -qs '^Сервер класса слушает 127\.0\.0\.1:[0-9]' "$work/serve" ||
      fail "the class server did not start: $(cat "$work/serve")"
    base=http://127.0.0.1:$(sed -n 's/^Сервер класса слушает 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/serve")
  fi
  check_class_answers "$base" "$password"
  # A backup taken as the administrators' document says, while the server runs,
  # holds that teacher (add-teacher refuses a name the copy already has).
  as_tivelka /usr/bin/tivelka class backup "$database.copy" --db "sqlite:$database" >"$work/backup" 2>&1 ||
    fail "backup as tivelka while the server runs: $(cat "$work/backup")"
  as_tivelka /usr/bin/tivelka class add-teacher Проверка --db "sqlite:$database.copy" </dev/null >"$work/copied" 2>&1 ||
    true
  grep -qF "учитель Проверка уже есть" "$work/copied" || fail "the backup lacks the teacher: $(cat "$work/copied")"
  rm -f "$database.copy"

  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    eventually ended "$server" || { fail "the class server did not stop on SIGTERM"; kill -KILL "$server"; }
    status=0
    wait "$server" || status=$?
    server=''
    [ "$status" -eq 0 ] && grep -qF "Сервер класса остановлен." "$work/serve" ||
      fail "the class server stopped with status $status: $(cat "$work/serve")"
  else
    systemctl stop tivelka-class.service || fail "systemctl stop tivelka-class.service"
  fi
  rm -f "$database" "$database-wal" "$database-shm"
}

# What the class server at BASE answers: the site's page, the class route by which
# the page knows it, and the teacher's sign-in and first page.
check_class_answers() {  # BASE PASSWORD
  local base=$1 status
  curl -fsS --max-time "$patience" -o "$work/page" "$base/" &&
    cmp -s "$work/page" /usr/share/tivelka-web/index.html || fail "$base/ is not the site's page"
  curl -fsS --max-time "$patience" -o "$work/hello" "$base/api/class/hello" &&
    grep -qF '"server":"tivelka-class"' "$work/hello" ||
    fail "$base/api/class/hello: $(cat "$work/hello" 2>/dev/null)"
  status=$(curl -sS --max-time "$patience" -c "$work/cookies" -o /dev/null -w '%{http_code}' \
    --data-urlencode name=Проверка --data-urlencode "password=$2" "$base/teacher/sign-in") || true
  [ "$status" = 303 ] || fail "the teacher's sign-in: status $status"
  curl -fsS --max-time "$patience" -b "$work/cookies" -o "$work/teacher-page" "$base/teacher/" &&
    grep -qF "Новый класс" "$work/teacher-page" || fail "the teacher's page after signing in"
}

# Whether process PID has ended (a child not yet waited for is a zombie).
ended() {  # PID
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ "$state" == Z* ]]
}

# Waits on the clock until COMMAND succeeds: false when it has not in `patience` seconds.
eventually() {  # COMMAND...
  local deadline=$((SECONDS + patience))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

pane=  # the tmux session looked at
screen() { tmux -L "$socket" capture-pane -p -t "$pane" 2>/dev/null; }
shows() { screen | grep -qF -- "$1"; }
lacks() { ! shows "$1"; }
wait_until() {  # lacks|shows TEXT: waits on the clock until it holds
  eventually "$1" "$2" && return 0
  fail "$pane: timed out waiting until the screen $1: $2"
  screen | sed 's/^/  | /'
  return 1
}
wait_for() { wait_until shows "$1"; }
keys() { tmux -L "$socket" send-keys -t "$pane" "$@"; }

if [ -z "$deb" ]; then
  echo "-- the installed packages"
  check_installed
  [ "$failed" -eq 0 ] || exit 1
  echo "the installed packages' checks passed"
  exit 0
fi

echo "-- lintian"
lintian_check "$deb"
lintian_check "$web_deb"
check_contents
check_web_contents
check_version_refused
[ -z "$dsc" ] || check_source_package

if [ "$(id -u)" -ne 0 ]; then
  echo "-- install skipped: installing needs root. Install it with:"
  echo "  sudo apt-get install -y $deb $web_deb"
  [ "$failed" -eq 0 ] || exit 1
  exit 0
fi

echo "-- install"
installed_here=1
getent passwd tivelka >/dev/null || user_made_here=1
if ! dpkg -i "$deb" "$web_deb" >"$work/install.log" 2>&1; then
  # The dependencies the package's tools computed come from the archive.
  DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq >>"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "install"; exit 1; }
fi
dpkg -L tivelka tivelka-web >"$work/listed"
echo "-- the unit, installed but neither enabled nor started"
enabled=$(find /etc/systemd/system -name tivelka-class.service 2>/dev/null)
[ -z "$enabled" ] || fail "the unit is enabled: $enabled"
if [ -d /run/systemd/system ] && systemctl --quiet is-active tivelka-class.service; then
  fail "the unit was started"
fi
check_installed

echo "-- removal"
dpkg --purge tivelka tivelka-web >/dev/null
while IFS= read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && fail "left after removal: $path"
done <"$work/listed"
for directory in /usr/share/tivelka /usr/share/doc/tivelka /usr/share/tivelka-web \
  /usr/share/doc/tivelka-web /var/lib/tivelka; do
  [ ! -e "$directory" ] || fail "left after removal: $directory"
done
# Nothing of the unit or of the packages' state either.
left=$(find /etc /lib/systemd /var/lib/systemd /var/lib/dpkg/info -name '*tivelka*' 2>/dev/null || true)
[ -z "$left" ] || fail "left after removal: $left"
getent passwd tivelka >/dev/null || fail "the purge removed the system user tivelka, which Debian leaves"

# The package's own test as Debian's tools run it: on this machine (the null testbed),
# which it leaves with the package installed.
if [ -n "$dsc" ]; then
  echo "-- the autopkgtest"
  autopkgtest "$deb" "$web_deb" "$dsc" -- null >"$work/autopkgtest.log" 2>&1 ||
    { tail -n 30 "$work/autopkgtest.log"; fail "the autopkgtest"; }
  dpkg --purge tivelka tivelka-web >/dev/null
fi

[ "$failed" -eq 0 ] || exit 1
echo "the package checks passed"
