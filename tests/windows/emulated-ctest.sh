#!/usr/bin/env bash
# Runs a Windows test tree's tests inside the emulated 32-bit machine
# (scripts/lib/ia32-guest.sh), with the tree in the machine's memory: Wine's
# many small reads and the prefixes' copies are many times faster there than
# over the shared folder, and large programs mapped straight from the shared
# folder have come up corrupted. What the run leaves that matters afterwards
# goes back to the shared tree: ctest's logs, the prefix template when it
# was made in this run and is not kept on the host (so that the next run
# finds it), and the folders of the end-to-end scripts that failed (without
# their prefix copies). The host's kept prefixes are used where their folder
# is shared and named in VENDRAL_WINE_PREFIXES (scripts/test.sh does so).
#
#   emulated-ctest.sh BUILD_DIR [CTEST_ARGUMENT...]     (in the guest, as root)
set -euo pipefail
build=$(realpath "$1")
shift
template=tests/windows/template
# The prefixes kept on the host machine (tests/windows/prefix.sh), when the
# folder they are kept in is shared with this machine; else none, for this
# machine's own home is in its memory and goes with it.
export VENDRAL_WINE_PREFIXES=${VENDRAL_WINE_PREFIXES:-none}
memory=$(mktemp -d /tmp/tree.XXXXXX)
# The tree's own prefix template is left behind where the kept prefixes
# are there: unpacking the kept one is quicker than copying it file by file.
exclude=()
[ "$VENDRAL_WINE_PREFIXES" = none ] || exclude=(--exclude="./$template")
tar -C "$build" -cf - "${exclude[@]}" . | tar -C "$memory" -xf -
mount --bind "$memory" "$build"

status=0
ctest --test-dir "$build" "$@" || status=$?

# Wine servers still running would hold files of the tree.
pkill -x wineserver 2>/dev/null || true
umount -l "$build"
if [ -d "$memory/Testing" ]; then
  rm -rf "$build/Testing"
  cp -a "$memory/Testing" "$build/"
fi
if [ "$VENDRAL_WINE_PREFIXES" = none ] && [ -f "$memory/$template/made" ] &&
  ! cmp -s "$memory/$template/made" "$build/$template/made"; then
  rm -rf "${build:?}/$template"
  cp -a "$memory/$template" "$build/$template"
fi
if [ -d "$memory/tests/windows/e2e" ]; then
  (cd "$memory/tests/windows" && tar -cf - --exclude=prefix e2e) | (cd "$build/tests/windows" && tar -xf -)
fi
exit "$status"
