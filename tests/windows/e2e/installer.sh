#!/usr/bin/env bash
# The installer made from the project's NSIS script, for the program as built
# here, installing silently: into a folder of the prefix, the program there
# and starting (without a database client it says so and ends with status
# 1), a silent uninstall that removes it and its entry among installed
# programs, Vendral.exe and the uninstaller given the access list that
# leaves them to the administrators. Then the settings: the installer's own
# writing of vendral.ini (the same function its settings page calls) given
# values on the command line, over an existing file in each of the encodings
# Vendral reads and again unchanged; an install without a folder going where
# Vendral is installed, one into another folder moving it there; the
# uninstall taking
# vendral.ini and the desktop shortcut to the installed program, and no
# other shortcut; the options' values whole; an unknown account; a folder
# without koravel.ini. Its pages: installer-pages.sh.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin
keep_wine_server
make_installer

# The prefix's user's security identifier. Wine keeps no access lists on
# files: what the installer gives a file is read from the system's trace of
# the access list it builds and the file it gives it to.
sid=$("$WINE" "$INSPECT" --acl 'C:\windows\win.ini' 2>/dev/null | tr -d '\r' | sed -n 's/^user //p')
[ -n "$sid" ] || fail "no security identifier of the prefix's user"
acl_for() { # acl_for SID: the access list the installer gives vendral.ini
  echo "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;$1)"
}
# The program's files: SYSTEM and the Administrators full control, Users
# read and execute; a folder the installer makes, the same for what it holds.
program_acl='D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)'
folder_acl='D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'
traced_setup() { # traced_setup ARGS: the installer, its access lists in $e2e/trace.log
  WINEDEBUG=trace+security,trace+advapi "$WINE" "$setup" "$@" 2>"$e2e/trace.log"
}
given_acl() { # given_acl PATH SDDL: whether the traced install gave PATH (ASCII) that list
  call="SetNamedSecurityInfoW L\"${1//\\/\\\\}\" " list="L\"$2\"" awk '
    index($0, "ConvertStringSecurityDescriptorToSecurityDescriptorW") { last = $0 }
    index($0, ENVIRON["call"]) && index(last, ENVIRON["list"]) { found = 1 }
    END { exit !found }' "$e2e/trace.log"
}

traced_setup /S '/D=C:\Koravel-installer-test' || fail "the silent install failed"
for file in Vendral.exe Vendral-uninstall.exe; do
  given_acl "C:\\Koravel-installer-test\\$file" "$program_acl" || fail "$file not given the program's access list"
done
! grep -aqF 'SetNamedSecurityInfoW L"C:\\Koravel-installer-test" ' "$e2e/trace.log" ||
  fail "the host program's folder given another access list"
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
pass "silent install, access lists, Start menu entries (the program, the guide), start, silent uninstall"

find_desktop

# Over an existing vendral.ini, in each form Vendral reads (UTF-8, Notepad's
# ANSI on a Russian Windows, Notepad's "Unicode"): the values given replace
# theirs; the whole file is written anew in UTF-8, the other lines as they
# read (here a comment and a Cyrillic path); the user, not given and
# unchanged, is not written. The program's own settings code reads every
# value back (Wine keeps no access list: the file's mode closes it).
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the install failed"
text='[Settings]\r\n; касса 2\r\nAliasFile=C:\\Данные\\aliases.ini\r\nDbPassword=old\r\n'
expected=$(printf '[Settings]\r\nDbPassword=Пароль1\r\nKkmPassword=0000\r\n; касса 2\r\nAliasFile=C:\\Данные\\aliases.ini\r\n')
readBack=$(printf 'DbUser=SYSDBA\nDbPassword=Пароль1\nKkmPassword=0000\nAliasFile=C:\\Данные\\aliases.ini')
for form in UTF-8 CP1251 UTF-16LE; do
  {
    [ "$form" != UTF-16LE ] || printf '\xff\xfe'
    printf "$text" | iconv -f UTF-8 -t "$form"
  } >"$folder/vendral.ini"
  "$WINE" "$setup" /S /DBPASSWORD=Пароль1 /KKMPASSWORD=0000 '/D=C:\Koravel-installer-test' 2>/dev/null ||
    fail "$form: the silent install with settings failed"
  [ "$(cat "$folder/vendral.ini")" = "$expected" ] || fail "$form: vendral.ini reads: $(cat -A "$folder/vendral.ini")"
  chmod go-rwx "$folder/vendral.ini"
  settings=$(inspect --settings 'C:\Koravel-installer-test\vendral.ini') || true
  [ "$settings" = "$readBack" ] || fail "$form: the program reads: $settings"
done
# Installed again with the same values: the file is left as it is.
cp -p "$folder/vendral.ini" "$e2e/vendral.ini.before"
before=$(stat -c %y "$folder/vendral.ini")
sleep 1
traced_setup /S /DBPASSWORD=Пароль1 '/D=C:\Koravel-installer-test' || fail "the reinstall failed"
[ "$(stat -c %y "$folder/vendral.ini")" = "$before" ] || fail "the unchanged settings were written again"
cmp -s "$folder/vendral.ini" "$e2e/vendral.ini.before" || fail "the unchanged settings changed"
grep -aqF "$(acl_for "$sid")" "$e2e/trace.log" || fail "the reinstall did not give the access list again"
pass "the installer's settings: written over an existing file in each encoding, kept when unchanged, access list again"

