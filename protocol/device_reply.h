// What a reply handler is given: the outcome of one request, decoded in one place, and the texts
// every front end shows for a failed request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/device_frame.h"

enum class ReplyOutcome : std::uint8_t {
    Ok,
    NoReply,      // no answer in time
    ErrorStatus,  // the Device answered with a non-zero status
    Short,        // a successful answer too short for what the command must carry
};

// Valid only while the handler runs: the frame goes back to the pool when it returns.
struct DeviceReply {
    ReplyOutcome outcome = ReplyOutcome::NoReply;
    const DeviceFrame* frame = nullptr;  // nullptr for NoReply
    std::span<const std::uint8_t> payload;
    bool moreFollows = false;
    std::uint8_t status = 0;

    bool Ok() const { return outcome == ReplyOutcome::Ok; }
};

// A frame (nullptr: no answer) as a handler sees it. An error status wins over a short payload.
DeviceReply DecodeReply(const DeviceFrame* frame, std::uint16_t minReplyPayload = 0);

inline constexpr std::string_view kNoAnswerMessage = "Device failed to respond";
std::string ErrorStatusMessage(unsigned status);  // "Device responded with error status N"
// The text for a reply that failed with no answer or an error status; nothing otherwise.
std::optional<std::string> ReplyFailureMessage(const DeviceReply& reply);
