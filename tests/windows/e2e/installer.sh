#!/usr/bin/env bash
# The installer made from the project's NSIS script, for the program as built
# here, installing silently: into a folder of the prefix, the program there
# and starting (without a database client it says so and ends with status
# 1), a silent uninstall that removes it and its entry among installed
# programs. Then the settings: the installer's own writing of vendral.ini
# (the same function its settings page calls) given values on the command
# line, over an existing file and again unchanged; the uninstall taking
# vendral.ini and the desktop shortcut to the installed program, and no
# other shortcut; the options' values whole; an unknown account; a folder
# without koravel.ini. Its pages: installer-pages.sh.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin
make_installer
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the silent install failed"
[ -f "$folder/Vendral.exe" ] || fail "no Vendral.exe after the install"
[ ! -e "$folder/vendral.ini" ] || fail "a silent install without settings wrote vendral.ini"
"$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' /v DisplayVersion \
  2>/dev/null | tr -d '\r' | grep -q '1\.0\.0\.1' || fail "no entry among installed programs"
# The Start menu's entry, for every user.
startMenu=$("$WINE" cmd /c 'echo %ProgramData%' 2>/dev/null | tr -d '\r')'\Microsoft\Windows\Start Menu\Programs\Vendral.lnk'
link=$(inspect --link "$startMenu") || fail "no Start menu entry at $startMenu"
grep -qx 'target C:\\Koravel-installer-test\\Vendral.exe' <<<"$link" || fail "the Start menu entry: $link"
# The technician's guide beside the program, with its own entry.
guideMenu=${startMenu%\\*}'\Руководство Vendral.lnk'
[ -s "$folder/Vendral-руководство.txt" ] || fail "no guide beside the program"
link=$(inspect --link "$guideMenu") || fail "no Start menu entry for the guide at $guideMenu"
grep -qx 'target C:\\Koravel-installer-test\\Vendral-руководство.txt' <<<"$link" ||
  fail "the guide's Start menu entry: $link"

"$WINE" "$folder/Vendral.exe" 2>/dev/null &
pid=$!
xdrive_wait_window "$BOX" 60 >/dev/null || fail "the installed program shows nothing"
close_box
expect_status "$pid" 1

uninstall
[ ! -e "$folder/Vendral.exe" ] || fail "Vendral.exe is still there after the uninstall"
[ -f "$folder/koravel.ini" ] || fail "the uninstall took the host program's file"
if "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' >/dev/null 2>&1; then
  fail "the entry among installed programs is still there"
fi
! inspect --link "$startMenu" >/dev/null || fail "the Start menu entry is still there"
[ ! -e "$folder/Vendral-руководство.txt" ] || fail "the guide is still there after the uninstall"
! inspect --link "$guideMenu" >/dev/null || fail "the guide's Start menu entry is still there"
[ -d "$folder" ] || fail "the uninstall took the host program's folder"
pass "silent install, Start menu entries (the program, the guide), start, silent uninstall"

find_desktop

# The prefix's user's security identifier. Wine keeps no access lists on
# files: what the installer gives vendral.ini is read from the system's trace
# of the access list it builds.
sid=$("$WINE" "$INSPECT" --acl 'C:\windows\win.ini' 2>/dev/null | tr -d '\r' | sed -n 's/^user //p')
[ -n "$sid" ] || fail "no security identifier of the prefix's user"
acl_for() { # acl_for SID: the access list the installer gives vendral.ini
  echo "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;$1)"
}
traced_setup() { # traced_setup ARGS: the installer, its access lists in $e2e/trace.log
  WINEDEBUG=trace+security "$WINE" "$setup" "$@" 2>"$e2e/trace.log"
}

# Over an existing vendral.ini: the values given replace theirs, written as
# UTF-8; the other lines stay as they were (here a Cyrillic path in UTF-8);
# the user, not given and unchanged, is not written.
printf '[Settings]\r\nAliasFile=C:\\Данные\\aliases.ini\r\nDbPassword=old\r\n' >"$folder/vendral.ini"
"$WINE" "$setup" /S /DBPASSWORD=Пароль1 /KKMPASSWORD=0000 '/D=C:\Koravel-installer-test' 2>/dev/null ||
  fail "the silent install with settings failed"
