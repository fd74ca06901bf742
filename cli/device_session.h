// One Device link for one command: opens the protocol core over the UDP transport, runs the
// reply dispatch on the calling thread, and turns the core's callbacks into plain calls that send
// a command and wait (bounded) for its answer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/common_options.h"
#include "protocol/device_commands.h"
#include "protocol/device_frame.h"
#include "protocol/device_reply.h"

// A reply copied out of its frame, so that it outlives the dispatch.
struct Answer {
    bool sent = false;  // false: nothing went on the wire
    ReplyOutcome outcome = ReplyOutcome::NoReply;
    std::uint8_t status = 0;
    bool moreFollows = false;
    std::uint16_t sourceNode = 0;
    std::vector<std::uint8_t> payload;

    bool Ok() const { return sent && outcome == ReplyOutcome::Ok; }
};

class DeviceSession {
public:
    // Sets the Device port (when given), opens the link; one session per process.
    explicit DeviceSession(const CommonOptions& options);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    bool Opened() const { return opened_; }

    // Sends and waits for the answer; a missing answer is sent again up to --retries times.
    Answer Exchange(DeviceAddr address, const DeviceCommand& command,
                    std::span<const std::uint8_t> payload);
    // A command nobody answers; false when it did not go out.
    bool Send(DeviceAddr address, const DeviceCommand& command,
              std::span<const std::uint8_t> payload);

private:
    Answer ExchangeOnce(DeviceAddr address, const DeviceCommand& command,
                        std::span<const std::uint8_t> payload);

    CommonOptions options_;
    bool opened_ = false;
};

// The exit code an unsuccessful answer gives, after one line on stderr naming `what`.
int ReportFailedAnswer(const Answer& answer, const std::string& what);
