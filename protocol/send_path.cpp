// Building request frames and handing them to the transport. Window thread.
#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/frame_pool.h"
#include "protocol/transport_binding.h"

namespace {

int replyTimeoutMs = kReplyTimeoutMs;

TransportRequest RequestFrom(DeviceFrame* frame) {
    TransportRequest request{};
    request.protocol = frame->protocol;
    request.code = frame->code;
    request.dataLength =
        static_cast<std::uint16_t>(frame->frameLength >= 9 ? frame->frameLength - 9 : 0);
    request.data = DataBlock(frame);
    request.addressKind = kKvrNetAddressIpv4;
    request.address = ReversedAddress(frame->peerAddress);
    return request;
}

// Sends a frame of the reply class as is: its status byte travels as the record's kind.
int SendAsMessage(DeviceFrame* frame) {
    TransportMessage message{};
    message.kind = frame->status;
    message.protocol = frame->protocol;
    message.code = frame->code;
    message.transaction = frame->transaction;
    message.dataLength =
        static_cast<std::uint16_t>(frame->frameLength >= 9 ? frame->frameLength - 9 : 0);
    message.dataCapacity = static_cast<std::uint16_t>(frame->bufferSize - 25);
    message.data = DataBlock(frame);
    message.addressKind = kKvrNetAddressIpv4;
    message.address = ReversedAddress(frame->peerAddress);
    const std::int32_t result = Transport().sendMessage(DeviceLinkHandle(), &message);
    return result >= 0 ? 0 : result;
}

// Lends the transport a second frame to receive the answer in; OnReplyComplete gives it back.
std::int32_t SendWithReply(DeviceFrame* frame, const TransportRequest& request) {
    DeviceFrame* replyFrame = AllocFrame();
    if (replyFrame == nullptr) return -1;
    // What the completion checks the reply against and dispatches by; the transport writes only
    // the reply buffer, above these fields.
    replyFrame->peerAddress = frame->peerAddress;
    replyFrame->protocol = frame->protocol;
    replyFrame->code = frame->code;
    TransportMessage* reply = ReplyRecordOf(replyFrame);
    *reply = TransportMessage{};
    reply->protocol = frame->protocol;
    reply->code = frame->code;
    reply->dataCapacity = kReplyCapacity;
    reply->data = ReplyBufferOf(replyFrame);
    reply->addressKind = kKvrNetAddressIpv4;
    reply->address = request.address;
    const std::int32_t result = Transport().sendWithReply(
        DeviceLinkHandle(), replyTimeoutMs, &request, reply, OnReplyComplete, kNetworkLink);
    // A refused send never completes, so the reply frame would otherwise be lost for good.
    if (result < 0) ReleaseFrame(replyFrame);
    return result;
}

}  // namespace

void SetReplyTimeout(int milliseconds) { replyTimeoutMs = milliseconds; }

int SendFrame(DeviceFrame* frame) {
    if (frame == nullptr || frame->link != kNetworkLink || frame->hold != 0) return -1;
    // A length beyond the buffer would send bytes of the next frame.
    if (frame->frameLength > kMaxMessageImage) return -1;
    if ((frame->code & kCodeClassMask) == kCodeClassReply) return SendAsMessage(frame);

    const TransportRequest request = RequestFrom(frame);
    const std::int32_t result = frame->flags == kFlagReplyExpected
                                    ? SendWithReply(frame, request)
                                    : Transport().send(DeviceLinkHandle(), 0, &request, 0);
    if (result < 0) return result;
    frame->transaction = static_cast<std::uint16_t>(result);
    return 0;
}

std::uint16_t SendDeviceRequest(std::uint16_t target, std::uint16_t param, std::uint16_t code,
                                std::uint8_t flags, DeviceAddr address, std::uint16_t payloadLength,
                                const void* payload) {
    // More than a frame holds would overrun the buffer: refused, nothing sent.
    if (payloadLength > kMaxPayload || (payloadLength != 0 && payload == nullptr)) return 0;
    DeviceFrame* frame = AllocFrame();
    if (frame == nullptr) return 0;

    frame->peerAddress = address;
    frame->frameLength = static_cast<std::uint16_t>(payloadLength + kMessageHeaderSize);
    frame->link = kNetworkLink;
    frame->hold = 0;
    frame->origin = kOriginRequest;
    std::memcpy(frame->magic, "KVR", 3);
    frame->protocol = kDeviceProtocolId;
    frame->code = code;
    frame->transaction = NextTransaction();
    frame->status = 0;
    frame->flags = flags;
    frame->linkCode = 0;
    frame->destNode = 0xFFFF;
    frame->target = target;
    frame->linkTransaction = 0;
    frame->sourceNode = LocalNodeId;
    frame->param = param;
    if (payloadLength != 0) std::memcpy(frame->payload, payload, payloadLength);

    // The transport has copied what it needs when SendFrame returns.
    const std::uint16_t result = SendFrame(frame) == 0 ? frame->transaction : 0;
    ReleaseFrame(frame);
    return result;
}
