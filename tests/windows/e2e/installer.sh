#!/usr/bin/env bash
# The installer made from the project's NSIS script, for the program as built
# here: a silent install into a folder of the prefix, the program there and
# starting (without a database client it says so and ends with status 1), a
# silent uninstall that removes it and its entry among installed programs.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin

target=x86-unicode
[ "$WINEARCH" = win32 ] || target=amd64-unicode
setup=$e2e/Vendral-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DTARGET="$target" -DVERSION=1.0.0.1 -DPROGRAM="$VENDRAL" \
  -DICON="$BUILD/src/ui/win32/generated/vendral.ico" -DOUTFILE="$setup" \
  "$ROOT/packaging/windows/Vendral.nsi" >/dev/null

folder=$WINEPREFIX/drive_c/Koravel-installer-test
rm -rf "$folder" && mkdir -p "$folder"
printf '[Setup]\r\nWindowId=12\r\n' >"$folder/koravel.ini"
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the silent install failed"
[ -f "$folder/Vendral.exe" ] || fail "no Vendral.exe after the install"
"$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' /v DisplayVersion \
  2>/dev/null | tr -d '\r' | grep -q '1\.0\.0\.1' || fail "no entry among installed programs"

"$WINE" "$folder/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "the installed program shows nothing"
close_box
expect_status "$pid" 1

# The uninstaller returns at once and goes on from a temporary copy: its end
# is the end of the prefix's last program.
"$WINE" "$folder/Vendral-uninstall.exe" /S 2>/dev/null || fail "the silent uninstall failed"
timeout 60 "$WINESERVER" -w || true
[ ! -e "$folder/Vendral.exe" ] || fail "Vendral.exe is still there after the uninstall"
[ -f "$folder/koravel.ini" ] || fail "the uninstall took the host program's file"
if "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' >/dev/null 2>&1; then
  fail "the entry among installed programs is still there"
fi
rm -rf "$folder"
pass "silent install, start, silent uninstall"
