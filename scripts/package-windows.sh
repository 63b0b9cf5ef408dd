#!/usr/bin/env bash
# Builds the 32-bit Windows program and leaves in dist/ its installer and its
# zip, named after the project's version:
#
#   dist/Vendral-<version>-win32-setup.exe   NSIS, Russian; /S /D=<folder> installs silently
#   dist/Vendral-<version>-win32.zip         Vendral.exe, INSTALL.txt, GUIDE.txt and
#                                            vendral-user.sql
#
# Both carry the technician's guide (docs/ru) as a text Notepad reads: UTF-8
# with its byte order mark, Windows line ends.
#
# Installs the packages it lacks first: the packaging list only (the i686
# compilers, NSIS, the picture tools, zip), not the tests' Wine and Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --packaging

build=build-package-win32
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DVENDRAL_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build" --parallel 2 --target Vendral
version=$(sed -n 's/^#define VENDRAL_VERSION "\(.*\)"$/\1/p' "$build/src/generated/BuildVersion.h")
[ -n "$version" ] || { echo "package-windows: no version in the build" >&2; exit 1; }
program=$build/src/ui/win32/Vendral.exe
# The shipped program read without running it: Windows 7 SP1 and its system
# libraries only, the version block and the manifest.
tests/windows/check-program.sh i686-w64-mingw32-objdump "$program" "$version"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
guide=$staging/GUIDE.txt
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' docs/ru/руководство.md; } >"$guide"

mkdir -p dist
setup=dist/Vendral-$version-win32-setup.exe
zip=dist/Vendral-$version-win32.zip
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DPROGRAM="$PWD/$program" \
  -DICON="$PWD/$build/src/ui/win32/generated/vendral.ico" -DOUTFILE="$PWD/$setup" \
  -DGUIDE="$guide" packaging/windows/Vendral.nsi

cp "$program" "$staging/Vendral.exe"
sed 's/$/\r/' packaging/vendral-user.sql >"$staging/vendral-user.sql"
sed "s/@VERSION@/$version/" packaging/windows/INSTALL.txt | sed 's/$/\r/' >"$staging/INSTALL.txt"
rm -f "$zip"
(cd "$staging" && zip -q -X "$OLDPWD/$zip" Vendral.exe INSTALL.txt GUIDE.txt vendral-user.sql)
echo "Windows packages: $setup, $zip"
