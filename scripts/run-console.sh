#!/usr/bin/env bash
# Builds the console and the Device simulator, starts the simulator on 127.0.0.1 in the
# background, opens the console (its default address is 127.0.0.1) and stops the simulator when
# the console closes. Extra arguments go to the simulator (see docs/simulator.md).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session, or under a virtual display with: xvfb-run -a $0" >&2
  exit 1
fi

scripts/install-deps.sh
scripts/build.sh build

build/sim/zav-device-sim --address 127.0.0.1 --state "$root/build/device-state.txt" "$@" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
sleep 0.3
if ! kill -0 "$sim" 2>/dev/null; then
  echo "The Device simulator did not start (is another one already listening on 127.0.0.1:65280?)" >&2
  exit 1
fi

build/app/zav-test-viewer