expected=$(printf '[Settings]\r\nDbPassword=Пароль1\r\nKkmPassword=0000\r\nAliasFile=C:\\Данные\\aliases.ini\r\n')
[ "$(cat "$folder/vendral.ini")" = "$expected" ] || fail "vendral.ini reads: $(cat -A "$folder/vendral.ini")"
# Installed again with the same values: the file is left as it is.
cp -p "$folder/vendral.ini" "$e2e/vendral.ini.before"
before=$(stat -c %y "$folder/vendral.ini")
sleep 1
traced_setup /S /DBPASSWORD=Пароль1 '/D=C:\Koravel-installer-test' || fail "the reinstall failed"
[ "$(stat -c %y "$folder/vendral.ini")" = "$before" ] || fail "the unchanged settings were written again"
cmp -s "$folder/vendral.ini" "$e2e/vendral.ini.before" || fail "the unchanged settings changed"
grep -aqF "$(acl_for "$sid")" "$e2e/trace.log" || fail "the reinstall did not give the access list again"
pass "the installer's settings: written over an existing file, kept when unchanged, access list again"

# A fresh folder: every value written.
uninstall
[ ! -e "$folder/vendral.ini" ] || fail "the uninstall left vendral.ini"
"$WINE" "$setup" /S /DBUSER=KASSA '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the install failed"
expected=$(printf '[Settings]\r\nDbUser=KASSA\r\nDbPassword=\r\nKkmPassword=\r\n')
[ "$(cat "$folder/vendral.ini")" = "$expected" ] || fail "the new vendral.ini reads: $(cat -A "$folder/vendral.ini")"

# The desktop shortcut to the installed program goes with it.
"$WINE" "$INSPECT" --make-link "$desktop\\Vendral.lnk" 'C:\Koravel-installer-test\Vendral.exe' 2>/dev/null ||
  fail "no shortcut made"
uninstall
[ ! -e "$desktopUnix/Vendral.lnk" ] || fail "the uninstall left the shortcut to the program"
[ ! -e "$folder/vendral.ini" ] || fail "the uninstall left vendral.ini"
# A shortcut of that name to another program stays.
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the install failed"
"$WINE" "$INSPECT" --make-link "$desktop\\Vendral.lnk" 'C:\Other\Vendral.exe' 2>/dev/null || fail "no shortcut made"
uninstall
[ -e "$desktopUnix/Vendral.lnk" ] || fail "the uninstall took a shortcut to another program"
rm -f "$desktopUnix/Vendral.lnk"
pass "the uninstall takes vendral.ini and the program's shortcut"

# The options' values whole, '/', blanks and Cyrillic letters in them, each
# option one argument (a value with blanks quoted, as the README says), into
# a quoted folder with a blank in its name, which the password does not take.
spaced="$WINEPREFIX/drive_c/Касса 1"
mkdir -p "$spaced"
printf '[Setup]\r\nWindowId=12\r\n' >"$spaced/koravel.ini"
traced_setup /S "/RUNAS=$account" /DBUSER=Кассир '/DBPASSWORD=Kas/sa 2024' /KKMPASSWORD=0/3 \
  '/D=C:\Касса 1' || fail "the silent install with values holding '/' and blanks failed"
grep -aqF "$(acl_for "$sid")" "$e2e/trace.log" || fail "vendral.ini was not given to $account ($sid)"
expected=$(printf '[Settings]\r\nDbUser=Кассир\r\nDbPassword=Kas/sa 2024\r\nKkmPassword=0/3\r\n')
[ "$(cat "$spaced/vendral.ini" 2>/dev/null)" = "$expected" ] ||
  fail "the options wrote: $(cat -A "$spaced/vendral.ini" 2>&1)"
[ -f "$spaced/Vendral.exe" ] || fail "not installed into the quoted folder"
"$WINE" "$spaced/Vendral-uninstall.exe" /S 2>/dev/null || fail "the silent uninstall failed"
timeout "$(scaled 60)" "$WINESERVER" -w || true
rm -rf "$spaced"

# An account the system does not know: the install fails (exit code 2) and
# writes no settings.
status=0
"$WINE" "$setup" /S '/RUNAS=NOSUCH\nobody' /DBPASSWORD=x '/D=C:\Koravel-installer-test' \
  2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown /RUNAS account ended with $status, not 2"
[ ! -e "$folder/vendral.ini" ] || fail "settings written for an unknown account"
uninstall

# A silent install into a folder without koravel.ini installs, and says so
# in its exit code as the folder page warns.
rm -f "$folder/koravel.ini"
status=0
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || status=$?
[ "$status" -eq 3 ] || fail "a silent install without koravel.ini ended with $status, not 3"
[ -f "$folder/Vendral.exe" ] || fail "the install without koravel.ini installed nothing"
uninstall
printf '[Setup]\r\nWindowId=12\r\n' >"$folder/koravel.ini"
pass "silent options: values whole, a quoted folder, no koravel.ini said in the exit code"

