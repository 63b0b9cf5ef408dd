#!/usr/bin/env bash
# Builds Vendral and runs every test: once as built for use, once more with
# AddressSanitizer and UndefinedBehaviorSanitizer, and then the Windows twins
# of the code that touches the operating system, built with mingw-w64 and run
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh

jobs=$(nproc)
# run_suite SOURCE_DIR BUILD_DIR [cmake options]
run_suite() {
  local source=$1 dir=$2; shift 2
  cmake -S "$source" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300
}

run_suite . build -DVENDRAL_BUILD_TESTS=ON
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
  run_suite . build-sanitize -DVENDRAL_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DVENDRAL_SANITIZE=ON

# The Windows program and the Windows twins, built with mingw-w64 and run
# under Wine; then the shipped 32-bit program, its installer and its zip.
scripts/install-deps.sh --windows
. scripts/lib/windows-toolchain.sh
run_suite . "build-windows-$WINDOWS_ARCH" -DVENDRAL_BUILD_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN"
scripts/package-windows.sh
