#!/usr/bin/env bash
# Checks the formatting, then builds everything and runs every test: the Debug build (GCC), the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the parts without Qt under
# ThreadSanitizer, and a Clang build. Warnings are errors in every pass. Installs missing Debian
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
for preset in debug asan tsan clang; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
