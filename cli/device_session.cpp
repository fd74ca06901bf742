/*
 * Turns the protocol core's callbacks into blocking calls. The transport thread posts frames to a
 * mutex-guarded queue, and ExchangeOnce pumps that queue on the calling thread, with ProcessFrame
 * running the reply handler, until the handler sets a done flag or a deadline passes. The
 * constructor wires the core's hooks and opens the link; the destructor closes it, unhooks the
 * poster and releases frames still queued. ReportFailedAnswer turns an unsuccessful Answer into
 * one stderr line and an exit code.
 */
#include "cli/device_session.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>

#include "cli/exit_codes.h"
#include "protocol/device_protocol.h"
#include "protocol/device_request.h"

namespace {

// Frames from the transport's thread, taken by the waiting main thread.
std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<DeviceFrame*> frameQueue;

void PostToQueue(DeviceFrame* frame) {
    {
        const std::lock_guard lock(queueMutex);
        frameQueue.push_back(frame);
    }
    // Notifying after the lock is released means the woken pump does not block on the mutex at
    // once.
    queueChanged.notify_one();
}

// Dispatches queued frames until `done` is set or the deadline passes.
void PumpUntil(const bool& done, std::chrono::steady_clock::time_point deadline) {
    while (!done) {
        DeviceFrame* frame = nullptr;
        {
            std::unique_lock lock(queueMutex);
            // wait_until returns false only when the deadline passes with the queue still empty;
            // the pump then returns with done still false.
            if (!queueChanged.wait_until(lock, deadline, [] { return !frameQueue.empty(); }))
                return;
            frame = frameQueue.front();
            frameQueue.pop_front();
        }
        // The frame is processed outside the lock, so the transport can post more frames while a
        // reply handler runs.
        ProcessFrame(frame);
    }
}

void DrainQueue() {
    const std::lock_guard lock(queueMutex);
    // Frames left queued are never dispatched, so they are released here.
    for (DeviceFrame* frame : frameQueue) ReleaseFrame(frame);
    frameQueue.clear();
}

struct Waiting {
    bool done = false;
    Answer answer;
};

// Any id with bit 15 set is a console's; the process id keeps two tools apart.
std::uint16_t ToolNodeId() { return static_cast<std::uint16_t>(0x8000u | (getpid() & 0x7FFF)); }

}  // namespace

DeviceSession::DeviceSession(const CommonOptions& options) : options_(options) {
    // The transport reads the port once, when the link opens.
    if (options.port != 0) setenv("KVRNET_DEVICE_PORT", std::to_string(options.port).c_str(), 1);
    SetReplyTimeout(options.timeoutMs);
    InitRequestTable();
    InitFramePool(ForwardToWindow);
    SetWindowPoster(PostToQueue);
    OpenDeviceLink(1, 0);
    opened_ = DeviceLinkHandle() >= 0;
    SetLocalNodeId(ToolNodeId());
}

DeviceSession::~DeviceSession() {
    CloseDeviceLink();
    // The poster is cleared before the drain, so no new frame is queued after the queue is
    // emptied.
    SetWindowPoster(nullptr);
    DrainQueue();
}

Answer DeviceSession::Exchange(DeviceAddr address, const DeviceCommand& command,
                               std::span<const std::uint8_t> payload) {
    Answer answer;
    for (int attempt = 0; attempt <= options_.retries; ++attempt) {
        answer = ExchangeOnce(address, command, payload);
        // Only a request that was sent and got no reply is tried again; with --retries 2 that is
        // at most three attempts. An error status, a short answer or a failed send ends the loop.
        if (!answer.sent || answer.outcome != ReplyOutcome::NoReply) break;
    }
    return answer;
}

Answer DeviceSession::ExchangeOnce(DeviceAddr address, const DeviceCommand& command,
                                   std::span<const std::uint8_t> payload) {
    Waiting waiting;
    // The handler writes into the local Waiting through a pointer; ForgetRequestsOf is given the
    // same &waiting that SendAndAwait got.
    const ReplyCallback handler = [w = &waiting](const DeviceReply& reply) {
        w->done = true;
        w->answer.outcome = reply.outcome;
        w->answer.status = reply.status;
        w->answer.moreFollows = reply.moreFollows;
        if (reply.frame != nullptr) w->answer.sourceNode = reply.frame->sourceNode;
        w->answer.payload.assign(reply.payload.begin(), reply.payload.end());
    };
    if (SendAndAwait(address, command, payload, &waiting, handler) == kNotSent)
        return waiting.answer;
    waiting.answer.sent = true;
    // The transport ends the wait at the time-out; the margin only guards against a lost notice.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs + 500);
    PumpUntil(waiting.done, deadline);
    if (!waiting.done) ForgetRequestsOf(&waiting);
    return waiting.answer;
}

bool DeviceSession::Send(DeviceAddr address, const DeviceCommand& command,
                         std::span<const std::uint8_t> payload) {
    return SendOnly(address, command, payload) != kNotSent;
}

// An Ok answer writes nothing and gives kExitDone.
int ReportFailedAnswer(const Answer& answer, const std::string& what) {
    if (!answer.sent) {
        std::cerr << "zav-cli: could not send the " << what << " request\n";
        return kExitNoReply;
    }
    switch (answer.outcome) {
        case ReplyOutcome::NoReply:
            std::cerr << kNoAnswerMessage << " (" << what << ")\n";
            return kExitNoReply;
        case ReplyOutcome::ErrorStatus:
            std::cerr << ErrorStatusMessage(answer.status) << " (" << what << ")\n";
            return kExitDeviceError;
        case ReplyOutcome::Short:
            std::cerr << "zav-cli: the Device's answer to " << what << " is too short\n";
            return kExitDeviceError;
        case ReplyOutcome::Ok: break;
    }
    return kExitDone;
}
