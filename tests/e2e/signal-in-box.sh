#!/usr/bin/env bash
# Ended by a signal while a box of the start-up waits for an answer: the
# settings box (a vendral.ini others may read) and the desktop shortcut
# question. SIGTERM and SIGINT each end the program at once with status 0;
# the start-up does not go on after the box: the main window never shows,
# the driver is never called (so neither the ports nor the database, which
# come after it, are touched), and no launcher is written.
#
#   tests/e2e/signal-in-box.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME"
printf '[Registrar]\nPort=ttyS1\nSerial=00107777\nLog=calls.log\n' >"$ws/azimuth-sim.ini"

# run_to_box BOX_TITLE SIGNAL: starts Vendral, waits for the box, sends the
# signal, and expects the program gone with status 0. A program that does
# not end on the signal stays in its box for ever; the 20 s are only the
# test's patience, wide enough for a sanitized build on busy cores.
run_to_box() {
  local title=$1 signal=$2 pid status=0
  "$ws/vendral" &
  pid=$!
  xdrive_wait_window "$title" >/dev/null || fail "no box '$title'"
  kill -s "$signal" "$pid"
  if ! wait_until 20 eval '! kill -0 "$pid" 2>/dev/null'; then
    kill -KILL "$pid"
    fail "SIG$signal during the box '$title' did not end the program within 20 s"
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal during the box '$title': status $status"
  [ ! -e "$ws/calls.log" ] || fail "the start-up went on after the box '$title': $(cat "$ws/calls.log")"
  [ ! -e "$HOME/Desktop/Vendral.desktop" ] || fail "a launcher was written after SIG$signal"
}

# The shortcut question: the desktop has no launcher yet.
run_to_box '^Ярлык$' TERM
run_to_box '^Ярлык$' INT

# The settings box: vendral.ini readable by others. No desktop: no question.
rmdir "$HOME/Desktop"
chmod 0644 "$ws/vendral.ini"
run_to_box "$BOX" TERM
pass "SIGTERM and SIGINT during the start-up's boxes ended the program at once, nothing after them done"
