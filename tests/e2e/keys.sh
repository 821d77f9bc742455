#!/usr/bin/env bash
# `tivelka --keys` reports every key the way the system reads it; Ctrl-C, Ctrl-\ and
# Ctrl-Z are keys like any other; Alt-1 ... Alt-0 are F1 ... F10.
source "$(dirname "$0")/lib.sh"

e2e_start "'$E2E_RUN' --keys"
e2e_wait_for "Alt-X" || exit 1

count=0
expect_key() {  # TMUX-KEY EXPECTED-LINE [literal]
  if [ "${3:-}" = literal ]; then e2e_keys -l "$1"; else e2e_keys "$1"; fi
  count=$((count + 1))
  e2e_wait_until key_line_shown
  e2e_check "key $1" "$2" "$(key_line)" || e2e_screen | sed "s/^/  | /"
}
key_line() { e2e_screen | grep '^char ' | sed -n "${count}p"; }
key_line_shown() { [ -n "$(key_line)" ]; }

expect_key F1 "char 00 scan 3B shift 0"
expect_key S-F2 "char 00 scan 55 shift 1"
expect_key Up "char 00 scan 48 shift 0"
expect_key S-Right "char 00 scan 4D shift 1"
expect_key Home "char 00 scan 47 shift 0"
expect_key S-End "char 00 scan 4F shift 1"
expect_key C-PPage "char 00 scan 84 shift 0"
expect_key C-NPage "char 00 scan 76 shift 0"
expect_key IC "char 00 scan 52 shift 0"
expect_key S-IC "char 00 scan 52 shift 1"
expect_key C-IC "char 00 scan 92 shift 0"
expect_key DC "char 00 scan 53 shift 0"
expect_key S-DC "char 00 scan 53 shift 1"
expect_key C-DC "char 00 scan 93 shift 0"
expect_key Enter "char 0D scan 1C shift 0"
expect_key Tab "char 09 scan 0F shift 0"
expect_key BSpace "char 08 scan 0E shift 0"
expect_key Escape "char 1B scan 01 shift 0"
expect_key "ж" "char A6 scan 27 shift 0" literal
expect_key "Я" "char 9F scan 2C shift 0" literal
expect_key M-x "char 00 scan 2D shift 0"
e2e_wait_exit || exit 1
tmux -L "$E2E_SOCKET" kill-server

# Control characters are keys in raw mode, not signals.
e2e_start "'$E2E_RUN' --keys"
e2e_wait_for "Alt-X" || exit 1
count=0
expect_key C-c "char 03 scan 2E shift 0"
expect_key 'C-\' "char 1C scan 2B shift 0"
expect_key C-z "char 1A scan 2C shift 0"
# Alt-1 ... Alt-0 arrive as F1 ... F10 (terminals keep some F-keys for themselves).
expect_key M-1 "char 00 scan 3B shift 0"
expect_key M-9 "char 00 scan 43 shift 0"
expect_key M-0 "char 00 scan 44 shift 0"
expect_key M-x "char 00 scan 2D shift 0"
e2e_wait_exit || exit 1
e2e_check "status after control characters" 0 "$(e2e_status)"
e2e_finish