# Installed again without a folder: where Vendral is installed, not the
# default folder.
"$WINE" "$setup" /S /DBPASSWORD=new2 2>/dev/null || fail "the install without a folder failed"
grep -q '^DbPassword=new2' "$folder/vendral.ini" && grep -q '^AliasFile=C:\\Данные' "$folder/vendral.ini" ||
  fail "not installed where Vendral is: $(cat -A "$folder/vendral.ini")"
[ ! -e "$WINEPREFIX/drive_c/Koravel" ] || fail "installed into the default folder beside the installed one"
# Into another folder: the installation moves, vendral.ini with it; the
# folder the installer makes gets the program's access list.
moved=$WINEPREFIX/drive_c/Vendral-moved
rm -rf "$moved"
# (A folder without koravel.ini: exit code 3.)
status=0
traced_setup /S '/D=C:\Vendral-moved' || status=$?
[ "$status" -eq 3 ] || fail "the install into another folder ended with $status"
[ -f "$moved/Vendral.exe" ] || fail "not installed into the other folder"
grep -q '^DbPassword=new2' "$moved/vendral.ini" 2>/dev/null || fail "vendral.ini did not move along"
for file in vendral.ini Vendral.exe Vendral-uninstall.exe; do
  [ ! -e "$folder/$file" ] || fail "the old folder keeps $file"
done
[ -f "$folder/koravel.ini" ] || fail "the move took the host program's file"
"$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' /v InstallLocation \
  2>/dev/null | tr -d '\r' | grep -qF 'C:\Vendral-moved' || fail "the entry among installed programs not moved"
given_acl 'C:\Vendral-moved' "$folder_acl" || fail "the folder made not given the program's access list"
uninstall "$moved"
[ ! -e "$moved" ] || fail "the uninstall left the folder it made: $(ls -A "$moved")"
pass "upgrades: without a folder where Vendral is, into another folder moved there"

# A fresh folder: every value written.
"$WINE" "$setup" /S /DBUSER=KASSA '/D=C:\Koravel-installer-test' 2>/dev/null || fail "the install failed"
expected=$(printf '[Settings]\r\nDbUser=KASSA\r\nDbPassword=\r\nKkmPassword=\r\n')
[ "$(cat "$folder/vendral.ini")" = "$expected" ] || fail "the new vendral.ini reads: $(cat -A "$folder/vendral.ini")"

# The desktop shortcut to the installed program goes with it, from the
# uninstalling account's desktop and from that of the account that runs
# Vendral (here one whose registry is not loaded: its profile's Desktop), as
# when an administrator uninstalls over the technician's shoulder.
"$WINE" "$INSPECT" --make-link "$desktop\\Vendral.lnk" 'C:\Koravel-installer-test\Vendral.exe' 2>/dev/null ||
  fail "no shortcut made"
technician='S-1-5-21-1-2-3-1001'
mkdir -p "$WINEPREFIX/drive_c/users/technician/Desktop"
"$WINE" reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\$technician" \
  /v ProfileImagePath /d 'C:\users\technician' /f >/dev/null 2>&1 || fail "no profile made"
"$WINE" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendral' /v RunAsSid \
  /d "$technician" /f >/dev/null 2>&1 || fail "no account recorded"
"$WINE" "$INSPECT" --make-link 'C:\users\technician\Desktop\Vendral.lnk' 'C:\Koravel-installer-test\Vendral.exe' \
  2>/dev/null || fail "no shortcut made"
uninstall
[ ! -e "$desktopUnix/Vendral.lnk" ] || fail "the uninstall left the shortcut to the program"
[ ! -e "$WINEPREFIX/drive_c/users/technician/Desktop/Vendral.lnk" ] ||
  fail "the uninstall left the shortcut on the desktop of the account that runs Vendral"
[ ! -e "$folder/vendral.ini" ] || fail "the uninstall left vendral.ini"
# A shortcut of that name to another program stays.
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
# (Its folder has a blank, which the uninstaller's _?= does not take from
# here: it runs as from the list of installed programs, and goes on from a
# copy of itself, started with _?=, whose end is waited for.)
"$WINE" "$spaced/Vendral-uninstall.exe" /S 2>/dev/null || fail "the silent uninstall failed"
wait_programs_gone '_?=' 60
rm -rf "$spaced"

# An account the system does not know: the install fails (exit code 2) and
# writes no settings.
status=0
"$WINE" "$setup" /S '/RUNAS=NOSUCH\nobody' /DBPASSWORD=x '/D=C:\Koravel-installer-test' \
  2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown /RUNAS account ended with $status, not 2"
[ ! -e "$folder/vendral.ini" ] || fail "settings written for an unknown account"
# A desktop shortcut of the program's name to another program stays.
"$WINE" "$INSPECT" --make-link "$desktop\\Vendral.lnk" 'C:\Other\Vendral.exe' 2>/dev/null || fail "no shortcut made"
uninstall
[ -e "$desktopUnix/Vendral.lnk" ] || fail "the uninstall took a shortcut to another program"
rm -f "$desktopUnix/Vendral.lnk"

# A silent install into a folder without koravel.ini installs, and says so
# in its exit code as the folder page warns.
rm -f "$folder/koravel.ini"
status=0
"$WINE" "$setup" /S '/D=C:\Koravel-installer-test' 2>/dev/null || status=$?
[ "$status" -eq 3 ] || fail "a silent install without koravel.ini ended with $status, not 3"
[ -f "$folder/Vendral.exe" ] || fail "the install without koravel.ini installed nothing"
uninstall
printf '[Setup]\r\nWindowId=12\r\n' >"$folder/koravel.ini"
pass "silent options: values whole, a quoted folder, no koravel.ini said in the exit code; a shortcut to another program kept"

