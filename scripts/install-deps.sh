#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need,
# where they are missing. Uses sudo when not run as root.
#
#   install-deps.sh              building and testing on Linux, and the demo
#   install-deps.sh --windows    that, and the Windows program's tests under Wine,
#                                the 32-bit ones in an emulated machine
#   install-deps.sh --ia32-guest only what that machine needs
#                                (scripts/lib/ia32-guest.sh)
#   install-deps.sh --packaging  only what scripts/package-windows.sh needs
#   install-deps.sh --runtime    only what a counter workstation needs to run
#                                vendral: no compiler, no Wine, no test tool
#   install-deps.sh --list-runtime
#                                prints that list (the Linux package's
#                                dependencies), installs nothing
#   install-deps.sh --russian-locale
#                                the users' locale, ru_RU.UTF-8, generated
#                                system-wide (CI runs the test command under it)
set -euo pipefail

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if [ "${1:-}" = --russian-locale ]; then
  # Debian's locales package; the locale is generated where locale -a lacks it.
  if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
    if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q 'install ok installed'; then
      "${sudo[@]}" apt-get update -q
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends locales
    fi
    "${sudo[@]}" sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'ru_RU.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
  fi
  exit 0
fi

# What vendral needs to run: Qt's widgets, its SVG pictures and the X11
# platform plugin, the Firebird client, the engine for a database opened
# embedded, and the window's designed font.
runtime=(
  libqt6widgets6 libqt6svg6 qt6-qpa-plugins libfbclient2 firebird3.0-server-core fonts-wine
)
if [ "${1:-}" = --list-runtime ]; then
  echo "${runtime[*]}"
  exit 0
fi

linux=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang libclang-rt-14-dev llvm
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  xvfb xauth xdotool x11-apps imagemagick fonts-wine fonts-dejavu-core fontconfig
  desktop-file-utils libglib2.0-bin iproute2 python3
  libxcb1-dev libxcb-damage0-dev
)
# The 32-bit Windows program and its installer: the i686 cross compilers, the
# database layer's headers, NSIS, the tools that make the pictures and the
# icon from the SVG drawings, zip, and python3 for the program's static check.
packaging=(
  cmake ninja-build firebird-dev python3
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev
  nsis librsvg2-bin icoutils zip
)
# The emulated machine that runs 32-bit programs where this kernel does not:
# the emulator, a static shell for its start-up image, and 32-bit Wine (from
# the i386 architecture), which it runs from this machine's own folders.
ia32_guest=(qemu-system-x86 busybox-static wine32:i386)
# The Windows tests' real database client (tests/windows/realclient), a Wine
# builtin library over the Linux client, for both Windows architectures:
# winegcc, Wine's libraries to link with and the Linux client of each.
real_client=(wine64-tools libwine-dev:amd64 gcc-multilib libwine-dev:i386 libfbclient2:i386)
# The Windows tests besides: the x86_64 twin's compilers, Wine of both
# architectures, the emulated machine, and a Russian locale.
windows=false
case "${1:-}" in
--windows)
  windows=true
  packages=("${linux[@]}" "${packaging[@]}" "${ia32_guest[@]}" g++-mingw-w64-x86-64-posix
    mingw-w64-x86-64-dev wine wine64 locales "${real_client[@]}")
  ;;
--ia32-guest)
  windows=true
  packages=("${ia32_guest[@]}")
  ;;
--packaging) packages=("${packaging[@]}") ;;
--runtime) packages=("${runtime[@]}") ;;
*) packages=("${linux[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if $windows && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
