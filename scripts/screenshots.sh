#!/usr/bin/env bash
# Takes the pictures in docs/images: starts a virtual display (Xvfb) and the Device simulator
# with three faulty units among the first rows of the report, drives the console with xdotool
# clicks and keys as an engineer would, and saves each window with ImageMagick's import:
#   main.png        the main window with a results report (after a test)
#   assignment.png  the assignment window after Upload
#   schedules.png   the schedule editor after its load
#   trend.png       the trend window after six tests and reads
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build/relwithdebinfo, built here)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh xvfb x11-utils xdotool imagemagick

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

"$sim" --address "$address" --units 48 --faulty-zav 1003,1006,2004 --test-seconds 1 >"$work/sim.log" 2>&1 &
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
# Without a window manager a window has the keyboard only after a click into it. Points are
# inside the window, for the layout at the virtual display's default font.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# Answers the message box that has the keyboard.
answer() { sleep "${1:-0.8}"; xdotool key Return; sleep 0.3; }
snap() { sleep 0.5; import -window "$1" "$images/$2"; echo "docs/images/$2"; }

main="$(window_id 'ZAV Test Viewer - v2\.9.*')"
# The address field has the keyboard at start: the simulator's address, Enter pings it.
click "$main" 140 59
xdotool key ctrl+a
xdotool type --delay 40 "$address"
xdotool key Return
answer 1.5                  # the ping report
click "$main" 402 83        # Test
answer                      # the test's serial number
sleep 2
click "$main" 56 146        # Get Results
sleep 1.5
click "$main" 300 300       # the report from its first line
xdotool key ctrl+Home
snap "$main" main.png

# Tables > Edit ZAV Assignments, then Upload.
click "$main" 300 300
xdotool key alt+t a
assign="$(window_id 'ZAV Assignments')"
click "$assign" 212 56
sleep 1.5
snap "$assign" assignment.png
click "$assign" 304 126     # Close

# A few more tests and reads (Ctrl+T, F5) give the trend a line per unit; then Tools > Trend...
# (the item after Traffic Monitor) with the faulty units checked, and Escape closes it.
for _ in 1 2 3 4 5; do
  click "$main" 300 300
  xdotool key ctrl+t
  answer                    # the test's serial number
  sleep 1.5
  click "$main" 300 300     # the keyboard comes back only with a click (no window manager)
  xdotool key F5
  sleep 1
done
click "$main" 300 300
xdotool key alt+l Down Return
trend="$(window_id 'Trend')"
sleep 1.5
snap "$trend" trend.png
xdotool key Escape

# Tables > Edit Test Schedules: it loads the table when it opens. A start time past the end of
# the day shows the hint under the fields.
click "$main" 300 300
xdotool key alt+t h
schedules="$(window_id 'Auto Test Schedules')"
sleep 1.5
click "$schedules" 141 166
xdotool key Home
xdotool type --delay 40 "250000"
xdotool key Tab
snap "$schedules" schedules.png
