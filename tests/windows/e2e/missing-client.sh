#!/usr/bin/env bash
# The real Vendral.exe alone in a fresh folder, no database client anywhere:
# the error box names gds32.dll and ends with a full stop, then status 1.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin
ws=$(mktemp -d "$e2e/missing-client.XXXX")
cp "$VENDRAL" "$ws/Vendral.exe"
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "no error box"
text=$(inspect --box Vendral)
expected="InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality."
[ "$text" = "$expected" ] || fail "the error box reads '$text'"
close_box "$BOX" "$e2e/missing-client.png"
expect_status "$pid" 1
# The error icon's red beside the text.
count=$(xdrive_count_colour "$e2e/missing-client.png" '#[EF][0-9A-F][0-4][0-9A-F][0-4][0-9A-F]' 0 0 60 60)
[ "$count" -gt 20 ] || fail "the box shows no error icon"
rm -rf "$ws"
pass "the missing client's error box, then status 1"
