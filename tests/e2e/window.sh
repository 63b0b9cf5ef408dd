# Where the main window's controls are, in its client area, and checks on a
# screenshot of it. Sourced by the end-to-end tests.

GREEN='#008000'
RED='#FF0000'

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

# The panel's text is drawn in the colour: some of its pixels have it.
expect_panel_colour() {
  local shot=$1 panel=$2 colour=$3 count
  # shellcheck disable=SC2086
  count=$(xdrive_count_colour "$shot" "$colour" ${PANEL[$panel]})
  [ "$count" -gt 10 ] || fail "$panel shows no text in $colour ($count pixels)"
}
