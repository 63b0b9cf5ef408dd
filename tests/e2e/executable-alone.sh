#!/usr/bin/env bash
# The executable alone: copied without any other file of the project into a
# temporary directory and started from another directory. The start-up's
# message box about the alias store is answered with Enter; the window comes
# up with its caption and size, and Закрыть ends the program with status 0.
#
#   tests/e2e/executable-alone.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"

station=$work/station
mkdir "$station" "$work/elsewhere"
cp "$build/src/vendral" "$station/"
printf '[Setup]\r\nWindowId=12\r\n' >"$station/koravel.ini"
# No alias store, and no serial ports: nothing outside the folder is touched.
(umask 077 && printf '[Settings]\nAliasFile=%s\nSerialPorts=\n' "$work/aliases.ini" \
  >"$station/vendral.ini")

(cd "$work/elsewhere" && exec "$station/vendral") &
pid=$!
close_box
window=$(xdrive_wait_window "$CAPTION")
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = 275x276 ] || fail "the window measures $geometry, not 275x276"

xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_clean_end "$pid"
pass "the window came up and Закрыть ended the program with status 0"
