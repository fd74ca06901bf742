#!/usr/bin/env bash
# Checks the formatting, then builds everything and runs every test: the Debug build (GCC), the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the parts without Qt under
# ThreadSanitizer, the Debian package and its contents, a short run of every fuzz target, and a
# Clang build. Warnings are errors in every pass. Installs missing Debian
# packages first. The build trees are build/<preset> (see CMakePresets.json).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

# The format check comes first, as it takes a second; ZAV_SKIP_FORMAT_CHECK=1 leaves it out.
if [ "${ZAV_SKIP_FORMAT_CHECK:-0}" != 1 ]; then
  echo "== formatting"
  scripts/check-format.sh
fi

jobs="$(nproc)"
run_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

run_preset debug
run_preset asan
run_preset tsan

echo "== Debian package"
scripts/package-check.sh "$root/build/package"

echo "== fuzz targets (20 s each)"
ZAV_FUZZ_BUILD="$root/build/fuzz" scripts/fuzz.sh 20

# Last, so that the run ends with a test summary.
run_preset clang
