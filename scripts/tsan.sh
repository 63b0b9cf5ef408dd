#!/usr/bin/env bash
# The window's logic tests under ThreadSanitizer: the background steps, their
# mailbox and the host database's sessions with their clocks, with real
# threads on real parts (an embedded database, the registrar simulator);
# without arguments, the runner's own test first.
# Builds only what it runs, in build-tsan/; about 2 minutes to build and
# 1 to run on two cores, so it is not part of scripts/test.sh.
#
#   scripts/tsan.sh [TEST ARGUMENTS]    e.g. scripts/tsan.sh replacementPastItsBound
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DVENDRAL_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug \
  -DVENDRAL_TSAN=ON >/dev/null
cmake --build build-tsan --target tst_windowlogic tst_backgroundstep azimuth_simulator

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# detect_deadlocks=0: the lock-order checker follows the Firebird engine's
# own locks too and runs out of its table on them; die_after_fork=0: the
# host program guard's test processes are started with fork. The Firebird
# client, its engine, ICU and Qt are not built with ThreadSanitizer: their
# reports are suppressed (tests/tsan.supp); this project's are not.
cd build-tsan/tests
export HOME=$home QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="detect_deadlocks=0 die_after_fork=0 halt_on_error=1 suppressions=$PWD/../../tests/tsan.supp"
[ "$#" -gt 0 ] || ./tst_backgroundstep
# In a PID namespace of its own, as in the test command: a process named like
# the host program elsewhere on the machine stops none of its starts.
../../scripts/lib/private-pids.sh ./tst_windowlogic "$@"
