// From the transport's thread to the window thread: received messages and completed
// sends-with-reply become pool frames, are posted to the window, and are dispatched there.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/frame_pool.h"
#include "protocol/transport_binding.h"
#include "transport/little_endian.h"

namespace {

std::atomic<WindowPoster> windowPoster{nullptr};

// status, flags, linkCode, destNode, target, linkTransaction, sourceNode, param.
constexpr std::uint16_t kDataBlockHeaderSize = kMessageHeaderSize - 9;
constexpr std::size_t kDestNodeAt = 4;
constexpr std::size_t kSourceNodeAt = 10;

// Links 2 and 6 carry the message code and transaction inside the data block.
bool IsEmbeddedLink(std::int32_t linkType) { return linkType == 2 || linkType == 6; }

// LocalNodeId is set on the window thread once the link is open, while this may already run.
std::uint16_t CurrentLocalNode() {
    return std::atomic_ref<std::uint16_t>(LocalNodeId).load(std::memory_order_relaxed);
}

bool AddressedToUs(std::uint16_t destNode, std::uint16_t localNode) {
    return destNode == localNode || destNode == 0xFFFF || destNode == 0;
}

// Whether a reply the transport matched to our request (by transaction and address) can be its
// answer. A Device repeats the request's code with the reply bit set; a reply naming another
// command answers something else, so it counts as no reply. The reply bit itself is not insisted
// on: the datagram's type already says it is a reply.
bool AnswersRequest(const TransportMessage& reply, const std::uint8_t* block, std::uint16_t length,
                    std::uint16_t requestProtocol, std::uint16_t requestCode) {
    if (reply.protocol != requestProtocol) return false;
    if ((reply.code | kCodeClassReply) != (requestCode | kCodeClassReply)) return false;
    // Shorter than its header, the block has no destination or source to check.
    if (length < kDataBlockHeaderSize) return false;
    const std::uint16_t localNode = CurrentLocalNode();
    return AddressedToUs(le::ReadU16(block + kDestNodeAt), localNode) &&
           le::ReadU16(block + kSourceNodeAt) != localNode;
}

}  // namespace

// Transport thread: touches nothing but the frame pool (locked) and the frame it takes.
void OnTransportReceive(std::int32_t linkType, TransportMessage* message) {
    const ReceiveHook hook = InstalledReceiveHook();
    if (hook == nullptr || message == nullptr || message->dataLength > kMaxDataBlock) return;
    if (message->dataLength != 0 && message->data == nullptr) return;
    DeviceFrame* frame = AllocUnsolicitedFrame();
    if (frame == nullptr) return;

    frame->link = static_cast<std::uint8_t>(linkType);
    frame->hold = 0;
    frame->origin = kOriginReceived;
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

// Transport thread: the end of a send-with-reply, exactly once per accepted send. The frame lent
// as reply buffer becomes the completion frame, so this never needs a free frame. Whatever the
// reply holds, the request ends here: with the reply, or as "no reply" (frame length 0) when the
// reply cannot be its answer, so that its handler runs and its table entry comes free.
void OnReplyComplete(std::int32_t linkType, TransportMessage* message) {
    DeviceFrame* frame = FrameOfReplyRecord(message);
    if (frame == nullptr) return;  // not a reply buffer this layer lent out
    // Kept in the lent frame's header by the send.
    const DeviceAddr address = frame->peerAddress;
    const std::uint16_t requestProtocol = frame->protocol;
    const std::uint16_t requestCode = frame->code;

    const bool replied = message->kind == kKvrNetKindReply || message->kind == kKvrNetKindReplyCut;
    // Never read past the reply buffer, whatever length the transport reports.
    const auto length =
        static_cast<std::uint16_t>(replied ? std::min(message->dataLength, kReplyCapacity) : 0);
    const std::uint8_t* block = ReplyBufferOf(frame);
    const bool answered =
        replied && AnswersRequest(*message, block, length, requestProtocol, requestCode);

    if (answered) std::memmove(DataBlock(frame), block, length);
    frame->peerAddress = address;
    frame->frameLength = answered ? static_cast<std::uint16_t>(length + 9) : 0;
    frame->link = static_cast<std::uint8_t>(linkType);
    frame->hold = 0;
    frame->origin = kOriginCompletion;
    std::memcpy(frame->magic, "KVR", 3);
    frame->protocol = requestProtocol;
    frame->code = static_cast<std::uint16_t>(requestCode | kCodeClassReply);
    frame->transaction = message->transaction;
    if (!answered) {
        frame->status = 0;
        frame->destNode = 0;
        frame->sourceNode = 0;
    }
    const ReceiveHook hook = InstalledReceiveHook();
    if (hook == nullptr || hook(frame) != 0) ReleaseFrame(frame);
}

void SetWindowPoster(WindowPoster poster) { windowPoster.store(poster); }

int ForwardToWindow(DeviceFrame* frame) {
    if (frame == nullptr) return 2;
    // This station's own message coming back. A completion was checked when it was made.
    if (frame->origin != kOriginCompletion && frame->sourceNode == CurrentLocalNode()) return 2;
    const WindowPoster poster = windowPoster.load();
    if (poster == nullptr) return 2;
    poster(frame);
    return 0;
}

void ProcessFrame(DeviceFrame* frame) {
    if (frame == nullptr) return;
    // A completion always ends its request, with the reply or without.
    if (frame->origin == kOriginCompletion) {
        DispatchReply(frame->peerAddress, frame->transaction,
                      frame->frameLength != 0 ? frame : nullptr);
        ReleaseFrame(frame);
        return;
    }
    const bool valid = std::memcmp(frame->magic, "KVR", 3) == 0 &&
                       frame->protocol == kDeviceProtocolId &&
                       AddressedToUs(frame->destNode, LocalNodeId);
    // Requests from the Device (class 00) are accepted and left unanswered; classes 01 and 11
    // are neither request nor reply.
    if (valid && (frame->code & kCodeClassMask) == kCodeClassReply) {
        DispatchReply(frame->peerAddress, frame->transaction,
                      frame->frameLength != 0 ? frame : nullptr);
    }
    ReleaseFrame(frame);
}
