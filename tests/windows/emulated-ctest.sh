#!/usr/bin/env bash
# Runs a Windows test tree's tests inside the emulated 32-bit machine
# (scripts/lib/ia32-guest.sh), with the tree in the machine's memory: Wine's
# many small reads and the prefixes' copies are many times faster there than
# over the shared folder, and large programs mapped straight from the shared
# folder have come up corrupted. What the run leaves that matters afterwards
# goes back to the shared tree: ctest's logs, the prefix template when it
# was made in this run (so that the next run finds it), and the folders of
# the end-to-end scripts that failed (without their prefix copies).
#
#   emulated-ctest.sh BUILD_DIR [CTEST_ARGUMENT...]     (in the guest, as root)
set -euo pipefail
build=$(realpath "$1")
shift
memory=$(mktemp -d /tmp/tree.XXXXXX)
cp -a "$build/." "$memory/"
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
template=tests/windows/template
if [ -f "$memory/$template/made" ] && ! cmp -s "$memory/$template/made" "$build/$template/made"; then
  rm -rf "${build:?}/$template"
  cp -a "$memory/$template" "$build/$template"
fi
if [ -d "$memory/tests/windows/e2e" ]; then
  (cd "$memory/tests/windows" && tar -cf - --exclude=prefix e2e) | (cd "$build/tests/windows" && tar -xf -)
fi
exit "$status"
