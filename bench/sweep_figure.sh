#!/usr/bin/env bash
# The sweep figure: times `zav-cli sweep` over 1,000 addresses with 100 simulated Devices and
# prints the time against the time-out (the sweep must stay under twice the time-out).
# Usage: bench/sweep_figure.sh [BUILD_DIR] [TIMEOUT_MS]. Not run by CI.
set -euo pipefail
build=${1:-build}
timeout_ms=${2:-3000}
sim=$build/sim/zav-device-sim
cli=$build/cli/zav-cli
logs=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT

# The site: 127.0.1.1-100 answer, the rest of 127.0.1.0-127.0.4.231 is silent.
if "$sim" --help 2>&1 | grep -q -- '--devices'; then
  "$sim" --address 127.0.1.1 --devices 100 >"$logs/site" 2>&1 &
  pids+=($!)
  expected=1
else
  for i in $(seq 1 100); do
    "$sim" --address "127.0.1.$i" >"$logs/$i" 2>&1 &
    pids+=($!)
  done
  expected=100
fi
for _ in $(seq 1 100); do
  ready=$(grep -l "listening" "$logs"/* 2>/dev/null | wc -l)
  [ "$ready" -ge "$expected" ] && break
  sleep 0.1
done

start=$(date +%s%N)
found=$("$cli" --quiet sweep 127.0.1.0-127.0.4.231 --timeout "$timeout_ms" | wc -l)
end=$(date +%s%N)
elapsed=$(((end - start) / 1000000))
echo "sweep of 1000 addresses: $found of 100 Devices in $elapsed ms;" \
  "time-out $timeout_ms ms, limit $((2 * timeout_ms)) ms"
