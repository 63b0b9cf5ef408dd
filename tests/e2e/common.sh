# What the end-to-end tests share: the X driving and database helpers, where
# the main window's controls are, checks on a screenshot of it, and the
# verdict lines. Sourced by each test after `set -euo pipefail`.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/xdrive.sh"
. "$root/scripts/lib/hostdb.sh"

CAPTION='^Vendral 1\.0\.0\.1$'
BOX='^Vendral$' # a message box: titled with the application title alone
GREEN='#008000'
RED='#FF0000'
REPLACE_BLUE='#2746B8' # the arrow of an enabled Заменить

# Centres of the buttons.
BITBTN1_X=$((96 + 89 / 2))
BITBTN1_Y=$((248 + 25 / 2))
BITBTN2_X=$((190 + 82 / 2))
BITBTN2_Y=$((248 + 25 / 2))

# The status panels' rectangles in the window: x y width height.
declare -A PANEL=(
  [StaticText1]="$((2 + 48)) $((0 + 53)) 193 22"
  [StaticText2]="$((2 + 49)) $((80 + 48)) 193 35"
  [StaticText3]="$((3 + 49)) $((167 + 48)) 216 20"
)

fail() {
  echo "FAIL: $*" >&2
  echo "0 passed, 1 failed"
  exit 1
}

pass() {
  echo "PASS: $*"
  echo "1 passed, 0 failed"
}

# e2e_begin BUILD_DIR: a temporary folder `work` removed at the end, and a
# private X display.
e2e_begin() {
  build=$(cd "$1" && pwd)
  work=$(mktemp -d)
  trap 'xdrive_stop; rm -rf "$work"' EXIT
  xdrive_start
}

# e2e_workstation: the demo's workstation in $work/ws, as `ws`, its
# environment sourced.
e2e_workstation() {
  ws=$work/ws
  "$root/scripts/make-workstation.sh" "$ws" "$build"
  . "$ws/environment"
}

# The panel's text is drawn in the colour: some of its pixels have it.
expect_panel_colour() {
  local shot=$1 panel=$2 colour=$3 count
  # shellcheck disable=SC2086
  count=$(xdrive_count_colour "$shot" "$colour" ${PANEL[$panel]})
  [ "$count" -gt 10 ] || fail "$panel shows no text in $colour ($count pixels)"
}

# Waits until the start-up's slow steps (the registrar detection, the
# database lookup) are done: Заменить shows its blue picture again. For a
# start after which Заменить stays enabled.
e2e_wait_idle() {
  xdrive_wait_colour "$1" "$REPLACE_BLUE" 96 248 30 25 ||
    fail "the start-up did not finish within 30 s"
}

# Waits for the program to end and expects status 0.
expect_clean_end() {
  local pid=$1 status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "vendral ended with status $status"
}
