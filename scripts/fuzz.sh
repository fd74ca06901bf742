#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang++ (ZAV_FUZZ=ON) and runs each one for
# SECONDS (default 20) from its seed corpus with the shared dictionary. Fails on any finding;
# the input that caused it is left in <build>/fuzz-findings/. The build tree is build-fuzz, or
# ZAV_FUZZ_BUILD when set. Installs clang and its sanitizer runtime when they are missing.
#
#   scripts/fuzz.sh            # 20 s per target
#   scripts/fuzz.sh 600        # 10 minutes per target
set -euo pipefail
seconds="${1:-20}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_FUZZ_BUILD:-$root/build-fuzz}"
targets=(receive_path sim_serve state_file assignment_file reply_pages)

fuzzer_runtime() {
  command -v clang++ >/dev/null 2>&1 &&
    [ -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]
}
if ! fuzzer_runtime; then
  packages=(clang libclang-rt-14-dev cmake ninja-build)
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y "${packages[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get install -y "${packages[@]}"
  else
    echo "fuzz.sh: clang++ with libFuzzer is missing; install: ${packages[*]}" >&2
    exit 1
  fi
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DZAV_BUILD_GUI=OFF -DZAV_FUZZ=ON >/dev/null
cmake --build "$build" --target zav_fuzz -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
for target in "${targets[@]}"; do
  # The seeds stay as committed; what the run learns goes into the build tree.
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  if ! "$build/tests/fuzz/zav_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/tests/fuzz/wire.dict" \
      -artifact_prefix="$findings/$target-" "$corpus" "$root/tests/fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
