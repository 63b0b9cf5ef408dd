# The toolchain file for the Windows programs that run here under Wine, in
# $WINDOWS_TOOLCHAIN, and its architecture in $WINDOWS_ARCH. The shipped
# program is 32-bit; its tests are built 32-bit too where this machine runs
# 32-bit code. A kernel without 32-bit emulation (some virtual machines) runs
# no 32-bit Wine: there the tests are built from the same sources for 64-bit
# Windows and run under 64-bit Wine, and this says so; scripts/test.sh then
# runs the i686 build's tests in an emulated machine that runs 32-bit code.
# Sourced by the scripts; needs the Windows packages installed.
windows_toolchain_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Whether 32-bit Windows programs run here: a real one, built on the spot,
# started in a throw-away 32-bit prefix under a time limit. `wine --version`
# is not enough: where a user-mode emulator answers for 32-bit programs the
# loader prints its version, yet Wine's own start-up never finishes.
windows_runs_32bit() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1 || return 1
  command -v i686-w64-mingw32-gcc >/dev/null || return 1
  local probe status=0
  probe=$(mktemp -d)
  printf 'int main(void) { return 42; }\n' >"$probe/probe.c"
  if i686-w64-mingw32-gcc -o "$probe/probe.exe" "$probe/probe.c" 2>/dev/null; then
    WINEPREFIX=$probe/prefix WINEARCH=win32 WINEDEBUG=-all DISPLAY= \
      WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
      timeout -k 5 60 /usr/lib/wine/wine "$probe/probe.exe" >/dev/null 2>&1 || status=$?
    WINEPREFIX=$probe/prefix timeout 10 wineserver -k >/dev/null 2>&1 || true
  fi
  rm -rf "$probe"
  [ "$status" -eq 42 ]
}

# VENDRAL_WINDOWS_ARCH=x86_64 takes the road of a kernel without 32-bit
# emulation on one that has it: the 64-bit twin here, the i686 build in the
# emulated machine (to try that road before a machine of that kind runs it).
if [ "${VENDRAL_WINDOWS_ARCH:-}" = x86_64 ]; then
  WINDOWS_ARCH=x86_64
  echo "Windows tests: VENDRAL_WINDOWS_ARCH=x86_64: the x86_64 build under 64-bit Wine," \
    "and the i686 build in an emulated machine" >&2
elif windows_runs_32bit; then
  WINDOWS_ARCH=i686
else
  WINDOWS_ARCH=x86_64
  echo "Windows tests: this kernel runs no 32-bit programs, so no 32-bit Wine here;" \
    "the tests run the x86_64 build of the same sources under 64-bit Wine" \
    "(and the i686 build in an emulated machine: scripts/test.sh)" >&2
fi
WINDOWS_TOOLCHAIN=$windows_toolchain_root/cmake/$WINDOWS_ARCH-w64-mingw32.cmake
