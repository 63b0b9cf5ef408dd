#!/usr/bin/env bash
# The real Vendral.exe with an InterBase-era client beside it: a gds32.dll
# that has only the classic calls of the client API (the stand-in built for
# the tests, whose attach fails as one that cannot reach the server). The
# program loads it, reaches the database step with the alias's location and
# the host's code page, and shows the failed connection: no box about the
# client library. Close ends it with status 0.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

serial_ports COM1
find_desktop
touch "$desktopUnix/Vendral.lnk"

base_workstation legacy-client $'Port=COM1\nSerial=00107777\n'
cp "$VENDRAL" "$ws/Vendral.exe"
cp "$GDS32" "$ws/gds32.dll"
printf '[KoravelDB]\r\nSERVER NAME=srv:C:\\Koravel\\koravel.gdb\r\n' >"$ws/aliases.ini"
(umask 077 && printf '[Settings]\r\nKkmPassword=0000\r\nAliasFile=%s\r\n' \
  "$(winpath "$ws/aliases.ini")" >"$ws/vendral.ini")

"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no main window (a box instead: $(inspect --box Vendral 2>/dev/null || true))"
e2e_wait_idle
expect_control Edit3 'enabled=1 readonly=1 srv:C:\Koravel\koravel.gdb'
expect_control StaticText1 'enabled=1 readonly=0 Нет подключения'
expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
grep -q '^isc_attach_database srv:C:\\Koravel\\koravel.gdb lc_ctype=WIN1251$' "$ws/gds32-standin.log" ||
  fail "the client was not asked to attach: $(cat "$ws/gds32-standin.log" 2>/dev/null)"
xdrive_screenshot "$window" "$e2e/legacy-client.png"
expect_panel_colour "$e2e/legacy-client.png" StaticText1 "$RED"
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_status "$pid" 0
rm -rf "$ws"
pass "an InterBase-era gds32.dll loaded, its failed attach shown as Нет подключения"
