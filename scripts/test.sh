#!/usr/bin/env bash
# Builds Vendral and runs every test: once as built for use, once more with
# AddressSanitizer and UndefinedBehaviorSanitizer, and then the Windows twins
# of the code that touches the operating system, built with mingw-w64 and run
# under Wine. At the end it prints the time of each suite and every skipped
# case with its reason; with CI=true a skip that is not expected below fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/test-report.sh
trap report_finish EXIT

# The skips expected on this kind of machine, each with its reason; any
# other skip is a test that did not run what the README says is tested.
report_expect tst_registrar 'TestRegistrar::systemSearchSkipsCurrentDirectory()' \
  "it needs a library path with an empty element; tst_registrar_careless_library_path and tst_registrar_current_directory_library_path run it with one"

report_begin "Packages and formatting"
scripts/install-deps.sh
scripts/check-format.sh
report_end

jobs=$(nproc)
# Independent test programs run side by side; those that must not overlap
# say so in their properties (RUN_SERIAL, RESOURCE_LOCK). Many wait on a
# display, a server or Wine rather than on the processor, hence more than
# one a core.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$((jobs + 1))}

# run_suite NAME SOURCE_DIR BUILD_DIR [cmake options]
run_suite() {
  local name=$1 source=$2 dir=$3 output
  shift 3
  report_begin "$name"
  cmake -S "$source" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  output=$(mktemp)
  local status=0
  ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 | tee "$output" ||
    status=$?
  report_ctest_skips "$dir" "$output"
  rm -f "$output"
  [ "$status" -eq 0 ] || exit "$status"
  report_end
}

run_suite Linux . build -DVENDRAL_BUILD_TESTS=ON
# intercept_tls_get_addr=0: the leak checker of this compiler's runtime keeps
# its own record of the thread-local blocks of libraries loaded at run time,
# and at exit it can read the record of one unloaded by then (the database
# engine plugin: with the plugin kept loaded the fault is gone). That crashes
# the checker itself ("Tracer caught signal 11") in many end-to-end runs.
# Without the record those blocks are not searched for pointers: that can
# only add leak reports, never hide one.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite Sanitizers . build-sanitize -DVENDRAL_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug \
  -DVENDRAL_SANITIZE=ON

# The Windows program and the Windows twins, built with mingw-w64 and run
# under Wine; then the shipped 32-bit program, its installer and its zip.
report_begin "Windows packages"
scripts/install-deps.sh --windows
report_end
. scripts/lib/windows-toolchain.sh
if [ "$WINDOWS_ARCH" != i686 ]; then
  report_skip Windows "the i686 build's tests" - \
    "this kernel runs no 32-bit programs, so no 32-bit Wine: the $WINDOWS_ARCH build of the same sources runs them"
  report_expect "the i686 build's tests" '*' \
    "a kernel without 32-bit emulation; the shipped 32-bit program is still built and packaged"
fi
run_suite "Windows ($WINDOWS_ARCH)" . "build-windows-$WINDOWS_ARCH" -DVENDRAL_BUILD_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN"
report_begin "Windows packaging"
scripts/package-windows.sh
report_end
