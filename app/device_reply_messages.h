// What every window tells the engineer when a Device request fails: no answer at all (an error),
// or an error status from the Device (a warning). The texts are the protocol layer's; windows
// add their own words where wanted.
#pragma once

#include <QString>
#include <optional>

#include "app/user_messages.h"
#include "protocol/device_reply.h"

inline QString NoAnswerText() {
    return QString::fromLatin1(kNoAnswerMessage.data(),
                               static_cast<qsizetype>(kNoAnswerMessage.size()));
}
inline QString ErrorStatusText(unsigned status) {
    return QString::fromStdString(ErrorStatusMessage(status));
}

// A user-started request that never went on the wire (request table full, no frame, transport
// refused): without a word the click would look like a slow Device.
inline QString NotSentText(const QString& operation) {
    return operation + QStringLiteral(" not sent: the request could not be sent");
}

struct ReplyFailure {
    MessageKind kind;
    QString text;
};

// The failure a reply handler was given (no answer or an error status), or nothing.
inline std::optional<ReplyFailure> ReplyFailureOf(const DeviceReply& reply) {
    const std::optional<std::string> text = ReplyFailureMessage(reply);
    if (!text) return std::nullopt;
    return ReplyFailure{
        reply.outcome == ReplyOutcome::NoReply ? MessageKind::Error : MessageKind::Warning,
        QString::fromStdString(*text)};
}
