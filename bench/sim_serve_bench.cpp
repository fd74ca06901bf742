// The simulator's own work per request, without sockets: what it adds to a UDP echo's floor.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/device_simulator.h"
#include "sim/sim_clock.h"
#include "transport/little_endian.h"
#include "transport/wire.h"

namespace {

std::vector<std::uint8_t> Request(std::uint16_t target, std::uint16_t code,
                                  std::initializer_list<std::uint16_t> words) {
    // Data block: status, flags (2: request), link code, destination node 0xFFFF, target,
    // link transaction, the console's node id, parameter; then the payload words.
    std::vector<std::uint8_t> data(sim::kDataHeaderSize, 0);
    data[1] = 2;
    le::WriteU16(data.data() + 4, 0xFFFF);
    le::WriteU16(data.data() + 6, target);
    le::WriteU16(data.data() + 10, 0x8123);
    for (std::uint16_t word : words) le::AppendU16(data, word);
    std::vector<std::uint8_t> datagram(wire::kHeaderSize + data.size());
    datagram.resize(
        wire::Encode({wire::Type::Request, wire::kDeviceProtocol, code, 0x12345, data}, datagram));
    return datagram;
}

void Serve(benchmark::State& state, const std::vector<std::uint8_t>& request) {
    sim::SystemClock clock;
    sim::SimConfig config;
    sim::DeviceState initial;
    initial.assignments = sim::DefaultAssignments(config);
    initial.schedules = sim::DefaultSchedules();
    sim::DeviceSimulator device(config, initial, clock);
    sim::ServeOutcome outcome;
    device.Serve(request, outcome);
    if (outcome.reply.empty()) state.SkipWithError("no reply");
    for (auto _ : state) {
        device.Serve(request, outcome);
        benchmark::DoNotOptimize(outcome.reply.data());
    }
}

void BM_ServePing(benchmark::State& state) {
    Serve(state, Request(0x0000, 0x0010, {6, 0x0002, 0x000C, 0x0821, 0x0822, 0x0C34, 0x0865}));
}
BENCHMARK(BM_ServePing);

void BM_ServeResultsPage(benchmark::State& state) { Serve(state, Request(0xFFDD, 0x0C0A, {0, 0})); }
BENCHMARK(BM_ServeResultsPage);

}  // namespace

BENCHMARK_MAIN();
