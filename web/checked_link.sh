#!/usr/bin/env bash
# Runs one link of the browser build (CMake's linker launcher, web/web.cmake) and
# shows what it printed; a link that printed a warning of Asyncify (a pattern of its
# lists that matches no function, for one) fails, and its output (-o) is removed, so
# that the next build links again.
#   web/checked_link.sh LINK-COMMAND...
#   web/checked_link.sh --help     print this
set -uo pipefail
source "$(dirname "$0")/../tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
[ $# -gt 0 ] || script_refuse "a link command is needed"
output=$("$@" 2>&1)
status=$?
[ -z "$output" ] || printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
if grep -qi 'warning.*asyncify\|asyncify.*warning' <<<"$output"; then
  echo "checked_link.sh: Asyncify warned: the link fails" >&2
  previous=
  for argument in "$@"; do
    [ "$previous" = -o ] && rm -f -- "$argument"
    previous=$argument
  done
  exit 1
fi
