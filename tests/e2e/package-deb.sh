#!/usr/bin/env bash
# The Linux package as a technician installs it: `apt-get install` of the
# .deb that scripts/package-linux.sh left in dist/, its files where the guide
# says, with their modes, the desktop entry valid, every library the program
# needs at hand; then the main road on the installed program, the
# workstation's files put beside it and the template's settings filled in as
# the guide says; then `apt-get remove` (the settings stay) and `apt-get
# purge` (they go), the host program's files left where they are.
#
#   tests/e2e/package-deb.sh BUILD_DIR DEB
#
# It installs into the system's /opt/koravel and package database, so it runs
# as root only, and only where neither Vendral's package nor /opt/koravel is
# there already (a real workstation's): else it is skipped.
set -euo pipefail
. "$(dirname "$0")/common.sh"
deb=$2
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
[ -f "$deb" ] || skip "no package $deb: scripts/package-linux.sh makes it"
if dpkg-query -W -f='${Status}' vendral 2>/dev/null | grep -q 'installed'; then
  skip "the package vendral is installed on this machine already"
fi
[ ! -e /opt/koravel ] || skip "/opt/koravel exists on this machine already"
e2e_require desktop-file-validate desktop-file-utils
e2e_begin "$1"
e2e_workstation
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
folder=/opt/koravel

cleanup() {
  apt_get purge vendral >/dev/null 2>&1 || true
  rm -rf "$folder"
}
e2e_on_exit cleanup
# apt waits for another apt or dpkg run on the machine to end.
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
}

# The host program's folder exists before Vendral comes.
mkdir -p "$folder"
cp "$ws/koravel.ini" "$folder/"
apt_get install --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$work/install.log")"
dpkg-query -W -f='${Status}' vendral | grep -qx 'install ok installed' ||
  fail "vendral is not installed: $(dpkg-query -W -f='${Status}' vendral)"

# path mode: each file the package installs, with its mode and owner.
while read -r path mode; do
  [ -f "$path" ] || fail "the package installed no $path"
  [ "$(stat -c '%a %U:%G' "$path")" = "$mode root:root" ] ||
    fail "$path: $(stat -c '%a %U:%G' "$path"), not $mode root:root"
done <<LIST
$folder/vendral 755
$folder/vendral.ini 600
/usr/share/applications/vendral.desktop 644
/usr/share/icons/hicolor/scalable/apps/vendral.svg 644
/usr/share/doc/vendral/руководство.md 644
LIST
desktop-file-validate /usr/share/applications/vendral.desktop ||
  fail "the desktop entry is not valid"
grep -qx "Exec=$folder/vendral" /usr/share/applications/vendral.desktop ||
  fail "the desktop entry does not start $folder/vendral"
dpkg-query -W -f='${Conffiles}' vendral | grep -q "^ $folder/vendral.ini " ||
  fail "vendral.ini is not a configuration file of the package"
depends=$(dpkg-query -W -f='${Depends}' vendral)
for package in $("$root/scripts/install-deps.sh" --list-runtime); do
  case ", $depends," in
  *", $package,"* | *", $package "*) ;;
  *) fail "the package does not depend on $package: $depends" ;;
  esac
done
missing=$(ldd "$folder/vendral" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries the installed program lacks: $missing"
pass "installed: the program, its settings template (0600), desktop entry, icon and guide"

# The workstation beside the installed program, the settings written into
# the package's template as the technician does it.
cp "$ws/libazimuth.so" "$ws/azimuth-sim.ini" "$folder/"
cat "$ws/vendral.ini" >"$folder/vendral.ini"
export XDG_STATE_HOME=$work/state
"$folder/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
close_box
expect_clean_end "$pid"
binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=4 serial=00107777" ] || fail "binding after: $binding"
grep -q ' | окно ? | запуск: '"$folder/vendral"'$' "$XDG_STATE_HOME/vendral/journal.log" ||
  fail "no start of the installed program in the journal"
pass "the installed program bound the new registrar"

apt_get remove vendral >"$work/remove.log" 2>&1 ||
  fail "apt-get remove failed: $(cat "$work/remove.log")"
for path in "$folder/vendral" /usr/share/applications/vendral.desktop \
  /usr/share/icons/hicolor/scalable/apps/vendral.svg /usr/share/doc/vendral; do
  [ ! -e "$path" ] || fail "$path is still there after apt-get remove"
done
grep -q '^DbPassword=' "$folder/vendral.ini" 2>/dev/null ||
  fail "apt-get remove took the settings"
[ -f "$folder/koravel.ini" ] || fail "apt-get remove took the host program's koravel.ini"
apt_get purge vendral >"$work/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(cat "$work/purge.log")"
[ ! -e "$folder/vendral.ini" ] || fail "vendral.ini is still there after apt-get purge"
[ -z "$(dpkg-query -W -f='${Status}' vendral 2>/dev/null | grep -v 'not-installed')" ] ||
  fail "dpkg still knows vendral: $(dpkg-query -W -f='${Status}' vendral)"
[ -f "$folder/koravel.ini" ] || fail "apt-get purge took the host program's koravel.ini"
pass "apt-get remove kept the settings, apt-get purge took them, the host program's files stay"
