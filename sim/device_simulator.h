// The simulated Device: turns one received datagram into at most one reply datagram. No sockets
// here, so every behaviour can be driven by tests with hand-built datagrams and a manual clock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/device_commands.h"
#include "sim/device_state.h"
#include "sim/fault_injector.h"
#include "sim/sim_clock.h"
#include "sim/sim_config.h"
#include "sim/test_engine.h"

namespace sim {

// Layout of a data block (the message image from its status byte on).
inline constexpr std::size_t kDataHeaderSize = kReplyDataHeadSize;
// The console receives replies into a 470-byte buffer: data block head plus payload.
inline constexpr std::size_t kMaxReplyData = kReplyDataCapacity;
inline constexpr std::size_t kMaxReplyPayload = kMaxReplyData - kDataHeaderSize;

inline constexpr std::uint8_t kFlagMore = 0x80;

struct ServeOutcome {
    enum class Kind {
        Malformed,  // not a well-formed Device request; dropped
        OtherNode,  // addressed to another node; dropped
        Served,     // carried out (or refused with a status)
    };
    Kind kind = Kind::Malformed;
    std::uint16_t code = 0;
    std::uint16_t target = 0;
    std::uint32_t transaction = 0;
    bool replyWanted = false;
    std::uint8_t status = 0;
    bool dropped = false;             // a reply was due but fault injection lost it
    int delayMs = 0;                  // send the reply this late
    std::vector<std::uint8_t> reply;  // the datagram to send back; empty when none
    std::string note;                 // extra detail for the verbose log
};

class DeviceSimulator {
public:
    DeviceSimulator(const SimConfig& config, const DeviceState& initial, const SimClock& clock);
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    ServeOutcome Serve(std::span<const std::uint8_t> datagram);
    // The same into an outcome the caller keeps: its reply and note storage is reused, so a
    // server serving many requests with the same outcomes allocates nothing per request.
    void Serve(std::span<const std::uint8_t> datagram, ServeOutcome& outcome);

    const DeviceState& State() const { return state_; }
    const TestEngine& Tests() const { return tests_; }
    // The Device's clock: the host's local time plus the offset set by the console.
    std::int64_t DeviceSeconds() const;

private:
    struct Answer {
        std::uint8_t status = 0;
        bool more = false;
        std::span<const std::uint8_t> payload;  // into payload_
        std::string note;
    };

    Answer Dispatch(std::uint16_t target, std::uint16_t code,
                    std::span<const std::uint8_t> payload);
    Answer Ping(std::span<const std::uint8_t> payload);
    Answer SetProperties(std::span<const std::uint8_t> payload);
    Answer MakePermanent(std::span<const std::uint8_t> payload);
    Answer StartTest(std::uint16_t code, std::span<const std::uint8_t> payload);
    Answer ReadResults(std::span<const std::uint8_t> payload);
    Answer ReadTable(std::span<const std::uint8_t> table, std::size_t recordSize,
                     std::span<const std::uint8_t> payload);

    SimConfig config_;
    const SimClock& clock_;
    std::int64_t startMs_;
    DeviceState state_;
    TestEngine tests_;
    FaultInjector faults_;
    // The reply payload being built; its storage is kept from request to request.
    std::vector<std::uint8_t> payload_;
};

// One line for --verbose: code, target, transaction, status, reply length and what happened.
std::string DescribeOutcome(const ServeOutcome& outcome);

}  // namespace sim
