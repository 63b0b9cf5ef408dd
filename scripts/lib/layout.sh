# The main window's places for the scripts, read from the window's layout
# table (src/ui/Layout.def), which the views and the window tests read too:
# LAYOUT[NAME]="x y width height", the control's rectangle in the window's
# client area at 96 dpi. Sourced; needs bash 4.
layout_table=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/ui/Layout.def
declare -A LAYOUT=()
_layout_read() {
  local line name parent x y w h pattern
  pattern='^LAYOUT_CONTROL\(([A-Za-z0-9]+), *([A-Za-z0-9]+), *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+),'
  while IFS= read -r line; do
    [[ $line =~ $pattern ]] || continue
    name=${BASH_REMATCH[1]} parent=${BASH_REMATCH[2]}
    x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]} w=${BASH_REMATCH[5]} h=${BASH_REMATCH[6]}
    if [ "$parent" = Screen ]; then
      x=0 y=0 # the window: its own client area
    elif [ "$parent" != Form1 ]; then
      # A control of a group box: the group's corner plus its place in it
      # (the table names parents before their children).
      read -r px py _ _ <<<"${LAYOUT[$parent]}"
      x=$((px + x)) y=$((py + y))
    fi
    LAYOUT[$name]="$x $y $w $h"
  done <"$layout_table"
  [ -n "${LAYOUT[BitBtn1]:-}" ] || {
    echo "layout.sh: no layout read from $layout_table" >&2
    return 1
  }
}
_layout_read

# layout_centre NAME: prints the centre of the control, "x y".
layout_centre() {
  local x y w h
  read -r x y w h <<<"${LAYOUT[$1]}"
  echo "$((x + w / 2)) $((y + h / 2))"
}

# layout_picture NAME: the button's picture, its left 30 pixels, "x y 30 height".
layout_picture() {
  local x y w h
  read -r x y w h <<<"${LAYOUT[$1]}"
  echo "$x $y 30 $h"
}
