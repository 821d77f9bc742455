#!/usr/bin/env bash
# Builds the Debian packages with Debian's own tools from debian/, installing what is
# missing, and prints the paths of what it built.
#   ./package.sh            the binary packages from the tree as it is (uncommitted
#                           changes too): the browser version's site,
#                           build/package/tivelka-web_VERSION-1_all.deb, then the
#                           program, build/package/tivelka_VERSION-1_ARCH.deb (the
#                           last line)
#   ./package.sh --source   the release tarball of the last commit (git archive, all
#                           but debian/), build/package/source/tivelka_VERSION.orig.tar.gz,
#                           and the source package made from it and debian/,
#                           build/package/source/tivelka_VERSION-1.dsc
#   ./package.sh --help     print this
# The version is the one of CMakeLists.txt (the one --version prints and the manual
# pages name); a debian/changelog at another version is refused before anything is
# built. dpkg-buildpackage writes its results beside the tree it builds, so the binary
# packages are built in a copy of the tree in build/package/; the tests are left out
# (nocheck: ./test.sh runs them) and warnings are not errors (Debian's hardening
# flags can raise their own). The site that tivelka-web holds is built first, with
# ./web.sh --dist into the copy's web-site/, since Debian's build fetches nothing
# and its compiler is not one of the build's dependencies.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/tools/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }
mode=binary
case "${1:-}" in
  "") ;;
  --source) mode=source ;;
  *) script_refuse "unknown argument: $1" ;;
esac
[ $# -le 1 ] || script_refuse "unknown argument: $2"

# The upstream version of a tree: CMakeLists.txt's, which debian/changelog must name.
version_of() {  # TREE
  local program changelog
  program=$(sed -n 's/^project(tivelka VERSION \([0-9][0-9.]*\).*/\1/p' "$1/CMakeLists.txt")
  changelog=$(sed -n '1s/^tivelka (\([^)]*\)-[^-)]*).*/\1/p' "$1/debian/changelog")
  if [ -z "$program" ] || [ "$program" != "$changelog" ]; then
    echo "package.sh: CMakeLists.txt is at version ${program:-?}, debian/changelog at" \
      "${changelog:-?}: give both the same version" >&2
    exit 1
  fi
  echo "$program"
}

out="$root/build/package"
if [ "$mode" = source ]; then
  git -C "$root" rev-parse --verify -q HEAD >/dev/null ||
    { echo "package.sh: --source needs a git checkout with a commit" >&2; exit 1; }
  # The committed tree is what the tarball holds, so its version is checked.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/debian"
  git -C "$root" show HEAD:CMakeLists.txt >"$scratch/CMakeLists.txt"
  git -C "$root" show HEAD:debian/changelog >"$scratch/debian/changelog"
  version=$(version_of "$scratch")
  "$root/tools/ensure_packages.sh" package
  source_out="$out/source"
  rm -rf "$source_out"
  mkdir -p "$source_out"
  # The release tarball is the program's; the packaging goes beside it, into the
  # source package's own part.
  tarball="$source_out/tivelka_$version.orig.tar.gz"
  git -C "$root" archive --format=tar.gz --prefix="tivelka-$version/" -o "$tarball" HEAD \
    -- . ':(exclude)debian'
  tar -C "$source_out" -xzf "$tarball"
  git -C "$root" archive --prefix="tivelka-$version/" HEAD debian | tar -C "$source_out" -xf -
  (cd "$source_out" && dpkg-source -b "tivelka-$version") >"$source_out/build.log" 2>&1 ||
    { tail -n 40 "$source_out/build.log" >&2; exit 1; }
  rm -rf "${source_out:?}/tivelka-$version"
  dsc="$source_out/tivelka_$(dpkg-parsechangelog -l "$scratch/debian/changelog" -S Version).dsc"
  [ -f "$dsc" ] || { echo "no source package at $dsc" >&2; exit 1; }
  echo "$dsc"
  exit 0
fi

version_of "$root" >/dev/null
"$root/tools/ensure_packages.sh" package web
tree="$out/tivelka"
rm -rf "$tree" "$out"/*.deb "$out"/*.ddeb "$out"/*.buildinfo "$out"/*.changes "$out/build.log"
mkdir -p "$tree"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./web/node_modules -cf - . |
  tar -C "$tree" -xf -
"$root/web.sh" --dist "$tree/web-site" >"$out/web.log" 2>&1 || {
  tail -n 40 "$out/web.log" >&2
  exit 1
}
cd "$tree"
# The machine may be shared: at most six jobs, unless DEB_BUILD_OPTIONS says otherwise.
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-parallel=$jobs}" DEB_BUILD_PROFILES=nocheck \
  dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  exit 1
}
version=$(dpkg-parsechangelog -S Version)
for deb in "$out/tivelka-web_${version}_all.deb" \
  "$out/tivelka_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"; do
  [ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }
  echo "$deb"
done
