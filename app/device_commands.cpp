// Device-level commands of the main window: "Set Time" from the PC's clock, confirmed by
// reading the Device's clock back, and "Make Changes Permanent".
#include <QDateTime>
#include <QPushButton>
#include <chrono>
#include <optional>

#include "app/Zavtestviewerform.h"
#include "app/device_reply_messages.h"
#include "app/ping_report.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "core/ping/ping_text.h"
#include "core/results/clock_check.h"
#include "core/results/device_time.h"
#include "protocol/device_request.h"
#include "app/window_helpers.h"

namespace {

// Splits the current local wall-clock time into calendar fields; it is used only when LocalClock
// is unset.
TfrmMain::LocalDateTime PcClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

QString NotConfirmedText(const QString& why) {
    return QStringLiteral("Device Date/Time not confirmed: ") + why;
}

// Monotonic milliseconds: unlike the wall clock, this does not jump when the clock is set, so the
// difference of two readings gives the elapsed time.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the read-back says about the time sent: nothing when the Device took it, else why not.
std::optional<QString> ClockProblem(const DeviceReply& reply, std::int64_t sentSeconds,
                                    std::int64_t sentAtMs) {
    if (reply.outcome == ReplyOutcome::NoReply)
        return QStringLiteral("the Device did not answer when its clock was read back.");
    if (reply.outcome == ReplyOutcome::ErrorStatus)
        return ErrorStatusText(reply.status) + QStringLiteral(" when its clock was read back.");
    const PingFacts facts = ReadPingReply(reply.frame->sourceNode, reply.payload.data(),
                                          static_cast<int>(reply.payload.size()));
    if (!facts.dateTime) return QStringLiteral("the Device did not report its clock.");
    // The read-back arrives after the time was sent, so the expected Device time is the sent time
    // plus the whole seconds elapsed. If the reply comes 2500 ms later, since is 2 because integer
    // division truncates.
    const std::int64_t since = (SteadyMs() - sentAtMs) / 1000;
    const std::optional<ClockReading> clock =
        ParseDeviceClockNear(*facts.dateTime, sentSeconds + since);
    if (!clock)
        return QStringLiteral(
                   "the Device reported its clock as \"%1\", which is not a date and time.")
            .arg(QString::fromStdString(*facts.dateTime));
    // A positive deviation means the Device is ahead. With an expected time of 12:00:02 and a
    // reading of 12:00:05, the deviation is 3, and ClockConfirmed alone decides whether that is
    // accepted.
    const std::int64_t deviation = ClockSeconds(*clock) - (sentSeconds + since);
    if (ClockConfirmed(deviation)) return std::nullopt;
    // The magnitude is printed and the sign becomes the word, so a deviation of -4 reads "4 s
    // behind the time sent".
    return QStringLiteral("the Device's clock reads %1, %2 s %3 the time sent.")
        .arg(QString::fromStdString(*facts.dateTime))
        .arg(deviation < 0 ? -deviation : deviation)
        .arg(deviation < 0 ? QStringLiteral("behind") : QStringLiteral("ahead of"));
}

}  // namespace

void TfrmMain::btnSetTimeClick() {
    // LocalClock, when set, replaces the PC clock as the source of the time sent.
    const LocalDateTime now = LocalClock ? LocalClock() : PcClock();
    const DosDateTime sent =
        EncodeDosDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second);
    const auto payload = BuildSetTimePayload(sent);
    // The command itself has no reply: only a request that went out can be checked.
    if (SendOnly(DeviceAddress, kSetDateTime, payload) == kNotSent) {
        ShowMessageAt(this, MessageKind::Warning,
                      QStringLiteral("Device Date/Time not set: the request could not be sent"),
                      kButtonOk, 100, 50);
        return;
    }
    // Confirmed by reading the clock back with a ping, against the time as sent (seconds halved).
    const DosDate date = DecodeDosDate(sent.date);
    const DosTime time = DecodeDosTime(sent.time);
    // Built from the decoded fields rather than from now, so precision lost in the encoding is not
    // counted as Device deviation.
    const std::int64_t sentSeconds =
        ClockSeconds({date.year, date.month, date.day, time.hour, time.minute, time.second});
    // Taken after SendOnly returned, so the elapsed time is counted from when the set request went
    // out.
    const std::int64_t sentAtMs = SteadyMs();
    // The callback runs later from the reply path, after this method has returned, so it captures
    // values and not references to locals.
    const ReplyCallback check = [this, sentSeconds, sentAtMs](const DeviceReply& reply) {
        const std::optional<QString> problem = ClockProblem(reply, sentSeconds, sentAtMs);
        if (problem)
            ShowMessageAt(this, MessageKind::Warning, NotConfirmedText(*problem), kButtonOk, 100,
                          50);
        else
            ShowMessageAt(this, MessageKind::Information, QStringLiteral("Device Date/Time Set"),
                          kButtonOk, 100, 50);
        // Re-enabled in every outcome, including no reply, because ClockProblem turns each outcome
        // into a message.
        btnSetTime->setEnabled(true);
    };
    const auto ping = PingRequestPayload();
    // If the read-back cannot be sent, the time itself has already gone out; only its confirmation
    // is missing, and no callback will come to re-enable the button.
    if (SendAndAwait(DeviceAddress, kPing, ping, this, check) == kNotSent) {
        ShowMessageAt(this, MessageKind::Warning,
                      NotConfirmedText(QStringLiteral("the read-back could not be sent.")),
                      kButtonOk, 100, 50);
        return;
    }
    // Disabled only after both sends succeeded, so an early return leaves "Set Time" usable.
    btnSetTime->setEnabled(false);
}

// Any answer other than Yes ends here without sending anything.
void TfrmMain::mmMakeChangesPermanentClick() {
    if (ShowMessageAt(this, MessageKind::Confirmation,
                      QStringLiteral("Make Changes to Frame Permanent?"), kButtonYes | kButtonNo,
                      124, 60) != kButtonYes)
        return;
    if (SendAndAwait(DeviceAddress, kMakePermanent, kMakePermanentPayload, this,
                     Member<&TfrmMain::MakePermanentReply>(this)) == kNotSent)
        ShowMessageAt(this, MessageKind::Warning,
                      NotSentText(QStringLiteral("Make Changes Permanent")), kButtonOk, 100, 50);
}

// No reply is reported as an error, an error status as a warning, and any other outcome as
// completed.
void TfrmMain::MakePermanentReply(const DeviceReply& reply) {
    if (reply.outcome == ReplyOutcome::NoReply)
        ShowMessageAt(this, MessageKind::Error, NoAnswerText(), kButtonOk, 110, 50);
    else if (reply.outcome == ReplyOutcome::ErrorStatus)
        ShowMessageAt(this, MessageKind::Warning, ErrorStatusText(reply.status), kButtonOk, 115,
                      50);
    else
        ShowMessageAt(this, MessageKind::Information,
                      QStringLiteral("Make Permanent Completed OK!"), kButtonOk, 100, 50);
}
