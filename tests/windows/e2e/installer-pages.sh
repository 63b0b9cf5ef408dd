#!/usr/bin/env bash
# The installer's pages, gone through as a technician would: the settings
# page's values are what vendral.ini then holds, the account field preset and
# checked; a host folder users at large may write into said on the last
# page; installed again, the installed folder and the file's values offered; a folder without koravel.ini warned of, and the start of Vendral
# offered only beside it; the uninstall leaving nothing of what it made,
# its last page saying where the journals stay.
# Its silent installs: installer.sh.
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin
keep_wine_server
make_installer

# The settings page itself, filled in as a technician would: its values are
# what vendral.ini then holds. The host program's folder here is one any
# user may write into (Wine reads its mode as its access list).
chmod 0777 "$folder"
"$WINE" "$setup" '/D=C:\Koravel-installer-test' 2>/dev/null &
pid=$!
step() { # step ARGS: the inspector's installer step, tried until it succeeds
  inspect_until 60 "$@" >/dev/null || fail "the installer did not take the step $*"
}
step --installer-next # the folder page
# The account field preset to the session's user; an unknown one refused on
# the page, which stays.
fields=$(inspect_until 60 --installer-fields) || fail "no settings page"
[ "$(sed -n 4p <<<"$fields")" = "$account" ] || fail "the account field reads: $(sed -n 4p <<<"$fields")"
step --installer-fill KASSA 'Пароль 2' 0030 'NOSUCH\nobody'
step --installer-next
box=$(inspect_until 30 --installer-box) || fail "an unknown account was taken"
grep -q 'NOSUCH\\nobody» не найдена' <<<"$box" || fail "the page's box reads: $box"
inspect --installer-box --ok >/dev/null
wait_until --every 0.5 30 eval '! inspect --installer-box >/dev/null' || fail "the box stays"
step --installer-fill KASSA 'Пароль 2' 0030 "$account"
step --installer-next # the settings page: install, then the last page
# The last page offers to start Vendral, checked beside koravel.ini (cleared
# here: the start goes through the shell, which Wine's does not do).
run=$(inspect_until 30 --installer-run --uncheck) || fail "the last page offers no start of Vendral"
[ "$run" = run=1 ] || fail "the start of Vendral not offered checked beside koravel.ini: $run"
texts=$(inspect --installer-texts)
grep -qF 'могут записывать в папку C:\Koravel-installer-test' <<<"$texts" ||
  fail "the last page does not say that users may write into the folder: $texts"
step --installer-next # finish
expect_status "$pid" 0
expected=$(printf '[Settings]\r\nDbUser=KASSA\r\nDbPassword=Пароль 2\r\nKkmPassword=0030\r\n')
[ "$(cat "$folder/vendral.ini")" = "$expected" ] || fail "the page wrote: $(cat -A "$folder/vendral.ini")"
# Installed again without a folder: the folder page offers the installed
# one, the settings page shows the file's values, and the file, unchanged,
# stays as it is.
cp -p "$folder/vendral.ini" "$e2e/vendral.ini.before"
"$WINE" "$setup" 2>/dev/null &
pid=$!
edits=$(inspect_until 60 --installer-edits) || fail "no folder page"
[ "${edits%\\}" = 'C:\Koravel-installer-test' ] || fail "the folder page offers: $edits"
step --installer-next # the folder page
fields=$(inspect_until 60 --installer-fields) || fail "no settings page"
[ "$fields" = "$(printf 'KASSA\nПароль 2\n0030\n%s' "$account")" ] || fail "the settings page shows: $fields"
step --installer-next # the settings page
inspect_until 30 --installer-run --uncheck >/dev/null || fail "no last page"
step --installer-next # finish
expect_status "$pid" 0
cmp -s "$folder/vendral.ini" "$e2e/vendral.ini.before" || fail "the unchanged settings changed"
# The uninstall's pages: confirmed, its last page says where the journals
# stay. (It goes on from a copy of itself, told the folder with _?=, whose
# end is waited for.)
"$WINE" "$folder/Vendral-uninstall.exe" 2>/dev/null || fail "the uninstaller did not start"
step --installer-next # confirm
wait_until --every 0.5 60 eval 'texts=$(inspect --installer-texts) && grep -q "Журналы" <<<"$texts"' ||
  fail "the uninstall's last page does not say where the journals stay: $texts"
grep -qF '%LOCALAPPDATA%\Vendral' <<<"$texts" || fail "the journals' folder not named: $texts"
step --installer-next # finish
wait_programs_gone '_?=' 60
[ ! -e "$folder/Vendral.exe" ] || fail "the uninstall left Vendral.exe"
rm -rf "$folder"
pass "the settings page: the account preset and checked, vendral.ini written, a folder users may write into said; the uninstall's last page"

# A folder the installer makes, without koravel.ini: the folder page's
# warning answered Yes, the start of Vendral offered unchecked; the
# uninstall leaves nothing it or the program made, the folder included.
fresh=$WINEPREFIX/drive_c/Vendral-новая
rm -rf "$fresh"
"$WINE" "$setup" '/D=C:\Vendral-новая' 2>/dev/null &
pid=$!
step --installer-next # the folder page
box=$(inspect_until 30 --installer-box --ok) || fail "no warning without koravel.ini"
grep -q 'нет файла koravel.ini' <<<"$box" || fail "the folder page's box reads: $box"
inspect_until 60 --installer-fields >/dev/null || fail "no settings page"
step --installer-fill KASSA 'x' 0030 "$account"
step --installer-next
run=$(inspect_until 30 --installer-run) || fail "the last page offers no start of Vendral"
[ "$run" = run=0 ] || fail "the start of Vendral offered checked without koravel.ini"
! inspect --installer-texts | grep -q 'могут записывать' || fail "the folder the installer made said open to users"
step --installer-next
expect_status "$pid" 0
[ -f "$fresh/Vendral.exe" ] || fail "not installed into the new folder"
touch "$fresh/vendral.ini.old" # left by an interrupted writing of vendral.ini
uninstall "$fresh"
[ ! -e "$fresh" ] || fail "the uninstall left the folder it made: $(ls -A "$fresh")"
pass "a new folder: start not offered without koravel.ini, nothing left by the uninstall"
