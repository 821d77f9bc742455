# shellcheck shell=bash
# The command line of the project's scripts, sourced by each: a script's usage is
# its header comment (what it does, how it is called, its options), printed by
#   script_usage               on standard output (for --help or -h, with status 0),
#   script_refuse MESSAGE      on standard error after "SCRIPT: MESSAGE", status 2.
# `script_help_asked "$@"` is true when the first argument asks for the usage; a
# script that takes no arguments calls `script_takes_no_arguments "$@"`.

script_usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; }

script_refuse() {
  echo "$(basename "$0"): $1" >&2
  script_usage >&2
  exit 2
}

script_help_asked() { [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; }

script_takes_no_arguments() {
  if script_help_asked "$@"; then script_usage; exit 0; fi
  [ $# -eq 0 ] || script_refuse "unknown argument: $1"
}
