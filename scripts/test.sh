#!/usr/bin/env bash
# Builds everything and runs every test: a plain build, then the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the protocol, transport and simulator tests
# under ThreadSanitizer. Installs missing Debian packages first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== build and test"
scripts/build.sh build-test Debug
(cd build-test && ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scripts/build.sh build-asan Debug -DZAV_SANITIZE=address,undefined
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== ThreadSanitizer (no Qt)"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
scripts/build.sh build-tsan Debug -DZAV_BUILD_GUI=OFF -DZAV_SANITIZE=thread
(cd build-tsan && ctest --output-on-failure -j "$jobs" --timeout 600)
