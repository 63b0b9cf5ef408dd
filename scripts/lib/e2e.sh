# The end-to-end tests' library, the same on both platforms: the window's
# places, the verdict, the private X display and the work folder, the checks
# on screenshots, message boxes and exit statuses. Each platform's
# common.sh (tests/e2e, tests/windows/e2e) sources it after
# `set -euo pipefail` and adds what is its own:
#
#   e2e_platform_begin   set-up after the display is up (may be empty)
#   e2e_platform_end STATUS  clean-up before the display goes, given the
#                        script's exit status (may be empty)
#   e2e_confirm WINDOW   answers a message box with Enter
#   e2e_wait_idle WINDOW waits until the start-up's slow steps are done

. "$(dirname "${BASH_SOURCE[0]}")/xdrive.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layout.sh"

CAPTION='^Vendral 1\.0\.0\.1$'
BOX='^Vendral$' # a message box: titled with the application title alone
GREEN='#008000'
RED='#FF0000'
REPLACE_BLUE='#2746B8' # the arrow of an enabled Заменить

# Centres of the buttons, in the window's client area (the layout table).
read -r BITBTN1_X BITBTN1_Y <<<"$(layout_centre BitBtn1)"
read -r BITBTN2_X BITBTN2_Y <<<"$(layout_centre BitBtn2)"
# Where Заменить's picture is: x y width height.
REPLACE_PICTURE=$(layout_picture BitBtn1)

# The status panels' rectangles in the window: x y width height.
declare -A PANEL=(
  [StaticText1]="${LAYOUT[StaticText1]}"
  [StaticText2]="${LAYOUT[StaticText2]}"
  [StaticText3]="${LAYOUT[StaticText3]}"
)

# The verdict. A script says `pass` for each case it passed, `fail` at the
# first fault and `skip` when it cannot run (with ctest's skip status, 77);
# the totals line comes at the end.
E2E_PASSED=0
E2E_SKIP_STATUS=77

pass() {
  echo "PASS: $*"
  E2E_PASSED=$((E2E_PASSED + 1))
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit "$E2E_SKIP_STATUS"
}

# e2e_require COMMAND PACKAGE: skips when COMMAND is not installed.
e2e_require() {
  command -v "$1" >/dev/null || skip "$1 is not installed (package $2)"
}

# e2e_on_exit COMMAND: runs COMMAND (with eval) when the script ends, before
# the display and the work folder go; the last added runs first.
E2E_ON_EXIT=()
e2e_on_exit() {
  E2E_ON_EXIT=("$1" "${E2E_ON_EXIT[@]}")
}

_e2e_end() {
  local status=$? command
  for command in "${E2E_ON_EXIT[@]}"; do
    eval "$command" || true
  done
  e2e_platform_end "$status" || true
  xdrive_stop
  [ -z "${work:-}" ] || rm -rf "$work"
  case $status in
    0) echo "$E2E_PASSED passed, 0 failed" ;;
    "$E2E_SKIP_STATUS") echo "$E2E_PASSED passed, 0 failed, 1 skipped" ;;
    *) echo "$E2E_PASSED passed, 1 failed" ;;
  esac
  exit "$status"
}

# e2e_begin [BUILD_DIR]: `build` (the build directory, absolute), a temporary
# folder `work` removed at the end, a private X display, the platform's set-up.
e2e_begin() {
  build=$(cd "${1:-$BUILD}" && pwd)
  e2e_require Xvfb xvfb
  e2e_require xdotool xdotool
  e2e_require import imagemagick
  work=$(mktemp -d)
  trap _e2e_end EXIT
  xdrive_start
  e2e_platform_begin
}

# expect_panel_colour SHOT PANEL COLOUR: the panel's text is drawn in the
# colour: some of its pixels have it.
expect_panel_colour() {
  local shot=$1 panel=$2 colour=$3 count
  # shellcheck disable=SC2086
  count=$(xdrive_count_colour "$shot" "$colour" ${PANEL[$panel]})
  [ "$count" -gt 10 ] || fail "$panel shows no text in $colour ($count pixels)"
}

# close_box [TITLE_PATTERN] [SHOT]: a message box shows (by default one titled
# Vendral) within 60 s; its picture is saved when SHOT is given, and Enter
# answers it.
close_box() {
  local box
  box=$(xdrive_wait_window "${1:-$BOX}" 60) || fail "no box '${1:-$BOX}'"
  if [ -n "${2:-}" ]; then
    sleep 0.5
    xdrive_screenshot "$box" "$2"
  fi
  e2e_confirm "$box"
}

# expect_status PID STATUS: waits for the program to end with STATUS.
expect_status() {
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq "$2" ] || fail "the program ended with status $status, not $2"
}

# expect_clean_end PID: waits for the program to end with status 0.
expect_clean_end() {
  expect_status "$1" 0
}
