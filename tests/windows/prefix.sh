#!/usr/bin/env bash
# The Wine prefix every Windows test copies: TEMPLATE/prefix, made by wineboot
# with the Wine fonts in its Fonts folder, and the Russian locale in LOCPATH
# (code page 1251, so "MS Sans Serif" is the Cyrillic one). Each user of it
# works in a copy of its own (`cp -a`), with its HOME beside the copy.
#
#   prefix.sh TEMPLATE LOCPATH      (ctest gives WINE and WINEARCH)
#
# The prefix is kept between runs and made again when the Wine, the
# architecture, this script or the Wine settings (wine-env.sh) change; it is
# only read once it is made, so a copy is never taken of a prefix whose Wine
# server still writes to it.
set -euo pipefail
template=$1
export LOCPATH=$2 LANG=ru_RU.UTF-8
export WINEPREFIX=$template/prefix HOME=$template/home DISPLAY=
. "$(dirname "$0")/wine-env.sh"
. "$(dirname "$0")/../../scripts/lib/wait.sh"

mkdir -p "$LOCPATH"
[ -d "$LOCPATH/ru_RU.UTF-8" ] || localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8"

stamp=$template/made
expected="$("$WINE" --version) $WINEARCH $(cat "$0" "$(dirname "$0")/wine-env.sh" | sha256sum | cut -c1-16)"
if [ "$(cat "$stamp" 2>/dev/null)" = "$expected" ]; then
  echo "the prefix is there: $WINEPREFIX"
  exit 0
fi

rm -rf "$template"
mkdir -p "$HOME"
"$WINE" wineboot --init >/dev/null 2>&1
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# The registry is written out when the Wine server ends, a few seconds after
# its last program.
timeout "$(scaled 120)" "$WINESERVER" -w || {
  echo "the template's Wine server did not end" >&2
  exit 1
}
# Wine links the user's Desktop, Documents and the like to HOME. Relative
# links make each copy's point at the HOME beside that copy, so that no two
# copies share a desktop.
find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type l | while read -r link; do
  if [ "$(readlink "$link")" = "$HOME" ]; then
    ln -sfn --relative "$HOME" "$link"
  fi
done
echo "$expected" >"$stamp"
echo "made the prefix: $WINEPREFIX"
