#!/usr/bin/env bash
# Configures and builds one build tree:
#   scripts/build.sh [DIR [BUILD_TYPE [cmake options...]]]
# DIR defaults to build, BUILD_TYPE to Debug. Builds every target, or only those named in
# $TARGETS. The presets in CMakePresets.json are the other way to the same builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
type="${2:-Debug}"
shift $(($# < 2 ? $# : 2))
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
targets=()
for target in ${TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
