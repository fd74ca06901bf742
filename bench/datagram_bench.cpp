// Decoding and encoding datagrams: the transport's work per received or sent message.
#include <benchmark/benchmark.h>

#include <vector>

#include "transport/wire.h"

namespace {

// Builds one complete reply datagram with dataBytes payload bytes. Encode writes into a buffer of
// kMaxDatagram bytes and returns the length it used, and the resize keeps only that length.
std::vector<std::uint8_t> Encoded(std::size_t dataBytes) {
    const std::vector<std::uint8_t> data(dataBytes, 0xA5);
    wire::Datagram datagram;
    datagram.type = wire::Type::Reply;
    datagram.code = 0x8C0A;
    datagram.transaction = 0x00012345;
    datagram.data = data;
    std::vector<std::uint8_t> out(wire::kMaxDatagram);
    out.resize(wire::Encode(datagram, out));
    return out;
}

void BM_DecodeValid(benchmark::State& state) {
    const auto bytes = Encoded(static_cast<std::size_t>(state.range(0)));
    wire::Datagram datagram;
    // The bytes are encoded once, outside the loop, so only Decode is timed. DoNotOptimize keeps
    // its result so the call cannot be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(wire::Decode(bytes, datagram));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeValid)->Arg(14)->Arg(470)->Arg(1024);

void BM_DecodeMalformed(benchmark::State& state) {
    auto bytes = Encoded(470);
    bytes[14] ^= 1;  // the length field no longer matches
    wire::Datagram datagram;
    // Times how quickly Decode handles the datagram whose length field no longer matches.
    for (auto _ : state) benchmark::DoNotOptimize(wire::Decode(bytes, datagram));
}
BENCHMARK(BM_DecodeMalformed);

void BM_Encode(benchmark::State& state) {
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)), 0x5A);
    wire::Datagram datagram;
    datagram.type = wire::Type::Request;
    datagram.code = 0x0C01;
    datagram.transaction = 7;
    datagram.data = data;
    std::vector<std::uint8_t> out(wire::kMaxDatagram);
    // out is sized to kMaxDatagram once, outside the loop, so each iteration times encoding alone,
    // with no allocation.
    for (auto _ : state) benchmark::DoNotOptimize(wire::Encode(datagram, out));
    // Throughput counts the payload plus 16 bytes for each encode.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size() + 16));
}
BENCHMARK(BM_Encode)->Arg(14)->Arg(482);

}  // namespace
