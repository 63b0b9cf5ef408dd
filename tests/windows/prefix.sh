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
#
# Making one takes minutes in the emulated 32-bit machine, so each one made
# is also kept on this machine outside the tree, in
# VENDRAL_WINE_PREFIXES (default ${XDG_CACHE_HOME:-~/.cache}/vendral/wine-prefixes),
# as a tar file named by the same key (Wine's version, the architecture and
# these scripts): a fresh tree on the same machine unpacks it instead of
# making it (VENDRAL_WINE_PREFIXES=none: none kept). The two last used of each architecture are kept (a 32-bit one
# is about 0.6 GB, a 64-bit one 1.3 GB).
#
# wineboot's output goes to TEMPLATE.log, printed when making the prefix
# fails.
set -euo pipefail
template=$1
kept=${VENDRAL_WINE_PREFIXES:-}
[ -n "$kept" ] || [ -z "${XDG_CACHE_HOME:-${HOME:-}}" ] ||
  kept=${XDG_CACHE_HOME:-$HOME/.cache}/vendral/wine-prefixes
[ "$kept" != none ] || kept=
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
rm -rf "$template" "$template.partial"

key=$WINEARCH-$(printf '%s' "$expected" | sha256sum | cut -c1-16)
kept_tar=${kept:+$kept/$key.tar}
if [ -n "$kept_tar" ] && [ -f "$kept_tar" ]; then
  # Unpacked beside the template and renamed, so that an unpacking cut
  # short is never taken for a template; the stamp in it is checked.
  mkdir -p "$template.partial"
  if tar -C "$template.partial" -xf "$kept_tar" &&
    [ "$(cat "$template.partial/made" 2>/dev/null)" = "$expected" ]; then
    mv "$template.partial" "$template"
    touch "$kept_tar" 2>/dev/null || true
    echo "the prefix kept on this machine unpacked: $kept_tar"
    exit 0
  fi
  rm -rf "$template.partial"
fi

log=$template.log
mkdir -p "$HOME"
# wineboot's errors (not its notes on what Wine lacks) go to the log.
boot() {
  WINEDEBUG=fixme-all "$WINE" wineboot --init >>"$log" 2>&1
}
failed() {
  echo "prefix.sh: $1; wineboot's output ($log):" >&2
  cat "$log" >&2
  exit 1
}
: >"$log"
if ! boot; then
  # The first Wine program of a new prefix waits at most five minutes
  # (Wine's own limit, not ours) for the prefix's set-up, which goes on
  # without it; in the emulated machine on busy cores the set-up takes
  # longer. Once the Wine server has ended, the set-up is done: wineboot
  # then finds the prefix made, or finishes it.
  echo "prefix.sh: wineboot failed; once more when the Wine server has ended" >>"$log"
  timeout "$(scaled 600)" "$WINESERVER" -w || failed "the Wine server of the prefix's set-up did not end"
  boot || failed "wineboot failed twice"
fi
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# The registry is written out when the Wine server ends, a few seconds after
# its last program.
timeout "$(scaled 120)" "$WINESERVER" -w || failed "the template's Wine server did not end"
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

# Kept on this machine, as one tar file: one large file is read several
# times faster than the prefix's thousands of small ones over the emulated
# machine's shared folder. Written under a temporary name and renamed, so
# that a run beside this one never takes half a file. Where the folder
# cannot be written, the prefix is simply not kept.
if [ -n "$kept_tar" ] && mkdir -p "$kept" 2>/dev/null; then
  partial=$(mktemp "$kept/.partial.XXXXXX")
  if tar -C "$template" -cf "$partial" . && mv -f "$partial" "$kept_tar"; then
    echo "kept on this machine: $kept_tar"
  fi
  rm -f "$partial"
  # shellcheck disable=SC2012
  ls -t "$kept/$WINEARCH"-*.tar 2>/dev/null | tail -n +3 | while read -r old; do rm -f "$old"; done
fi
