#!/usr/bin/env bash
# Configures and builds one build tree:
#   scripts/build.sh DIR BUILD_TYPE [cmake options...]
# Builds every target, or only those named in $TARGETS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
type="$2"
shift 2
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
targets=()
for target in ${TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
