#!/usr/bin/env bash
# Builds Vendral and runs every test: the Windows twins of the code that
# touches the operating system, built with mingw-w64 and run under Wine; the
# same Windows tests on the shipped 32-bit build, in an emulated machine
# where this kernel runs no 32-bit programs; the Linux build with
# AddressSanitizer and UndefinedBehaviorSanitizer; the Linux build as built
# for use; and the Windows packages and the Linux package are built. At the
# end it prints the time of each suite and every skipped case with its
# reason; with CI=true a skip that is not expected below fails the run.
#
#   scripts/test.sh [--no-i686]
#
# --no-i686 leaves out the 32-bit lane, the longest suite, for a quick run
# on one's own machine: the report lists it as skipped, and under CI=true
# that fails the run.
#
# While one suite's tests run, the next suite is built beside them at the
# lowest priority (its output in BUILD_DIR/build.log, shown when it fails):
# the tests mostly wait on displays, servers and Wine, and keep the
# processor whenever they want it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/test-report.sh
i686_lane=true
case "${1:-}" in
--no-i686) i686_lane=false ;;
"") ;;
*)
  echo "usage: $0 [--no-i686]" >&2
  exit 2
  ;;
esac
# The build running beside a suite (beside, below) and the emulated machine
# of the 32-bit lane, stopped when the script ends before them.
background=
lane=
stop_background() {
  local group
  for group in "$background" "$lane"; do
    [ -z "$group" ] || kill -- "-$group" 2>/dev/null || true
  done
}
trap 'status=$?; stop_background; report_finish "$status"' EXIT

report_begin "Packages and formatting"
scripts/install-deps.sh
scripts/install-deps.sh --windows
scripts/check-format.sh
report_end "Packages and formatting"
. scripts/lib/windows-toolchain.sh

jobs=$(nproc)
# Independent test programs run side by side; those that must not overlap
# say so in their properties (RUN_SERIAL, RESOURCE_LOCK). Many wait on a
# display, a server or Wine rather than on the processor, hence more than
# one a core.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$((jobs + 1))}

# build_tree BUILD_DIR [cmake options]: configures and builds.
build_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}
export -f build_tree
export jobs

# beside NAME LOG COMMAND...: runs COMMAND in the background, at the lowest
# priority, in a process group of its own, its output in LOG;
# finish_beside waits for it.
beside() {
  local name=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  report_begin "$name"
  setsid nice -n 19 "$@" >"$log" 2>&1 &
  background=$!
  background_name=$name
  background_log=$log
}

finish_beside() {
  local status=0
  wait "$background" || status=$?
  background=
  if [ "$status" -ne 0 ]; then
    echo "$background_name failed; the end of $background_log:" >&2
    tail -n 60 "$background_log" >&2
    exit "$status"
  fi
  report_end "$background_name"
}

# test_tree NAME BUILD_DIR: runs its tests and notes their skips.
test_tree() {
  local name=$1 dir=$2 output status=0
  report_begin "$name"
  output=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 | tee "$output" ||
    status=$?
  report_ctest_skips "$name" "$dir" "$output"
  rm -f "$output"
  [ "$status" -eq 0 ] || exit "$status"
  report_end "$name"
}

windows=build-windows-$WINDOWS_ARCH

# The shipped 32-bit program, its installer and its zip, built first: the
# 32-bit lane below tests that installer and the program in it.
beside "Windows packaging (beside the i686 build)" build-package-win32/package.log \
  scripts/package-windows.sh

# The 32-bit lane: where this kernel runs no 32-bit programs, the Windows
# tests run on the 64-bit twin here, and on the i686 build, the shipped
# program's, in an emulated machine (scripts/lib/ia32-guest.sh) whose kernel
# runs them; its installer tests run the installer as packaged. It is the
# longest suite and keeps both cores busy, so it starts first, once its
# small tree and the packages are built, and the other suites run beside
# it. Its waits and time limits are those of the other trees times
# VENDRAL_WAIT_SCALE: the same programs run there many times slower. Its
# tree, the shipped program's architecture, is built with warnings as
# errors. Through the real client against a private server it takes the
# main road and a wrong password (the other roads and the database layer's
# table run through it in the 64-bit twin's tree).
i686=build-windows-i686
lane_scale=10
lane_log=$i686/lane.log
if [ "$WINDOWS_ARCH" = i686 ]; then
  i686_lane=false # the Windows tests below are the i686 build's already
  report_expect ia32_guest_any_folder - "this kernel runs 32-bit programs: no emulated machine is prepared"
elif ! $i686_lane; then
  report_skip "Windows (i686, emulated)" "the 32-bit lane" - "left out by --no-i686"
fi
if $i686_lane; then
  report_begin "Windows (i686): build"
  scripts/lib/ia32-guest.sh --prepare
  build_tree "$i686" -DVENDRAL_BUILD_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-w64-mingw32.cmake" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DVENDRAL_BUILD_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVENDRAL_WAIT_SCALE=$lane_scale \
    -DVENDRAL_REAL_CLIENT_TESTS=ON "-DVENDRAL_REAL_CLIENT_ROADS=main wrong-password"
  report_end "Windows (i686): build"
