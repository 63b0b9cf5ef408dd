#!/usr/bin/env bash
# End to end, with a registrar that answers nowhere, its driver's first port
# call held until the test lets it go, and then a database server that never
# answers: the window is on screen while that call is under way and says what
# it is doing, and Закрыть ends the program at once, during the detection and
# during the lookup alike.
#
# The order is read from the events themselves (the held call cannot return
# before the test lets it go; the driver's log says which calls returned), so
# a slow or busy machine changes none of the verdicts; the one clock is the
# lookup's own 10 s bound, which Закрыть must not wait for.
#
#   tests/e2e/slow-start.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation
: >"$ws/held"
printf '[Registrar]\nPort=ttyS9\nHoldWhile=held\nLog=calls.log\n' >"$ws/azimuth-sim.ini"

# gone_within SECONDS PID: whether the process has ended within SECONDS.
gone_within() {
  wait_until "$1" eval '! kill -0 "$2" 2>/dev/null'
}

"$ws/vendral" &
pid=$!
e2e_on_exit 'rm -f "$ws/held"; kill $pid 2>/dev/null'
window=$(xdrive_wait_window "$CAPTION" 60) || fail "no window while the first port's call was held"
wait_until 60 grep -q '^OpenDLL("ttyS0") holding$' "$ws/calls.log" ||
  fail "the detection did not reach the first port: $(cat "$ws/calls.log" 2>/dev/null)"
# The window came while the first port's call was under way: it cannot have
# returned, the file still being there.
sleep 0.3
xdrive_screenshot "$window" "$work/searching.png"
# The registrar panel says which port it tries, in green; no failure yet.
expect_panel_colour "$work/searching.png" StaticText2 "$GREEN"
# shellcheck disable=SC2086
red=$(xdrive_count_colour "$work/searching.png" "$RED" ${PANEL[StaticText2]})
[ "$red" -eq 0 ] || fail "the registrar panel shows red during the detection"

xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
# Waiting for the detection would be waiting for ever: the call is held.
gone_within 30 "$pid" || fail "Закрыть waited for the detection"
expect_clean_end "$pid"
# No port call returned: the program ended during the first one.
! grep -q '^OpenDLL(.*) = ' "$ws/calls.log" || fail "a port call returned before the end: $(cat "$ws/calls.log")"
rm -f "$ws/held"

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
wait_until 60 test -s "$listener" || fail "the silent listener did not start"

printf '[Registrar]\nPort=ttyS1\nSerial=00107777\n' >"$ws/azimuth-sim.ini"
"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
printf '[KoravelDB]\nSERVER NAME=127.0.0.1/%s:/koravel.fdb\n' "$(cat "$listener")" \
  >"$ws/aliases.ini"
refreshed=${EPOCHREALTIME//[!0-9]/}
xdrive_click "$window" $((2 + 243 + 11)) $((0 + 52 + 11)) # the database's refresh button
sleep 0.5
xdrive_screenshot "$window" "$work/connecting.png"
expect_panel_colour "$work/connecting.png" StaticText1 "$GREEN"
xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
gone_within 30 "$pid" || fail "Закрыть did not end the program during the lookup"
# The server never answers, so the lookup could only have ended at its own
# bound, 10 s after the refresh: an end before that is an end during it.
# (The click and the end take a second or two even on busy cores.)
waited=$(((${EPOCHREALTIME//[!0-9]/} - refreshed) / 1000))
[ "$waited" -lt 10000 ] || fail "Закрыть waited for the database: the program ended ${waited} ms after the refresh"
expect_clean_end "$pid"

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=3 serial=00104413" ] || fail "binding after: $binding"
pass "the window came at once, said what it did, and Закрыть ended it at once"
