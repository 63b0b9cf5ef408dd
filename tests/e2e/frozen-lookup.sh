#!/usr/bin/env bash
# End to end over TCP, a database server that stops answering before a
# refresh of the database panel (a paused server machine, a pulled cable):
# the server's processes are stopped with SIGSTOP, and the refresh button
# pressed. Within about 10 seconds the panel turns red ("Нет подключения"),
# Заменить disabled as after any failed lookup, and Закрыть ends the program.
#
#   tests/e2e/frozen-lookup.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation

e2e_server_workstation

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
sleep 1 # the start-up lookup's detach, after its outcome

# shellcheck disable=SC2046
kill -STOP $(server_pids)
read -r refresh_x refresh_y <<<"$(layout_centre SpeedButton3)"
pressed=$(date +%s%N)
xdrive_click "$window" "$refresh_x" "$refresh_y"
xdrive_wait_colour "$window" "$RED" ${PANEL[StaticText1]} ||
  fail "the database panel did not turn red within 30 s"
waited=$((($(date +%s%N) - pressed) / 1000000))
# The lookup's bound (10 s), and a margin for a shared machine.
[ "$waited" -lt 16000 ] || fail "the panel turned red only ${waited} ms after the refresh"
xdrive_screenshot "$window" "$work/frozen.png"
[ "$(xdrive_count_colour "$work/frozen.png" "$REPLACE_BLUE" $REPLACE_PICTURE)" -le 3 ] ||
  fail "Заменить is still enabled"
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_clean_end "$pid"
pass "the panel red ${waited} ms after the refresh on a stopped server, Заменить disabled, Закрыть ended the program"
