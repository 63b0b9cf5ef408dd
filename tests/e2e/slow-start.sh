#!/usr/bin/env bash
# End to end, with a registrar that answers nowhere and takes 5 s on each of
# the three ports, and then a database server that never answers: the window
# is on screen at once and says what it is doing, and Закрыть ends the
# program at once, during the detection and during the lookup alike.
#
#   tests/e2e/slow-start.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation
printf '[Registrar]\nPort=ttyS9\nNoAnswerDelayMs=5000\n' >"$ws/azimuth-sim.ini"

# within_ms START_NS LIMIT_MS: whether less than LIMIT_MS passed since START_NS.
within_ms() {
  [ $((($(date +%s%N) - $1) / 1000000)) -lt "$2" ]
}

started=$(date +%s%N)
"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
# Long before the first port's 5 s are over.
within_ms "$started" 3000 || fail "the window came up only after the first port's wait"
sleep 0.3
xdrive_screenshot "$window" "$work/searching.png"
# The registrar panel says which port it tries, in green; no failure yet.
expect_panel_colour "$work/searching.png" StaticText2 "$GREEN"
# shellcheck disable=SC2086
red=$(xdrive_count_colour "$work/searching.png" "$RED" ${PANEL[StaticText2]})
[ "$red" -eq 0 ] || fail "the registrar panel shows red during the detection"

closed=$(date +%s%N)
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_clean_end "$pid"
within_ms "$closed" 2000 || fail "Закрыть waited for the detection"

# A database server that accepts the connection and never answers.
listener=$work/listener.port
python3 - "$listener" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
end = time.time() + 120
while time.time() < end:
    s.settimeout(max(0.1, end - time.time()))
    try:
        held.append(s.accept()[0])
    except socket.timeout:
        break
PY
silent=$!
e2e_on_exit 'kill $silent 2>/dev/null'
wait_until 5 test -s "$listener" || fail "the silent listener did not start"

printf '[Registrar]\nPort=ttyS1\nSerial=00107777\n' >"$ws/azimuth-sim.ini"
"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
printf '[KoravelDB]\nSERVER NAME=127.0.0.1/%s:/koravel.fdb\n' "$(cat "$listener")" \
  >"$ws/aliases.ini"
xdrive_click "$window" $((2 + 243 + 11)) $((0 + 52 + 11)) # the database's refresh button
sleep 0.5
xdrive_screenshot "$window" "$work/connecting.png"
expect_panel_colour "$work/connecting.png" StaticText1 "$GREEN"
closed=$(date +%s%N)
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_clean_end "$pid"
within_ms "$closed" 2000 || fail "Закрыть waited for the database"

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=3 serial=00104413" ] || fail "binding after: $binding"
pass "the window came at once, said what it did, and Закрыть ended it at once"
