#!/usr/bin/env bash
# Figures only, not part of CI. Builds Release and measures, side by side in interleaved rounds,
# pinned (servers on CPU 0, clients on CPU 1) and unpinned:
#   (a) the console's ping round trip (door, transport, frame bridge, event loop) against a raw
#       UDP echo plus one Qt queued call                                     goal: ratio <= 1.5
#   (b) the console's assignment table upload (2,688 bytes in blocks) against libmodbus reading
#       2,688 bytes over TCP from a libmodbus server on loopback             goal: ratio <= 1.0
#   (c) zav-device-sim requests/s, 1 Device and 100 Devices, against a minimal UDP echo server
#       on as many addresses (one socket each, as the simulator has),
#       16 requests outstanding                                               goal: ratio >= 0.9
#   (d) allocations per request on the console's request path                goal: 0
#   (e) the console's ping round trip with the capture tap on against off     goal: ratio < 1.05
#   (g) the assignment window's Upload (click to grid, drawing included) against the protocol's
#       bare upload (b)                                                        goal: ratio <= 2
#   (f) the Traffic Monitor's window thread at 5,000 frames/s: its event loop's lateness against
#       the same run without the window (figures, no ratio goal)
#   (h) the trend window with 336 items × 1,000 points: replacing every series and rendering
#       the chart offscreen                                     goal: each well under a second
# Environment: BENCH_BUILD (build tree, default build-release), BENCH_ROUNDS (default 3).
# Uses loopback addresses 127.0.2.1, 127.0.2.2 and 127.0.3.1-100, ports 47001-47010.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BENCH_BUILD:-$root/build-release}"
rounds="${BENCH_ROUNDS:-3}"

# libmodbus is for this benchmark only; the project itself does not depend on it.
if ! dpkg -s libmodbus-dev >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y libmodbus-dev
fi

if [ -f CMakePresets.json ] && grep -q '"release"' CMakePresets.json; then
    cmake --preset release -B "$build"
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$(nproc)" --target zav-device-sim zav_echo_server zav_udp_load \
    zav_console_bench zav_modbus_bench zav_monitor_bench zav_window_upload_bench request_path_allocation_tests zav_trend_bench

sim="$build/sim/zav-device-sim"
bench="$build/bench"
cpus="0-$(($(nproc) - 1))"
logs="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$logs"
}
trap cleanup EXIT

# start NAME COMMAND...: runs a server in the background and waits (at most 5 s) for its
# readiness line.
start() {
    local name="$1"; shift
    "$@" >"$logs/$name" 2>&1 &
    pids+=("$!")
    for _ in $(seq 100); do
        grep -q "listening" "$logs/$name" && return 0
        sleep 0.05
    done
    echo "$name did not start:"; cat "$logs/$name"; exit 1
}
start echo "$bench/zav_echo_server" 127.0.2.1 47001
echo_pid="${pids[-1]}"
start echo100 "$bench/zav_echo_server" 127.0.4.1 47004 --addresses 100
echo100_pid="${pids[-1]}"
start sim1 "$sim" --address 127.0.2.2 --port 47002
sim1_pid="${pids[-1]}"
start sim100 "$sim" --address 127.0.3.1 --port 47003 --devices 100
sim100_pid="${pids[-1]}"
servers=("$echo_pid" "$echo100_pid" "$sim1_pid" "$sim100_pid")

