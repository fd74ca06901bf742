#!/usr/bin/env bash
# Builds the Debian package zav-test-viewer_<version>_amd64.deb (Release, hardened with Debian's
# build flags, tests left out) and checks it with lintian:
#   scripts/package.sh [BUILD_DIR]      (default build-package; the .deb is written there)
# Installs missing Debian packages first. Prints the path of the .deb as its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dir="$(realpath -m "${1:-build-package}")"

scripts/install-deps.sh dpkg-dev lintian file man-db

# Debian's build flags: -O2 and the hardening (fortify, stack protector, relro, now, PIE); no -g,
# as the binaries are stripped. Release adds only -DNDEBUG: GCC 12 at -O3 warns falsely
# (-Wrestrict) inside std::string.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
export DEB_CXXFLAGS_MAINT_STRIP="-g"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

scripts/build.sh "$dir" Release -DZAV_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)

debs=("$dir"/*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no .deb in $dir" >&2; exit 1; }
deb="${debs[0]}"

echo "== lintian"
# Errors fail the package; warnings and notes are shown.
status=0
report="$(lintian --fail-on error --info "$deb" 2>&1)" || status=$?
report="$(grep -v "^running with root privileges" <<<"$report" || true)"
echo "${report:-no tags reported}"
if [ "$status" -ne 0 ]; then
  echo "lintian reports errors for $deb" >&2
  exit 1
fi
echo "$deb"
