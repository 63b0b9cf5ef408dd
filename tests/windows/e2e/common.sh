# What the Windows program's end-to-end tests share: a Wine prefix of their
# own with the Wine fonts and a Russian locale (code page 1251, so "MS Sans
# Serif" is the Cyrillic one), a private X display, workstation folders, and
# the verdict. Sourced after `set -euo pipefail`; ctest gives ROOT, BUILD,
# WINE, WINEARCH, VENDRAL, VENDRAL_RECORDED, INSPECT and SIMULATOR.

. "$ROOT/scripts/lib/xdrive.sh"

e2e=$BUILD/tests/windows/e2e
export WINEPREFIX=$e2e/prefix WINEARCH WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LOCPATH=$e2e/locale LANG=ru_RU.UTF-8 HOME=$e2e/home
CAPTION='^Vendral 1\.0\.0\.1$'
BOX='^Vendral$'
GREEN='#008000'
RED='#FF0000'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_stop() {
  "$(dirname "$(command -v wineserver)")/wineserver" -k 2>/dev/null || true
  xdrive_stop
}

# The display, the locale and the prefix (made once, kept between runs).
e2e_begin() {
  mkdir -p "$e2e" "$HOME" "$LOCPATH"
  [ -d "$LOCPATH/ru_RU.UTF-8" ] || localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8"
  xdrive_start
  trap e2e_stop EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot --init >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}

# A Windows path of a Linux one.
winpath() {
  echo "Z:${1//\//\\}"
}

# inspect: the window's controls, one line each ("Edit1 enabled=1 readonly=1 12").
inspect() {
  "$WINE" "$INSPECT" "$@" 2>/dev/null | tr -d '\r'
}

# expect_control NAME 'enabled=… readonly=… text'
expect_control() {
  local line
  line=$(grep "^$1 " <<<"$controls" || true)
  [ "$line" = "$1 $2" ] || fail "expected '$1 $2', the window shows '$line'"
}

# The panel's text is drawn in the colour: some of its pixels have it.
expect_panel_colour() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 colour=$6 count
  count=$(xdrive_count_colour "$shot" "$colour" "$x" "$y" "$w" "$h")
  [ "$count" -gt 10 ] || fail "no text in $colour at $x,$y ($count pixels)"
}

# expect_box TEXT: a box titled Vendral shows (its text is not readable from
# outside, its window is), and Enter closes it.
close_box() {
  local box
  box=$(xdrive_wait_window "${1:-$BOX}" 30) || fail "no box '${1:-$BOX}'"
  sleep 0.5
  [ -z "${2:-}" ] || xdrive_screenshot "$box" "$2"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
}

# expect_status PID STATUS
expect_status() {
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq "$2" ] || fail "the program ended with status $status, not $2"
}
