#!/usr/bin/env bash
# Builds the Debian package (build/package/tivelka_VERSION-1_ARCH.deb) with Debian's
# own tools from debian/, installing what is missing. dpkg-buildpackage writes its
# results beside the tree it builds, so it builds a copy of the tree in
# build/package/; the tests are left out (nocheck: ./test.sh runs them) and warnings
# are not errors (Debian's hardening flags can raise their own).
#   ./package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/ensure_packages.sh" package
out="$root/build/package"
tree="$out/tivelka"
rm -rf "$out"
mkdir -p "$tree"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./web/node_modules -cf - . |
  tar -C "$tree" -xf -
cd "$tree"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" DEB_BUILD_PROFILES=nocheck \
  dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  exit 1
}
version=$(dpkg-parsechangelog -S Version)
deb="$out/tivelka_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }
echo "$deb"
