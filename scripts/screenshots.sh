#!/usr/bin/env bash
# Takes the pictures in docs/images: starts a virtual display (Xvfb) and the Device simulator
# with faulty units, drives the console with xdotool keys as an engineer would, and saves each
# window with ImageMagick's import:
#   main.png        the main window with a results report (after a test)
#   assignment.png  the assignment window after Upload
#   schedules.png   the schedule editor after its load
#   trend.png       the trend window, when the Tools menu has one
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build/relwithdebinfo, built here)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh xvfb xdotool imagemagick

build="${1:-}"
if [ -z "$build" ]; then
  cmake --preset relwithdebinfo >/dev/null
  cmake --build --preset relwithdebinfo --target zav-test-viewer zav-device-sim
  build="$root/build/relwithdebinfo"
fi
console="$build/app/zav-test-viewer"
sim="$build/sim/zav-device-sim"
images="$root/docs/images"
mkdir -p "$images"

# A loopback address and a display of our own, so that a simulator or display already running
# is not disturbed.
address=127.0.0.77
display=":$((90 + RANDOM % 100))"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 2

"$sim" --address "$address" --units 48 --faulty 4 --test-seconds 1 >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/sim.log" && break; sleep 0.1; done
grep -q listening "$work/sim.log" || { cat "$work/sim.log" >&2; exit 1; }

# Settings of a run of its own: every window opens where it does the first time.
export XDG_CONFIG_HOME="$work/config"
"$console" >"$work/console.log" 2>&1 &
pids+=($!)

# The id of the window titled exactly $1, waiting at most 10 s for it.
window_id() {
  local id
  for _ in $(seq 100); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "No window \"$1\" appeared" >&2
  return 1
}
keys() { xdotool windowfocus --sync "$1" 2>/dev/null || true; shift; xdotool key --delay 80 "$@"; }
snap() { sleep 0.5; import -window "$1" "$images/$2"; echo "docs/images/$2"; }

main="$(window_id 'ZAV Test Viewer - v2\.9.*')"
xdotool windowmove "$main" 40 40
# The address field has the focus: the simulator's address, Enter pings it.
keys "$main" ctrl+a
xdotool type --delay 40 "$address"
keys "$main" Return
sleep 1
# Tab order of the top row: Set Time, Ping, Channel, Test Not Set, Test.
keys "$main" Tab Tab Tab Tab Tab space
sleep 2.5
# Then Set, Start Test, Test Cycles, Exit, Get Results.
keys "$main" Tab Tab Tab Tab Tab space
sleep 1.5
snap "$main" main.png

# Tables > Edit ZAV Assignments, then Upload (the first button of Table Options).
keys "$main" alt+t a
assign="$(window_id 'ZAV Assignments')"
keys "$assign" Tab Tab Tab Tab Tab Tab space
sleep 1.5
snap "$assign" assignment.png
keys "$assign" Escape
xdotool windowunmap "$assign" 2>/dev/null || true

# Tables > Edit Test Schedules: it loads the table when it opens.
keys "$main" alt+t h
schedules="$(window_id 'Auto Test Schedules')"
sleep 1.5
snap "$schedules" schedules.png
keys "$schedules" Escape

# Tools > Trend..., where the console has it.
if grep -rqs 'Trend' "$root/app" "$root"/trend 2>/dev/null && grep -rqs '"&Trend' "$root"; then
  keys "$main" alt+l t
  trend="$(window_id '.*Trend.*')" && { sleep 1.5; snap "$trend" trend.png; }
else
  echo "No trend window in this console: trend.png skipped"
fi
