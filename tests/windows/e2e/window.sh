#!/usr/bin/env bash
# The Windows window end to end, driven from outside as a technician would:
# clicks and keys on a private X display, the controls read across processes,
# colours from screenshots. The host database answers from a recorded script;
# the serial ports come from the registry, the driver is the simulator built
# as azimuth.dll, the desktop folder and the shell link are the real ones.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

# The registry's serial ports, in lower case: the driver is given them upper-cased.
serial_ports com1 com2 com3
find_desktop

# workstation NAME: a workstation folder: the program as Vendral.exe, counter
# 12, the driver answering on COM2 with 00107777, the alias store, settings
# readable by their owner alone, and a database that knows counter 12 bound
# to 00104413. A shortcut is already on the desktop.
workstation() {
  base_workstation "$1" $'Port=COM2\nSerial=00107777\nLog=calls.log\n'
  printf '[KoravelDB]\r\nSERVER NAME=C:\\Koravel\\koravel.fdb\r\n' >"$ws/aliases.ini"
  (umask 077 && printf '[Settings]\r\nKkmPassword=0000\r\nAliasFile=%s\r\n' \
    "$(winpath "$ws/aliases.ini")" >"$ws/vendral.ini")
  touch "$desktopUnix/Vendral.lnk"
}

# start: runs the program; `window` its main window, `controls` what it
# shows once its start-up is done.
start() {
  "$WINE" "$ws/Vendral.exe" 2>/dev/null &
  pid=$!
  window=$(xdrive_wait_window "$CAPTION" 60) ||
    fail "no main window ($(kill -0 "$pid" 2>/dev/null && echo "the program runs" || echo "the program has ended"))"
  e2e_wait_idle "$window"
}

click() { # click X Y in the window's client area
  xdrive_click "$window" "$1" "$2"
}

# --- The main road: all green, Replace binds 00107777 to counter 12, ends.
workstation main
start
expect_control Edit1 'enabled=1 readonly=1 12'
expect_control Edit2 'enabled=1 readonly=0 00107777'
expect_control Edit3 'enabled=1 readonly=1 C:\Koravel\koravel.fdb'
expect_control Edit4 'enabled=1 readonly=1 00104413'
expect_control ComboBox1 'enabled=1 readonly=0 com1,com2,com3 selected=1'
grep -q '^OpenDLL("", "0000", "COM2", 0)' "$ws/calls.log" || fail "COM2 not tried upper-cased: $(cat "$ws/calls.log")"
expect_control StaticText1 'enabled=1 readonly=0 Подключено'
expect_control StaticText2 'enabled=1 readonly=0 Подключено'
expect_control StaticText3 'enabled=1 readonly=0 '
expect_control BitBtn1 'enabled=1 readonly=0 Заменить'
shot=$e2e/main-road.png
xdrive_screenshot "$window" "$shot"
expect_panel_colour "$shot" StaticText1 "$GREEN"
expect_panel_colour "$shot" StaticText2 "$GREEN"
[ -z "${VENDRAL_SCREENSHOT:-}" ] || cp "$shot" "$VENDRAL_SCREENSHOT"
replace_succeeds "$window" 'C:\\Koravel\\koravel.fdb'
grep -q '^ReplaceRegistrar .* serialKnown=0 windowKnown=1' "$ws/recorded-store.log" ||
  fail "the replacement was asked with other facts: $(cat "$ws/recorded-store.log")"
pass "main road"

# --- A driver that needs its maker's companion DLL, which lies in a folder
# on PATH (as the host program's loading finds it): the main road runs.
workstation companion
cp "$SIMULATOR_COMPANION" "$ws/azimuth.dll"
WINEPATH=$(winpath "$(dirname "$COMPANION")") start
expect_control StaticText2 'enabled=1 readonly=0 Подключено'
expect_control Edit2 'enabled=1 readonly=0 00107777'
expect_control BitBtn1 'enabled=1 readonly=0 Заменить'
replace_succeeds "$window" 'C:\\Koravel\\koravel.fdb'
pass "a driver with its companion DLL on PATH: main road"

