#!/usr/bin/env bash
# Builds the console and the Device simulator, starts the simulator on 127.0.0.1 in the
# background, opens the console (its default address is 127.0.0.1) and stops the simulator when
# the console closes. Extra arguments go to the simulator (see docs/simulator.md).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session, or under a virtual display with: xvfb-run -a $0 (Debian package xvfb)" >&2
  exit 1
fi

scripts/install-deps.sh
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target zav-test-viewer zav-device-sim
build="$root/build/relwithdebinfo"

log="$root/build/device-sim.log"
"$build/sim/zav-device-sim" --address 127.0.0.1 --state "$root/build/device-state.txt" "$@" >"$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
# Wait (at most 5 s) for the simulator to say it is listening.
for _ in $(seq 50); do
  grep -q "listening" "$log" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "listening" "$log"; then
  echo "The Device simulator did not start; its output follows (is another one already on 127.0.0.1:65280?)" >&2
  cat "$log" >&2
  exit 1
fi
echo "Device simulator: $(head -n 1 "$log") (log: $log)"

"$build/app/zav-test-viewer"
