// From the transport's thread to the window thread: received messages and completed
// sends-with-reply become pool frames, are posted to the window, and are dispatched there.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/frame_pool.h"
#include "protocol/transport_binding.h"

namespace {

std::atomic<WindowPoster> windowPoster{nullptr};

// Links 2 and 6 carry the message code and transaction inside the data block.
bool IsEmbeddedLink(std::int32_t linkType) { return linkType == 2 || linkType == 6; }

}  // namespace

// Transport thread: touches nothing but the frame pool (locked) and the frame it takes.
void OnTransportReceive(std::int32_t linkType, TransportMessage* message) {
    const ReceiveHook hook = InstalledReceiveHook();
    if (hook == nullptr || message == nullptr || message->dataLength > kMaxDataBlock) return;
    if (message->dataLength != 0 && message->data == nullptr) return;
    DeviceFrame* frame = AllocFrame();
    if (frame == nullptr) return;

    frame->link = static_cast<std::uint8_t>(linkType);
    frame->hold = 0;
    frame->origin = 0;
    std::memcpy(frame->magic, "KVR", 3);
    if (message->dataLength != 0) std::memcpy(DataBlock(frame), message->data, message->dataLength);
    frame->transaction = message->transaction;
    if (message->kind == kKvrNetKindNoReply) {
        frame->destNode = 0;
        frame->frameLength = 0;
    } else {
        frame->frameLength = static_cast<std::uint16_t>(message->dataLength + 9);
    }
    if (IsEmbeddedLink(linkType)) {
        frame->protocol = kDeviceProtocolId;
        frame->code = frame->linkCode;
        frame->transaction = frame->linkTransaction;
        frame->linkCode = 0;
        frame->linkTransaction = 0;
        frame->peerAddress = message->code;  // the 16-bit link address
    } else {
        frame->protocol = message->protocol;
        frame->code = message->code;
        frame->peerAddress = ReversedAddress(message->address);
    }
    if (hook(frame) != 0) ReleaseFrame(frame);
}

// Transport thread: the end of a send-with-reply, exactly once per accepted send.
void OnReplyComplete(std::int32_t linkType, TransportMessage* message) {
    DeviceFrame* replyFrame = FrameOfReplyRecord(message);
    if (replyFrame == nullptr) return;  // not a reply buffer this layer lent out
    if (message->kind == kKvrNetKindReply || message->kind == kKvrNetKindReplyCut) {
        // Never read past the reply buffer, whatever length the transport reports.
        message->dataLength = std::min(message->dataLength, message->dataCapacity);
        message->kind = kKvrNetKindReply;
    }
    if (message->kind == kKvrNetKindReply || message->kind == kKvrNetKindNoReply) {
        message->code |= kCodeClassReply;
        OnTransportReceive(linkType, message);
    }
    ReleaseFrame(replyFrame);
}

void SetWindowPoster(WindowPoster poster) { windowPoster.store(poster); }

int ForwardToWindow(DeviceFrame* frame) {
    if (frame == nullptr) return 2;
    // This station's own message coming back.
    // LocalNodeId is set on the window thread once the link is open, while this may already run.
    const std::uint16_t localNode =
        std::atomic_ref<std::uint16_t>(LocalNodeId).load(std::memory_order_relaxed);
    if (frame->sourceNode == localNode) return 2;
    const WindowPoster poster = windowPoster.load();
    if (poster == nullptr) return 2;
    poster(frame);
    return 0;
}

void ProcessFrame(DeviceFrame* frame) {
    if (frame == nullptr) return;
    const bool valid = std::memcmp(frame->magic, "KVR", 3) == 0 &&
                       frame->protocol == kDeviceProtocolId &&
                       (frame->destNode == LocalNodeId || frame->destNode == 0xFFFF ||
                        frame->destNode == 0);
    // Requests from the Device (class 00) are accepted and left unanswered; classes 01 and 11
    // are neither request nor reply.
    if (valid && (frame->code & kCodeClassMask) == kCodeClassReply) {
        DispatchReply(frame->peerAddress, frame->transaction,
                      frame->frameLength != 0 ? frame : nullptr);
    }
    ReleaseFrame(frame);
}