# pin MODE: servers to CPU 0 and clients (through $client) to CPU 1, or everything anywhere.
pin() {
    local set="$cpus"; client=()
    if [ "$1" = pinned ]; then set=0; client=(taskset -c 1); fi
    for pid in "${servers[@]}"; do taskset -pc "$set" "$pid" >/dev/null; done
    modbus_cpus=()
    if [ "$1" = pinned ]; then modbus_cpus=(0 1); fi
}
value() { awk '{print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

results="$logs/results"
: >"$results"
for round in $(seq "$rounds"); do
    for mode in pinned unpinned; do
        pin "$mode"
        echo_rps=$("${client[@]}" "$bench/zav_udp_load" 127.0.2.1 47001 --window 16 --ms 1500 | value)
        sim1_rps=$("${client[@]}" "$bench/zav_udp_load" 127.0.2.2 47002 --window 16 --ms 1500 | value)
        echo100_rps=$("${client[@]}" "$bench/zav_udp_load" 127.0.4.1 47004 --devices 100 --window 16 --ms 1500 | value)
        sim100_rps=$("${client[@]}" "$bench/zav_udp_load" 127.0.3.1 47003 --devices 100 --window 16 --ms 1500 | value)
        raw_us=$("${client[@]}" "$bench/zav_console_bench" raw 127.0.2.1 47001 3000 | value)
        ping_us=$("${client[@]}" "$bench/zav_console_bench" ping 127.0.2.2 47002 3000 | value)
        capture_us=$("${client[@]}" "$bench/zav_console_bench" ping-capture 127.0.2.2 47002 3000 | value)
        upload_us=$("${client[@]}" "$bench/zav_console_bench" upload 127.0.2.2 47002 500 | value)
        modbus_us=$("$bench/zav_modbus_bench" 47010 500 "${modbus_cpus[@]}" | value)
        window_us=$(QT_QPA_PLATFORM=offscreen "${client[@]}" "$bench/zav_window_upload_bench" 127.0.2.2 47002 200 2>/dev/null | value)
        printf 'round %s %-8s  (a) ping %7.1f us  raw+queued %7.1f us  ratio %s   (b) upload %7.1f us  modbus %7.1f us  ratio %s   (c) echo %7.0f/s  1 Device %7.0f/s ratio %s  echo on 100 %7.0f/s  100 Devices %7.0f/s ratio %s\n' \
            "$round" "$mode" "$ping_us" "$raw_us" "$(ratio "$ping_us" "$raw_us")" \
            "$upload_us" "$modbus_us" "$(ratio "$upload_us" "$modbus_us")" \
            "$echo_rps" "$sim1_rps" "$(ratio "$sim1_rps" "$echo_rps")" \
            "$echo100_rps" "$sim100_rps" "$(ratio "$sim100_rps" "$echo100_rps")"
        printf 'round %s %-8s  (e) ping with capture %7.1f us  without %7.1f us  ratio %s   (g) window upload %7.1f us  ratio to the protocol upload %s\n' \
            "$round" "$mode" "$capture_us" "$ping_us" "$(ratio "$capture_us" "$ping_us")" \
            "$window_us" "$(ratio "$window_us" "$upload_us")"
        echo "$mode $(ratio "$ping_us" "$raw_us") $(ratio "$upload_us" "$modbus_us") $(ratio "$sim1_rps" "$echo_rps") $(ratio "$sim100_rps" "$echo100_rps") $(ratio "$capture_us" "$ping_us") $(ratio "$window_us" "$upload_us")" >>"$results"
    done
done

echo
echo "Median ratios over $rounds rounds (goals: (a) <= 1.5, (b) <= 1.0, (c) >= 0.9, (e) < 1.05, (g) <= 2):"
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for mode in pinned unpinned; do
    column() { awk -v m="$mode" -v c="$1" '$1 == m { print $c }' "$results" | median; }
    printf '  %-8s (a) ping/raw %s   (b) upload/modbus %s   (c) sim/echo 1 Device %s, 100 Devices %s   (e) ping with/without capture %s   (g) window/protocol upload %s\n' \
        "$mode" "$(column 2)" "$(column 3)" "$(column 4)" "$(column 5)" "$(column 6)" "$(column 7)"
done
echo
echo "(d) allocations per request, console request path (ping, results page, table block; 1,000 each):"
if QT_QPA_PLATFORM=offscreen "$build/tests/app/request_path_allocation_tests" --gtest_brief=1 >"$logs/alloc" 2>&1; then
    echo "  0 (request_path_allocation_tests passed, the capture tap's ring, pcap sink and reader included)"
else
    grep -E "allocations over|FAILED" "$logs/alloc" || cat "$logs/alloc"
fi
echo
echo "(f) the Traffic Monitor at 5,000 frames/s (event loop lateness with and without it):"
QT_QPA_PLATFORM=offscreen "$bench/zav_monitor_bench" 5000 4 2>/dev/null | sed 's/^/  /'
echo
echo "(h) trend window, 336 items x 1,000 points (replace every series; render offscreen):"
QT_QPA_PLATFORM=offscreen "$bench/zav_trend_bench" --benchmark_min_time=1 2>/dev/null |
    grep -E '^BM_' || echo "  zav_trend_bench failed"
