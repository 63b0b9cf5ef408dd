#!/usr/bin/env bash
# Every text the window shows, measured in the Win32 view's own font at 96,
# 120 and 144 dpi. It runs in the end-to-end prefix, which has the Windows
# fonts: with a Russian locale (code page 1251), where "MS Sans Serif" is the
# Cyrillic bitmap font a workstation draws with, and with a Western one
# (code page 1252), where the window must still draw Russian letters.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

status=0
"$WINE" "$TEXTS" 1251 2>/dev/null | tr -d '\r' || status=$?
[ "$status" -eq 0 ] || fail "a text does not fit its control on a Russian system (status $status)"
timeout "$(scaled 30)" "$WINESERVER" -w || true
status=0
LANG=C "$WINE" "$TEXTS" 1252 2>/dev/null | tr -d '\r' || status=$?
[ "$status" -eq 0 ] || fail "a text does not fit its control on a Western system (status $status)"
pass "every panel text and label fits in the view's font, 96 to 144 dpi, code pages 1251 and 1252"
