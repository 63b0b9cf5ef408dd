#!/usr/bin/env bash
# Builds the tests' real database client, gds32.dll as a Wine builtin library
# forwarding to the Linux client (gds32.c), for one architecture:
#
#   build.sh OUT_DIR 32|64
#
# OUT_DIR then holds gds32.dll.so, which Wine loads from WINEDLLPATH, and the
# placeholder gds32.dll that a program finds as a file. Where the tools or
# the Linux client of that architecture are missing it says which and exits
# 77 (skipped); under CI=true that is a failure.
set -euo pipefail
out=$1
bits=$2
src=$(cd "$(dirname "$0")" && pwd)
case $bits in
32) arch=i386 ;;
64) arch=amd64 ;;
*)
  echo "usage: $0 OUT_DIR 32|64" >&2
  exit 2
  ;;
esac

rm -rf "$out"
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
needed=(wine64-tools "libwine-dev:$arch" "libfbclient2:$arch")
[ "$bits" = 64 ] || needed+=(gcc-multilib)
missing=()
for package in "${needed[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "the real database client for the Windows tests cannot be built: missing ${missing[*]}" \
    "(scripts/install-deps.sh --windows)"
  [ "${CI:-}" != true ] || exit 1
  exit 77
fi

mkdir -p "$out"
winegcc "-m$bits" -shared -o "$out/gds32.dll" "$src/gds32.spec" "$src/gds32.c" -ldl
winebuild "-m$bits" --dll --fake-module -E "$src/gds32.spec" -F gds32.dll -o "$out/gds32.dll"
echo "the real database client: $out/gds32.dll.so and its placeholder gds32.dll"
