# Drives a program's windows from outside, as a user would, on a private X
# display: start the display, wait for a window, click, type, take a picture.
# Sourced by the demo, the end-to-end tests and the start-up benchmark.

. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Starts Xvfb on a display number it finds free itself (it writes the number
# it took to -displayfd) and exports DISPLAY; xdrive_stop ends it.
# -noreset: by default the server resets itself whenever its last client
# leaves, and drops any client that connected meanwhile before its set-up was
# answered. Polling for a window with xdotool while the program starts makes
# exactly that race, and the program then ends with "could not connect to
# display".
xdrive_start() {
  local numberFile
  numberFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
  XDRIVE_XVFB_PID=$!
  # Until the number is written or the server has ended.
  wait_until 60 eval '[ -s "$numberFile" ] || ! kill -0 "$XDRIVE_XVFB_PID" 2>/dev/null' || true
  if [ -s "$numberFile" ]; then
    export DISPLAY=":$(head -n 1 "$numberFile")"
    rm -f "$numberFile"
    return 0
  fi
  rm -f "$numberFile"
  echo "xdrive: no X display could be started" >&2
  return 1
}

xdrive_stop() {
  if [ -n "${XDRIVE_XVFB_PID:-}" ]; then
    kill "$XDRIVE_XVFB_PID" 2>/dev/null || true
    wait "$XDRIVE_XVFB_PID" 2>/dev/null || true
    XDRIVE_XVFB_PID=
  fi
}

# Prints the id of the visible window whose title matches the regular
# expression, waiting up to the given seconds (default 60: the test's
# patience, for a sanitized build on busy cores); fails on time-out.
xdrive_wait_window() {
  local pattern=$1 seconds=${2:-60} id
  if wait_until "$seconds" _xdrive_find_window "$pattern"; then
    echo "$XDRIVE_FOUND"
    return 0
  fi
  echo "xdrive: no window '$pattern' within $(scaled "$seconds")s; the visible windows:" >&2
  xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
    echo "  '$(xdotool getwindowname "$id")'" >&2
  done
  return 1
}

# The last visible window whose title matches, in XDRIVE_FOUND.
_xdrive_find_window() {
  XDRIVE_FOUND=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
  [ -n "$XDRIVE_FOUND" ]
}

# Waits until no visible window's title matches.
xdrive_wait_gone() {
  local pattern=$1 seconds=${2:-20}
  wait_until "$seconds" eval '! xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1' ||
    { echo "xdrive: window '$pattern' still there after $(scaled "$seconds")s" >&2; return 1; }
}

# Clicks at x, y inside the window (its client area's coordinates).
xdrive_click() {
  local window=$1 x=$2 y=$3
  xdotool mousemove --window "$window" "$x" "$y" click 1
}

# Presses a key in the window: the pointer rests on it, which gives it the
# keyboard on a display without a window manager.
xdrive_key() {
  local window=$1 key=$2
  xdotool mousemove --window "$window" 5 5 key "$key"
}

# Saves a picture of the window as PNG.
xdrive_screenshot() {
  local window=$1 file=$2
  import -window "$window" "$file"
}

# Counts the pixels of an exact colour (as #RRGGBB) inside a rectangle of a
# picture: x y width height.
xdrive_count_colour() {
  local file=$1 colour=$2 x=$3 y=$4 w=$5 h=$6
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage txt:- | grep -ci "$colour" || true
}

# Waits, up to 60 s, until a rectangle of the window shows a few pixels of an
# exact colour: x y width height. Fails (status 1) when it does not.
xdrive_wait_colour() {
  local window=$1 colour=$2 shot status=0
  shift 2
  shot=$(mktemp --suffix=.png)
  wait_until --every 0.2 60 _xdrive_shows_colour "$window" "$shot" "$colour" "$@" || status=1
  rm -f "$shot"
  return "$status"
}

# Whether a fresh picture of the window shows more than three pixels of the
# colour in the rectangle.
_xdrive_shows_colour() {
  local window=$1 shot=$2 colour=$3
  shift 3
  xdrive_screenshot "$window" "$shot" &&
    [ "$(xdrive_count_colour "$shot" "$colour" "$@")" -gt 3 ]
}
