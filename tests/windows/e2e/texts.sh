#!/usr/bin/env bash
# Every text the window shows, measured in the Win32 view's own font. It runs
# in the end-to-end prefix: with the Windows fonts there and a Russian locale
# (code page 1251), "MS Sans Serif" is the Cyrillic bitmap font a workstation
# draws with; in a bare prefix Wine draws it with another face.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

status=0
"$WINE" "$TEXTS" 2>/dev/null | tr -d '\r' || status=$?
[ "$status" -ne 77 ] || skip "no MS Sans Serif with Cyrillic letters in the prefix"
[ "$status" -eq 0 ] || fail "a text does not fit its control (status $status)"
pass "every panel text and caption fits in the view's font"
