#!/usr/bin/env bash
# The browser build's link check (checked_link.sh) on stand-in link commands: a quiet
# link and one with another warning pass with their output shown, one with an
# Asyncify warning fails and leaves no output file.
#   bash web/checked_link_test.sh
#   bash web/checked_link_test.sh --help     print this
set -u
here=$(dirname "$0")
source "$here/../tools/script_usage.sh"
script_takes_no_arguments "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

link() {  # EXPECTED-STATUS MESSAGE: a link that writes its -o file and prints MESSAGE
  local expected=$1 message=$2 status=0 out="$work/out.js"
  rm -f "$out"
  bash "$here/checked_link.sh" bash -c 'touch "$3"; [ -z "$1" ] || echo "$1" >&2' link "$message" \
    -o "$out" >"$work/printed" 2>&1 || status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: a link printing '$message' ended with $status, not $expected"; failed=1
  fi
  [ -z "$message" ] || grep -qF -- "$message" "$work/printed" || { echo "FAIL: '$message' was not shown"; failed=1; }
  if [ "$expected" -eq 0 ] && [ ! -e "$out" ]; then echo "FAIL: '$message' lost the output"; failed=1; fi
  if [ "$expected" -ne 0 ] && [ -e "$out" ]; then echo "FAIL: '$message' left the output"; failed=1; fi
}

link 0 ""
link 0 "emcc: warning: running limited binaryen optimizations because DWARF info requested"
link 1 "warning: Asyncify removelist contained a non-matching pattern: *runLoop* (*runLoop*)"
link 1 "warning: Asyncify onlylist contained a non-matching pattern: *x*"
[ "$failed" -eq 0 ] || exit 1
echo "4 passed, 0 failed"