# --- No koravel.ini: the counter panel red, Replace disabled; Close ends.
workstation no-ini
rm "$ws/koravel.ini"
start
expect_control Edit1 'enabled=1 readonly=1 '
expect_control StaticText3 'enabled=1 readonly=0 Не удалось получить № окна.'
expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
expect_control StaticText2 'enabled=1 readonly=0 Подключено'
xdrive_screenshot "$window" "$e2e/no-ini.png"
expect_panel_colour "$e2e/no-ini.png" StaticText3 "$RED"
click "$BITBTN2_X" "$BITBTN2_Y"
expect_status "$pid" 0
pass "no koravel.ini, then Close"

# --- No driver: the registrar panel red; a typed serial number is bound,
# ККМ № taking no more characters than the database's column holds.
workstation no-driver
rm "$ws/azimuth.dll"
sed -i 's/^SerialKnown=0\r$/&\nSerialCapacity=8\r/' "$ws/recorded-store.ini"
start
expect_control StaticText2 'enabled=1 readonly=0 Библиотека azimuth.dll не найдена!'
expect_control Edit2 'enabled=1 readonly=0 '
xdrive_screenshot "$window" "$e2e/no-driver.png"
expect_panel_colour "$e2e/no-driver.png" StaticText2 "$RED"
# Edit4's hint for two and a half seconds; the panels' and Edit3's (the
# reason behind a red panel, the location whole) stay while the pointer rests.
hints=$(inspect --hints)
[ "$hints" = "$(printf 'tools=1 initial=500 autopop=2500\ntools=4 initial=500 autopop=32767')" ] ||
  fail "the hints: $hints"
click $((189 + 2 + 30)) $((100 + 10))
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool type --delay 50 '0010999912'
click "$BITBTN1_X" "$BITBTN1_Y"
close_box
expect_status "$pid" 0
grep -q '^ReplaceRegistrar .* kkmSerial=00109999 ' "$ws/recorded-store.log" ||
  fail "the typed serial number was not bound: $(cat "$ws/recorded-store.log")"
pass "no driver, typed serial number, no longer than its column"

# --- No port answering.
workstation no-port
printf '[Registrar]\nPort=COM9\nSerial=00107777\nLog=calls.log\n' >"$ws/azimuth-sim.ini"
start
expect_control StaticText2 'enabled=1 readonly=0 Не удалось подключится к ККМ!'
expect_control Edit2 'enabled=1 readonly=0 '
click "$BITBTN2_X" "$BITBTN2_Y"
expect_status "$pid" 0
pass "no port answering"

# --- The host program running: the message, then the end, nothing touched.
workstation host-running
cp "$INSPECT" "$ws/KORAVEL.EXE"
"$WINE" "$ws/KORAVEL.EXE" --sleep "$(winpath "$ws/host-started")" 2>/dev/null &
host=$!
wait_until 60 test -e "$ws/host-started" || fail "the host program did not start"
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "no message for the host program"
[ "$(inspect --box Vendral)" = "Для замены ККМ необходимо закрыть программу Koravel" ] ||
  fail "not the host program's message"
close_box
expect_status "$pid" 0
[ ! -e "$ws/recorded-store.log" ] || fail "the database was asked: $(cat "$ws/recorded-store.log")"
[ ! -e "$ws/calls.log" ] || fail "the registrar was touched"
kill "$host" 2>/dev/null || true
pass "host program running"

# --- The shortcut question answered Yes: the link points at the program.
workstation shortcut
rm -f "$desktopUnix/Vendral.lnk"
"$WINE" "$ws/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window '^Ярлык$' 60 >/dev/null || fail "no shortcut question"
close_box '^Ярлык$' # Yes is the default
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no main window after the question"
link=$(inspect --link "$desktop\\Vendral.lnk")
grep -qxF "target $(winpath "$ws/Vendral.exe")" <<<"$link" || fail "the link reads: $link"
grep -qxF "directory $(winpath "$ws/")" <<<"$link" || fail "the link reads: $link"
click "$BITBTN2_X" "$BITBTN2_Y"
expect_status "$pid" 0
pass "shortcut question answered Yes"
