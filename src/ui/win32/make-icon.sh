#!/usr/bin/env bash
# Makes a Windows icon file from the project's SVG drawings, one picture a
# size: make-icon.sh OUT.ico SIZE=DRAWING.svg...
set -euo pipefail
out=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for entry in "$@"; do
  size=${entry%%=*}
  rsvg-convert --width "$size" --height "$size" --output "$work/$size.png" "${entry#*=}"
  pictures+=("$work/$size.png")
done
icotool --create --output "$out" "${pictures[@]}"
