# The toolchain file for the Windows programs that run here under Wine, in
# $WINDOWS_TOOLCHAIN, and its architecture in $WINDOWS_ARCH. The shipped
# program is 32-bit; its tests are built 32-bit too where this machine runs
# 32-bit code. A kernel without 32-bit emulation (some virtual machines) runs
# no 32-bit Wine: there the tests are built from the same sources for 64-bit
# Windows and run under 64-bit Wine, and this says so.
# Sourced by the scripts; needs the Windows packages installed.
windows_toolchain_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  WINDOWS_ARCH=i686
else
  WINDOWS_ARCH=x86_64
  echo "Windows tests: this kernel runs no 32-bit programs, so no 32-bit Wine;" \
    "the tests run the x86_64 build of the same sources under 64-bit Wine" >&2
fi
WINDOWS_TOOLCHAIN=$windows_toolchain_root/cmake/$WINDOWS_ARCH-w64-mingw32.cmake
