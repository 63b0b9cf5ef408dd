# The Windows end-to-end tests' own part of the end-to-end library
# (scripts/lib/e2e.sh, which holds the helpers both platforms share): a Wine
# prefix of the script's own with the Wine fonts and a Russian locale (code
# page 1251, so "MS Sans Serif" is the Cyrillic one), the window's controls
# read across processes, and how the window says that its start-up is done.
# Sourced after `set -euo pipefail`; ctest gives ROOT, BUILD, WINE, WINEARCH,
# WINE_TEMPLATE and WINE_LOCPATH (made by tests/windows/prefix.sh), VENDRAL,
# VENDRAL_RECORDED, INSPECT and SIMULATOR. The test then calls `e2e_begin`.
#
# Each script works in a folder of its own, e2e/NAME beside the others, made
# afresh at its start: a copy of the template prefix, its HOME, its
# workstations, pictures and temporary files. Nothing there is shared with
# another script (not even the Wine server, which is one per prefix), so
# ctest runs the scripts side by side.

. "$ROOT/scripts/lib/e2e.sh"

e2e=$BUILD/tests/windows/e2e/$(basename "$0" .sh)
rm -rf "$e2e"
mkdir -p "$e2e/tmp"
export TMPDIR=$e2e/tmp
# The prefix's Desktop and Documents lead to the HOME beside it.
export WINEPREFIX=$e2e/prefix
. "$ROOT/tests/windows/wine-env.sh"
# The programs' locale. Where ru_RU.UTF-8 is installed system-wide this shell
# takes it too (its $EPOCHREALTIME then has a decimal comma, which the
# scripts' clock readings leave out: scripts/lib/wait.sh).
export LOCPATH=$WINE_LOCPATH LANG=ru_RU.UTF-8 HOME=$e2e/home

e2e_platform_begin() {
  mkdir -p "$HOME"
  cp -a "$WINE_TEMPLATE" "$WINEPREFIX"
}

# The prefix's programs end with the script. The prefix copy of a script
# that passed or skipped goes (seven hundred megabytes each); a failed one's
# stays for a look, until the script runs again.
e2e_platform_end() {
  "$WINESERVER" -k 2>/dev/null || true
  if [ "$1" -eq 0 ] || [ "$1" -eq "$E2E_SKIP_STATUS" ]; then
    timeout "$(scaled 30)" "$WINESERVER" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}

# The box takes the keyboard once it has the focus.
e2e_confirm() {
  sleep 0.5
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key Return
}

# The detection and the lookup run after the window is up; the refresh
# buttons are enabled again once they are done. Leaves what the window shows
# in `controls`.
e2e_wait_idle() {
  wait_until --every 0.5 60 eval 'controls=$(inspect) && grep -q "^SpeedButton3 enabled=1" <<<"$controls"' ||
    fail "the start-up did not finish: $controls"
}

# A Windows path of a Linux one.
winpath() {
  echo "Z:${1//\//\\}"
}

# inspect: the window's controls, one line each ("Edit1 enabled=1 readonly=1 12").
inspect() {
  "$WINE" "$INSPECT" "$@" 2>/dev/null | tr -d '\r'
}

# inspect_until SECONDS ARGS...: the inspector's ARGS tried until they
# succeed, for at most SECONDS, in one program (inspect_window --wait)
# rather than in one Wine start a try.
inspect_until() {
  local seconds=$1
  shift
  "$WINE" "$INSPECT" --wait "$(scaled "$seconds")" "$@" 2>/dev/null | tr -d '\r'
}

# expect_control NAME 'enabled=… readonly=… text'
expect_control() {
  local line
  line=$(grep "^$1 " <<<"$controls" || true)
  [ "$line" = "$1 $2" ] || fail "expected '$1 $2', the window shows '$line'"
}

