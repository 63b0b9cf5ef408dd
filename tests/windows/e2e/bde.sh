#!/usr/bin/env bash
# The database location from the host's alias in the database engine's
# configuration, as at a real counter: the engine registered in this prefix
# (DLLPATH), its library the stand-in idapi32.dll answering from a file of the
# test's, no aliases.ini anywhere and none named by vendral.ini. The host
# database answers from a recorded script; the driver is the simulator.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

engineKey='HKLM\SOFTWARE\Borland\Database Engine'
engine=$WINEPREFIX/drive_c/BDE-test
forget_engine() {
  "$WINE" reg delete "$engineKey" /v DLLPATH /f >/dev/null 2>&1 || true
  rm -rf "$engine"
}
e2e_on_exit forget_engine
forget_engine
mkdir -p "$engine"
cp "$IDAPI" "$engine/idapi32.dll"
"$WINE" reg add "$engineKey" /v DLLPATH /d 'C:\BDE-test' /f >/dev/null 2>&1
rm -f "$WINEPREFIX/drive_c/ProgramData/Koravel/aliases.ini"

serial_ports COM1
find_desktop
touch "$desktopUnix/Vendral.lnk"

# workstation NAME CONFIGURATION: counter 12, the driver answering on COM1,
# settings without an alias store, the engine's configuration as given.
workstation() {
  base_workstation "$1" $'Port=COM1\nSerial=00107777\n'
  (umask 077 && printf '[Settings]\r\nKkmPassword=0000\r\n' >"$ws/vendral.ini")
  printf '%s' "$2" >"$engine/idapi-standin.ini"
  rm -f "$engine/idapi-standin.log"
}

# --- The alias found, its location with Cyrillic letters (the engine's OEM
# code page in, the right path out); Replace binds the registrar.
workstation bde-found $'\\DATABASES\\KORAVELDB\\DB INFO\\TYPE=INTRBASE\r\n\\DATABASES\\KORAVELDB\\DB OPEN\\SERVER NAME=srv:C:\\Данные\\koravel.gdb\r\n\\DATABASES\\KORAVELDB\\DB OPEN\\USER NAME=SYSDBA\r\n'
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no main window"
e2e_wait_idle
expect_control Edit3 'enabled=1 readonly=1 srv:C:\Данные\koravel.gdb'
expect_control StaticText1 'enabled=1 readonly=0 Подключено'
grep -q '^DbiExit() -> 0000' "$engine/idapi-standin.log" || fail "the engine was not closed: $(cat "$engine/idapi-standin.log")"
replace_succeeds "$window" 'srv:C:\\Данные\\koravel.gdb'
pass "the alias from the engine's configuration, then Replace"

# --- No such alias: the modal message, then the red database panel.
workstation bde-missing $'\\DATABASES\\OTHER\\DB INFO\\TYPE=STANDARD\r\n'
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "no message for the missing alias"
[ "$(inspect --box Vendral)" = "Не найден псевданим BD KoravelDB." ] || fail "not the missing alias's message"
close_box
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no main window"
e2e_wait_idle
expect_control StaticText1 'enabled=1 readonly=0 Псевдоним koraveldb не найден.'
expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
xdrive_screenshot "$window" "$e2e/bde-missing.png"
expect_panel_colour "$e2e/bde-missing.png" StaticText1 "$RED"
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_status "$pid" 0
pass "the alias missing from the engine's configuration"

# --- The engine failing to start: the error box with its code (no full stop
# after the closing parenthesis, as the error box adds none there), the database
# panel and Edit3 empty.
workstation bde-fails $'DbiInitFn=2C08\r\n'
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "no error box for the engine"
text=$(inspect --box Vendral)
[ "$text" = 'An error occurred while attempting to initialize the Borland Database Engine (error $2C08)' ] ||
  fail "the error box reads '$text'"
close_box
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no main window"
sleep 1
controls=$(inspect)
expect_control Edit3 'enabled=1 readonly=1 '
expect_control StaticText1 'enabled=1 readonly=0 '
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_status "$pid" 0
pass "the engine failing to start"
