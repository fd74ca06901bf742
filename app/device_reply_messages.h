// What every window tells the engineer when a Device request fails: no answer at all (an error),
// or an error status from the Device (a warning). Windows add their own words where wanted.
#pragma once

#include <QString>
#include <optional>

#include "app/user_messages.h"
#include "protocol/device_frame.h"

inline QString NoAnswerText() { return QStringLiteral("Device failed to respond"); }
inline QString ErrorStatusText(unsigned status) {
    return QStringLiteral("Device responded with error status ") + QString::number(status);
}

struct ReplyFailure {
    MessageKind kind;
    QString text;
};

// The failure a reply handler was given, or nothing when the frame is a successful reply.
inline std::optional<ReplyFailure> ReplyFailureOf(const DeviceFrame* frame) {
    if (frame == nullptr) return ReplyFailure{MessageKind::Error, NoAnswerText()};
    if (frame->status != 0) return ReplyFailure{MessageKind::Warning, ErrorStatusText(frame->status)};
    return std::nullopt;
}
