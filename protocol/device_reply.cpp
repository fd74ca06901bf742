/*
 * Decodes a reply frame into the outcome a handler acts on and maps the failed outcomes to the
 * texts front ends show; ReplyFailureMessage reads the DeviceReply that DecodeReply builds.
 */
#include "protocol/device_reply.h"

#include <algorithm>

DeviceReply DecodeReply(const DeviceFrame* frame, std::uint16_t minReplyPayload) {
    DeviceReply reply;
    if (frame == nullptr) return reply;
    reply.frame = frame;
    reply.status = frame->status;
    reply.moreFollows = (frame->flags & kFlagMoreFollows) != 0;
    // Capping at kMaxPayload keeps the span inside the frame's payload array whatever frameLength
    // says.
    const int length = std::min(PayloadLength(*frame), static_cast<int>(kMaxPayload));
    reply.payload = std::span<const std::uint8_t>(frame->payload, static_cast<std::size_t>(length));
    // With minReplyPayload 4, a status-0 reply carrying 2 bytes is Short, while a non-zero status
    // is ErrorStatus at any length.
    if (frame->status != 0)
        reply.outcome = ReplyOutcome::ErrorStatus;
    else if (reply.payload.size() < minReplyPayload)
        reply.outcome = ReplyOutcome::Short;
    else
        reply.outcome = ReplyOutcome::Ok;
    return reply;
}

std::string ErrorStatusMessage(unsigned status) {
    return "Device responded with error status " + std::to_string(status);
}

std::optional<std::string> ReplyFailureMessage(const DeviceReply& reply) {
    switch (reply.outcome) {
        case ReplyOutcome::NoReply: return std::string(kNoAnswerMessage);
        case ReplyOutcome::ErrorStatus: return ErrorStatusMessage(reply.status);
        case ReplyOutcome::Ok:
        // Short gets no text here, so the caller must word that failure itself.
        case ReplyOutcome::Short: break;
    }
    return std::nullopt;
}