# find_desktop: the user's desktop folder in the prefix, as Windows names it
# in `desktop` and here in `desktopUnix`, made when missing.
find_desktop() {
  desktop=$("$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
    /v Desktop 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
  desktopUnix=$("$WINE" winepath -u "$desktop" 2>/dev/null | tr -d '\r')
  mkdir -p "$desktopUnix"
}

# keep_wine_server: from here on one Wine server for the prefix until the
# script's end (e2e_platform_end stops it), and the prefix's services with
# it. By itself the server ends a few seconds after its last program, its
# services first, and a program after that starts them all anew: seconds
# natively, many more in the emulated machine. One already running (not
# kept) ends first, with the registry written out. A script that keeps it
# never waits for the server to end: it waits for the programs it needs
# (wait_programs_gone).
keep_wine_server() {
  [ -z "${wine_server_kept:-}" ] || return 0
  timeout "$(scaled 30)" "$WINESERVER" -w
  "$WINESERVER" -p
  wine_server_kept=1
}

# prefix_programs: the command lines of the prefix's running programs, one a
# line, as Wine shows them ("C:\windows\system32\services.exe", its
# arguments after it).
prefix_programs() {
  local environ words
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    mapfile -d '' -t words 2>/dev/null <"${environ%/environ}/cmdline" && echo "${words[*]}"
  done
  return 0
}

# wait_programs_gone TEXT SECONDS: waits until no program of the prefix has
# TEXT in its command line.
wait_programs_gone() {
  local gone_text=$1 running
  wait_until --every 0.5 "$2" eval 'running=$(prefix_programs) && ! grep -qF -- "$gone_text" <<<"$running"' ||
    fail "still running after $(scaled "$2") s: $(grep -F -- "$gone_text" <<<"$running")"
}

# serial_ports NAME...: the registry's serial ports, as the serial drivers
# list them (Serial1, Serial2, … named so). They live in the volatile part of
# the registry, which goes with the prefix's Wine server, so from here on the
# server is kept (keep_wine_server); the next server would list the system's
# own ports instead.
serial_ports() {
  keep_wine_server
  local key='HKLM\Hardware\DeviceMap\SerialComm' n=0 name
  "$WINE" reg add "$key" /f >/dev/null 2>&1
  "$WINE" reg delete "$key" /va /f >/dev/null 2>&1 || true
  for name in "$@"; do
    n=$((n + 1))
    "$WINE" reg add "$key" /v "Serial$n" /d "$name" /f >/dev/null 2>&1
  done
}

# base_workstation NAME REGISTRAR: a fresh workstation folder in `ws`: the
# program as Vendral.exe, the simulator as the driver with the REGISTRAR
# section's lines, counter 12, and a recorded database that knows counter 12
# bound to 00104413 and binds whatever it is asked to.
base_workstation() {
  ws=$e2e/$1
  rm -rf "$ws" && mkdir -p "$ws"
  cp "$VENDRAL_RECORDED" "$ws/Vendral.exe"
  cp "$SIMULATOR" "$ws/azimuth.dll"
  printf '[Setup]\r\nWindowId=12\r\n' >"$ws/koravel.ini"
  printf '[Registrar]\n%s' "$2" >"$ws/azimuth-sim.ini"
  printf '[ReadWindowBinding]\r\nOk=1\r\nWindowKnown=1\r\nBoundSerial=00104413\r\nSerialKnown=0\r\n[ReplaceRegistrar]\r\nOk=1\r\n' \
    >"$ws/recorded-store.ini"
}

# replace_succeeds WINDOW DBPATH: Заменить pressed; the success message
# comes and is confirmed, the program (`pid`) ends with status 0, and the
# recorded database was asked to bind 00107777 to counter 12 at DBPATH (a
# grep pattern).
replace_succeeds() {
  xdrive_click "$1" "$BITBTN1_X" "$BITBTN1_Y"
  xdrive_wait_window "$BOX" 60 >/dev/null || fail "no message after Replace"
  [ "$(inspect --box Vendral)" = "ККМ успешно заменен!" ] || fail "not the success message"
  close_box
  expect_status "$pid" 0
  grep -q "^ReplaceRegistrar dbPath=$2 windowId=12 kkmSerial=00107777 " "$ws/recorded-store.log" ||
    fail "the replacement was not asked: $(cat "$ws/recorded-store.log")"
}

# make_installer: in `setup`, the installer as packaged when the build was
# given it (SHIPPED_INSTALLER, the 32-bit lane's), else one made from the
# project's NSIS script for the program as built here; the folder the tests
# install into, C:\Koravel-installer-test with the host program's
# koravel.ini (counter 12), in `folder`; the prefix's user, the session's, as
# DOMAIN\user, in `account`.
make_installer() {
  local target=x86-unicode
  [ "$WINEARCH" = win32 ] || target=amd64-unicode
  setup=$e2e/Vendral-setup.exe
  if [ -n "${SHIPPED_INSTALLER:-}" ]; then
    cp "$SHIPPED_INSTALLER" "$setup"
  else
    makensis -V2 -INPUTCHARSET UTF8 -DTARGET="$target" -DVERSION=1.0.0.1 -DPROGRAM="$VENDRAL" \
      -DICON="$BUILD/src/ui/win32/generated/vendral.ico" -DOUTFILE="$setup" \
      "$ROOT/packaging/windows/Vendral.nsi" >/dev/null
  fi
  folder=$WINEPREFIX/drive_c/Koravel-installer-test
  rm -rf "$folder" && mkdir -p "$folder"
  printf '[Setup]\r\nWindowId=12\r\n' >"$folder/koravel.ini"
  account=$("$WINE" cmd /c 'echo %USERDOMAIN%\%USERNAME%' 2>/dev/null | tr -d '\r')
}

# uninstall [FOLDER]: the silent uninstall of what is installed in FOLDER
# (`folder` when not given; a folder of drive C: without blanks). Started
# from its folder, the uninstaller returns at once and goes on from a copy
# of itself, told the folder (_?=); that is done here, so the uninstall is
# over when the copy returns, with no wait for the prefix's last program.
uninstall() {
  local where=${1:-$folder}
  local windowsPath="C:\\${where#"$WINEPREFIX/drive_c/"}"
  cp "$where/Vendral-uninstall.exe" "$e2e/tmp/uninstall.exe" || fail "no uninstaller in $where"
  "$WINE" "$e2e/tmp/uninstall.exe" /S "_?=${windowsPath//\//\\}" 2>/dev/null || fail "the silent uninstall failed"
  rm -f "$e2e/tmp/uninstall.exe"
}
