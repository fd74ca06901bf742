// The simulator's request handler under arbitrary datagrams. The input is a script of datagrams,
// each either raw bytes or a well-formed request built from a few fields (so that the handlers
// behind the codec are reached), with the clock moved on between them. Every reply must decode
// as a reply to exactly that request and fit the console's 470-byte reply buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sim/assignment_table.h"
#include "sim/device_simulator.h"
#include "sim/schedule_table.h"
#include "transport/wire.h"

namespace {

// A failed check names its line before the fuzzer records the input.
void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

class ScriptClock final : public sim::SimClock {
public:
    std::int64_t MonotonicMs() const override { return ms; }
    std::int64_t LocalSeconds() const override { return 1'796'000'000 + ms / 1000; }
    std::int64_t ms = 5'000'000;
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
};

// A request as the console builds it: the data block head, then the payload.
std::vector<std::uint8_t> BuiltRequest(Reader& in) {
    const std::uint8_t typeByte = in.Byte();
    const std::uint16_t code = in.Word();
    const std::uint16_t target = in.Word();
    const std::size_t payloadLength = std::min<std::size_t>(in.Byte(), in.size);
    std::vector<std::uint8_t> block(sim::kDataHeaderSize, 0);
    block[1] = 2;
    le::WriteU16(block.data() + 4, (typeByte & 0x80) != 0 ? 0x0101 : 0xFFFF);
    le::WriteU16(block.data() + 6, target);
    le::WriteU16(block.data() + 10, 0x8123);
    block.insert(block.end(), in.data, in.data + payloadLength);
    in.data += payloadLength;
    in.size -= payloadLength;

    const wire::Datagram request{(typeByte & 1) != 0 ? wire::Type::Message : wire::Type::Request,
                                 wire::kDeviceProtocol, code, in.Word() + 1u, block};
    std::vector<std::uint8_t> datagram(wire::kMaxDatagram);
    datagram.resize(wire::Encode(request, datagram));
    return datagram;
}

void CheckOutcome(const std::vector<std::uint8_t>& datagram, const sim::ServeOutcome& outcome) {
    if (outcome.reply.empty()) return;
    wire::Datagram request;
    Check(wire::Decode(datagram, request));
    Check(request.type == wire::Type::Request);
    wire::Datagram reply;
    Check(wire::Decode(outcome.reply, reply));
    Check(reply.type == wire::Type::Reply);
    Check(reply.protocol == wire::kDeviceProtocol);
    Check(reply.code == (request.code | wire::kReplyBit));
    Check(reply.transaction == request.transaction);
    Check(reply.data.size() >= sim::kDataHeaderSize);
    Check(reply.data.size() <= sim::kMaxReplyData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::SimConfig config;
    config.testMs = 200;
    sim::DeviceState initial;
    initial.assignments = sim::DefaultAssignments(config);
    initial.schedules = sim::DefaultSchedules();
    ScriptClock clock;
    sim::DeviceSimulator device(config, initial, clock);

    Reader in{data, size};
    while (in.size != 0) {
        const std::uint8_t op = in.Byte();
        clock.ms += (op >> 2) * 50;
        std::vector<std::uint8_t> datagram;
        if ((op & 1) != 0) {
            datagram = BuiltRequest(in);
        } else {
            const std::size_t length = std::min<std::size_t>(in.Word() % 1100, in.size);
            datagram.assign(in.data, in.data + length);
            in.data += length;
            in.size -= length;
        }
        CheckOutcome(datagram, device.Serve(datagram));
    }
    return 0;
}
