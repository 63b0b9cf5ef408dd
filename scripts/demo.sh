#!/usr/bin/env bash
# The demo: builds Vendral in build-demo/, prepares a demo workstation in
# demo/workstation (counter 12 bound to an old registrar, a new registrar on
# the second serial port) and starts Vendral there.
#
# With a display the window opens for you: press Заменить. Without one
# (DISPLAY unset) the demo runs the main road itself on a private X display:
# a screenshot after start-up, Заменить pressed, the message confirmed.
# Either way it prints counter 12's binding before and after, and the lines
# the run left in the journal (kept in demo/state, not the user's own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
# A tree of the demo's own, with the tests configured for the registrar
# simulator: only the program and the simulator (with its variants, each
# lacking one call, for docs/failure-roads.md) are built, and build/, the
# test command's, is never left half-built.
build=build-demo
cmake -S . -B "$build" -G Ninja -DVENDRAL_BUILD_TESTS=ON -DVENDRAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target vendral azimuth_simulator \
  azimuth_simulator_without_opendll azimuth_simulator_without_getserialnum \
  azimuth_simulator_without_getfldstr

ws=$root/demo/workstation
scripts/make-workstation.sh "$ws" "$build"
. scripts/lib/hostdb.sh
echo "Before: $(hostdb_binding "$ws")"

. "$ws/environment"
export XDG_STATE_HOME=$root/demo/state
journal=$XDG_STATE_HOME/vendral/journal.log
rm -f "$journal"
status=0
if [ -n "${DISPLAY:-}" ]; then
  "$ws/vendral" || status=$?
else
  . scripts/lib/xdrive.sh
  . scripts/lib/layout.sh
  trap xdrive_stop EXIT
  xdrive_start
  "$ws/vendral" >"$root/demo/vendral.log" 2>&1 &
  pid=$!
  window=$(xdrive_wait_window '^Vendral 1\.0\.0\.1$')
  # The start-up is done once Заменить shows its blue arrow.
  # shellcheck disable=SC2046 # x y width height
  xdrive_wait_colour "$window" '#2746B8' $(layout_picture BitBtn1)
  xdrive_screenshot "$window" "$root/demo/started.png"
  echo "Pressing Заменить"
  # shellcheck disable=SC2046 # x y
  xdrive_click "$window" $(layout_centre BitBtn1)
  box=$(xdrive_wait_window '^Vendral$')
  xdrive_screenshot "$box" "$root/demo/replaced.png"
  xdrive_key "$box" Return
  wait "$pid" || status=$?
  echo "Screenshots: $root/demo/started.png (after start-up), $root/demo/replaced.png (the message)"
fi

echo "After:  $(hostdb_binding "$ws")"
echo "Vendral ended with status $status"
if [ -f "$journal" ]; then
  echo "The journal, $journal:"
  sed 's/^/  /' "$journal"
fi
exit "$status"
