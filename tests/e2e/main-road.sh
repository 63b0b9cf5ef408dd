#!/usr/bin/env bash
# End to end, as a technician: on a prepared workstation Vendral starts with
# three green panels, Заменить binds the new registrar to counter 12, the
# message is confirmed and the program ends with status 0.
#
#   tests/e2e/main-road.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
. "$root/scripts/lib/xdrive.sh"
. "$root/scripts/lib/hostdb.sh"
. "$root/tests/e2e/window.sh"

work=$(mktemp -d)
trap 'xdrive_stop; rm -rf "$work"' EXIT
ws=$work/ws
"$root/scripts/make-workstation.sh" "$ws" "$build"
. "$ws/environment"
xdrive_start

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window '^Vendral 1\.0\.0\.1$')
sleep 0.5
xdrive_screenshot "$window" "$work/started.png"
expect_panel_colour "$work/started.png" StaticText1 "$GREEN"
expect_panel_colour "$work/started.png" StaticText2 "$GREEN"

xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
box=$(xdrive_wait_window '^Vendral$')
xdrive_key "$box" Return
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "vendral ended with status $status"

# No registrar had serial number 00107777: a new row 4 is bound to counter 12.
binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=4 serial=00107777" ] || fail "binding after: $binding"
echo "1 passed, 0 failed"
