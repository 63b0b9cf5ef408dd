#!/usr/bin/env bash
# Builds Vendral as built for use and leaves its Debian package in dist/:
#
#   dist/vendral_<version>_<arch>.deb
#
# The package puts the program into /opt/koravel, beside the host software's
# koravel.ini, with a vendral.ini template there (a configuration file, mode
# 0600: `apt remove` keeps it, `apt purge` removes it), the desktop entry and
# its icon, and the technician's guide in /usr/share/doc/vendral. It depends
# on the libraries the program links and on what it loads at run time (the
# list of `scripts/install-deps.sh --runtime`).
#
# Installs the build packages it lacks first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-package-linux
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENDRAL_BUILD_TESTS=OFF \
  -DVENDRAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel 2 --target vendral
version=$(sed -n 's/^#define VENDRAL_VERSION "\(.*\)"$/\1/p' "$build/src/generated/BuildVersion.h")
[ -n "$version" ] || { echo "package-linux: no version in the build" >&2; exit 1; }
arch=$(dpkg --print-architecture)

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
root=$staging/root
DESTDIR=$root cmake --install "$build" --prefix /opt/koravel >/dev/null
strip --strip-unneeded "$root/opt/koravel/vendral"
install -m 0600 packaging/linux/vendral.ini "$root/opt/koravel/vendral.ini"
install -D -m 0644 packaging/linux/vendral.desktop "$root/usr/share/applications/vendral.desktop"
install -D -m 0644 src/ui/icons/vendral.svg "$root/usr/share/icons/hicolor/scalable/apps/vendral.svg"
install -D -m 0644 docs/ru/руководство.md "$root/usr/share/doc/vendral/руководство.md"

# The libraries the program links, as dpkg-shlibdeps names their packages,
# and what it loads at run time.
mkdir -p "$staging/debian"
printf 'Source: vendral\n\nPackage: vendral\nArchitecture: any\n' >"$staging/debian/control"
linked=$(cd "$staging" && dpkg-shlibdeps -O "root/opt/koravel/vendral" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || { echo "package-linux: dpkg-shlibdeps named no libraries" >&2; exit 1; }
depends=$linked
for package in $(scripts/install-deps.sh --list-runtime); do
  case ", $linked," in
  *", $package "* | *", $package,"*) ;;
  *) depends+=", $package" ;;
  esac
done

mkdir -p "$root/DEBIAN"
echo /opt/koravel/vendral.ini >"$root/DEBIAN/conffiles"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" \
  -e "s/@DEPENDS@/$depends/" packaging/linux/control.in >"$root/DEBIAN/control"

mkdir -p dist
deb=dist/vendral_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Linux package: $deb"
