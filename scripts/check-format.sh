#!/usr/bin/env bash
# Fails, naming the places, when a tracked C++ file differs from what .clang-format asks for.
# scripts/format.sh fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git ls-files -z '*.h' '*.cpp' | xargs -0 -r clang-format --dry-run --Werror; then
  echo "The C++ files above differ from .clang-format; scripts/format.sh formats them." >&2
  exit 1
fi
