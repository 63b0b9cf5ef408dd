#!/usr/bin/env bash
# End to end, as a technician: on a prepared workstation Vendral starts with
# the database and registrar panels green, Заменить binds the new registrar
# to counter 12, the message is confirmed and the program ends with status 0.
#
#   tests/e2e/main-road.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
sleep 0.5
xdrive_screenshot "$window" "$work/started.png"
expect_panel_colour "$work/started.png" StaticText1 "$GREEN"
expect_panel_colour "$work/started.png" StaticText2 "$GREEN"

xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
close_box
expect_clean_end "$pid"

# No registrar had serial number 00107777: a new row 4 is bound to counter 12.
binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=4 serial=00107777" ] || fail "binding after: $binding"
pass "counter 12 bound to the new registrar, the program ended with status 0"