fi
finish_beside
if $i686_lane; then
  # The installer just packaged (the newest, should dist/ hold others), and
  # the program it holds (scripts/package-windows.sh).
  shipped=$(ls -t dist/Vendral-*-win32-setup.exe | head -n 1)
  cmake -S . -B "$i686" -DVENDRAL_SHIPPED_INSTALLER="$PWD/$shipped" \
    -DVENDRAL_SHIPPED_PROGRAM="$PWD/build-package-win32/src/ui/win32/Vendral.exe" >/dev/null
  report_begin "Windows (i686, emulated): tests"
  # The Wine prefixes kept on this machine (tests/windows/prefix.sh), shared
  # with the emulated machine: a fresh tree unpacks the 32-bit one made by
  # an earlier run in seconds, where making it takes minutes there.
  kept_prefixes=${VENDRAL_WINE_PREFIXES:-${XDG_CACHE_HOME:-$HOME/.cache}/vendral/wine-prefixes}
  kept_share=()
  if [ "$kept_prefixes" != none ] && mkdir -p "$kept_prefixes" 2>/dev/null; then
    export VENDRAL_WINE_PREFIXES=$kept_prefixes
    export IA32_GUEST_PASS="${IA32_GUEST_PASS:-} VENDRAL_WINE_PREFIXES"
    kept_share=(--share "$kept_prefixes")
  fi
  setsid scripts/lib/ia32-guest.sh --timeout 5400 "${kept_share[@]}" -- \
    tests/windows/emulated-ctest.sh "$i686" --output-on-failure --no-tests=error -j 2 \
    --timeout $((300 * lane_scale)) >"$lane_log" 2>&1 &
  lane=$!
fi

# finish_lane: waits for the 32-bit lane, prints its tests' output and notes
# their skips. The lane's time ends with its output's last line, which may
# have come well before the other suites were done.
finish_lane() {
  local status=0
  wait "$lane" || status=$?
  lane=
  echo
  echo "Windows (i686, emulated): tests"
  cat "$lane_log"
  report_ctest_skips "Windows (i686, emulated)" "$i686" "$lane_log"
  report_end "Windows (i686, emulated): tests" "$(stat -c %Y "$lane_log")000000"
  if [ "$status" -ne 0 ]; then
    # The emulated machine's own reason (it did not start, could not reach
    # the tree), else ctest's failed tests.
    reason=$(grep -a '^ia32-guest: ' "$lane_log" | tail -n 1 | sed 's/; its console:$//' || true)
    [ -n "$reason" ] || reason=$(grep -a -A 30 'The following tests FAILED' "$lane_log" |
      sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' | paste -sd ' ' || true)
    report_note "Windows (i686, emulated): tests" "failed, status $status${reason:+: ${reason#ia32-guest: }}"
    exit "$status"
  fi
}

# The order keeps both cores busy: the smallest build first, so that its
# tests, the longest to run here, start early; each later build beside the
# tests of the one before; last the shortest suite.
#
# The test trees carry line tables as their only debug information, all that
# a backtrace or a sanitizer's report needs (debug information does not
# change the code the compilers generate), and they are unity builds: a
# library's sources compiled a few at a time, so build/ is the program
# optimized as built for use, though not linked from the same objects. The
# packaging's tree is not a unity build, and the sources only Linux compiles
# are kept alone (src/CMakeLists.txt): each source of the program is still
# compiled on its own somewhere.
report_begin "Windows: build"
build_tree "$windows" -DVENDRAL_BUILD_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
report_end "Windows: build"

# The sanitizer tree is built with clang, build/ with GCC: both compilers'
# warnings, and clang builds this tree in about half the time.
beside "Sanitizers: build (beside the Windows tests)" build-sanitize/build.log \
  bash -c 'build_tree "$@"' - build-sanitize -DVENDRAL_BUILD_TESTS=ON -DVENDRAL_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DVENDRAL_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
test_tree "Windows ($WINDOWS_ARCH): tests" "$windows"
finish_beside

# With it the Linux package (scripts/package-linux.sh), which a test of this
# tree installs and removes.
beside "Linux: build and package (beside the sanitizer tests)" build/build.log \
  bash -c 'build_tree "$@" && scripts/package-linux.sh' - build -DVENDRAL_BUILD_TESTS=ON \
  -DCMAKE_UNITY_BUILD=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# intercept_tls_get_addr=0: the leak checker keeps its own record of the
# thread-local blocks of libraries loaded at run time, and at exit it can
# read the record of one unloaded by then (the database engine plugin: with
# the plugin kept loaded the fault is gone). That crashes the checker itself
# ("Tracer caught signal 11") in many end-to-end runs. Without the record
# those blocks are not searched for pointers: that can only add leak
# reports, never hide one.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  test_tree "Sanitizers: tests" build-sanitize
finish_beside

test_tree "Linux: tests" build
if [ -n "$lane" ]; then
  finish_lane
fi
