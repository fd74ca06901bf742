/*
 * Stands in for the network transport under the real protocol layer by filling a TransportBackend
 * table with static functions that all reach the one FakeDeviceLink held in a file-scope pointer.
 * The constructor installs that table before opening the protocol's link, so the receive hook and
 * every later send land in this fake. Each send is decoded into a Request record beside a
 * Completion holding the protocol's reply buffer and hook. A test later answers a record through
 * Complete, which fills that buffer and calls the hook, or pushes an unsolicited message through
 * Receive into the registered receiver.
 */
#include "tests/support/fake_device_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "protocol/transport_binding.h"
#include "transport/little_endian.h"

namespace {

// Read by every backend function; while null, Open and all sends fail, so only one fake can serve
// the protocol at a time.
FakeDeviceLink* active = nullptr;

// Processes the frame immediately, so the protocol's handlers run inside the test's Reply or
// Receive call.
void SynchronousPoster(DeviceFrame* frame) { ProcessFrame(frame); }

// A field that does not fit in the block reads as 0: with length 11, the field at offset 10 needs
// 12 bytes and yields 0.
std::uint16_t GetU16(const std::uint8_t* data, std::uint16_t length, std::size_t offset) {
    if (offset + 2 > length) return 0;
    return le::ReadU16(data + offset);
}

// The data block a request carries: status, flags, linkCode, destNode, target,
// linkTransaction, sourceNode, param, payload.
// Fills request in place (its vectors keep their storage).
void Decode(FakeDeviceLink::Request& request, std::uint16_t code, std::uint32_t address,
            const std::uint8_t* data, std::uint16_t length) {
    // Every field is reset because a recycled record still holds the previous request's values;
    // clear keeps vector capacity, so recycling allocates nothing once warmed up.
    request.transaction = 0;
    request.flags = 0;
    request.wantsReply = false;
    request.answered = false;
    request.payload.clear();
    request.dataBlock.clear();
    request.address = ReversedAddress(address);
    request.code = code;
    if (length > 1) request.flags = data[1];
    request.target = GetU16(data, length, 6);
    request.sourceNode = GetU16(data, length, 10);
    request.param = GetU16(data, length, 12);
    // The payload starts after the 14-byte header, so a block of 14 bytes or fewer records an
    // empty payload.
    if (length > 14) request.payload.assign(data + 14, data + length);
    if (length != 0) request.dataBlock.assign(data, data + length);
}

}  // namespace

// The backend table's functions reach the one active fake.
struct FakeBackendCalls {
    static std::int32_t Open() { return active != nullptr ? 0 : kKvrNetOpenFailed; }

    static std::int32_t RegisterReceiver(std::int32_t handle, std::uint16_t, KvrNetHook hook,
                                         std::int32_t linkType) {
        // A negative handle is refused; the stored hook is what Receive later calls.
        if (active == nullptr || handle < 0) return kKvrNetBadHandle;
        active->receiver_ = hook;
        active->receiverLinkType_ = linkType;
        return 0;
    }

    // Clearing the hook makes later Receive calls drop their messages.
    static void UnregisterReceiver(std::int32_t, std::int32_t) {
        if (active != nullptr) active->receiver_ = nullptr;
    }

    static std::int32_t Send(std::int32_t, std::int32_t, const TransportRequest* request,
                             std::int32_t) {
        // Recorded without a reply buffer or hook, so wantsReply stays false and Complete refuses
        // to answer it.
        return Record(request, nullptr, nullptr, 0);
    }

    static std::int32_t SendWithReply(std::int32_t, std::int32_t, const TransportRequest* request,
                                      TransportMessage* reply, KvrNetHook onComplete,
                                      std::int32_t linkType) {
        // Refused before recording, so no record is left that could never be completed.
        if (reply == nullptr || onComplete == nullptr) return kKvrNetBadArgument;
        return Record(request, reply, onComplete, linkType);
    }

    // Keeps the caller's transaction instead of calling TakeTransaction, so nextTransaction_ does
    // not advance.
    static std::int32_t SendMessage(std::int32_t, const TransportMessage* message) {
        if (active == nullptr || active->sendsFail_) return kKvrNetSendFailed;
        if (message == nullptr) return kKvrNetBadArgument;
        FakeDeviceLink::Request& request = active->NextRecord({});
        Decode(request, message->code, message->address, message->data, message->dataLength);
        request.transaction = message->transaction;
        return 0;
    }

    static void Close(std::int32_t) {}

    static std::int32_t Record(const TransportRequest* request, TransportMessage* reply,
                               KvrNetHook onComplete, std::int32_t linkType) {
        // These checks come before NextRecord, so a refused send leaves no record; the transaction
        // number taken below is the send's result.
        if (active == nullptr || active->sendsFail_) return kKvrNetSendFailed;
        if (request == nullptr) return kKvrNetBadArgument;
        FakeDeviceLink::Request& recorded = active->NextRecord({reply, onComplete, linkType});
        Decode(recorded, request->code, request->address, request->data, request->dataLength);
        recorded.transaction = active->TakeTransaction();
        recorded.wantsReply = reply != nullptr;
        return static_cast<std::int32_t>(recorded.transaction);
    }
};

namespace {

// Aggregate initialisation is positional: entries must follow the field order of TransportBackend.
const TransportBackend fakeBackend = {
    FakeBackendCalls::Open,
    FakeBackendCalls::RegisterReceiver,
    FakeBackendCalls::UnregisterReceiver,
    FakeBackendCalls::Send,
    FakeBackendCalls::SendWithReply,
    FakeBackendCalls::SendMessage,
    FakeBackendCalls::Close,
};

}  // namespace

// The old link is closed through whatever backend was installed before; the fake becomes active
// and installed before OpenDeviceLink, so the open and the receiver registration reach it.
FakeDeviceLink::FakeDeviceLink() {
    CloseDeviceLink();
    active = this;
    SetTransportBackend(&fakeBackend);
    InitRequestTable();
    InitFramePool(ForwardToWindow);
    OpenDeviceLink(1, 0);
}

FakeDeviceLink::~FakeDeviceLink() {
    // Closing while still active lets UnregisterReceiver and Close reach this fake before the
    // backend is removed.
    CloseDeviceLink();
    SetTransportBackend(nullptr);
    active = nullptr;
}

void FakeDeviceLink::UseSynchronousPoster() { SetWindowPoster(SynchronousPoster); }

FakeDeviceLink::Request& FakeDeviceLink::NextRecord(const Completion& completion) {
    // Recycling keeps only element 0: with three records and recycling on, the next send leaves
    // one record at index 0. Growing may reallocate, so the returned reference is only good until
    // the next record.
    if (recycle_ && !requests_.empty()) {
        requests_.resize(1);
        completions_.resize(1);
        completions_[0] = completion;
        return requests_[0];
    }
    requests_.emplace_back();
    completions_.push_back(completion);
    return requests_.back();
}

std::uint32_t FakeDeviceLink::TakeTransaction() {
    // Returns the current number and then advances it, wrapping from 0x7FFFFFFF to 1 and skipping
    // numbers whose low 16 bits are zero: after 0xFFFF, 0x10000 is skipped and 0x10001 comes next.
    const std::uint32_t transaction = nextTransaction_;
    // Like the network transport: numbers stay positive and never end in 16 zero bits.
    do {
        nextTransaction_ = nextTransaction_ >= 0x7FFFFFFF ? 1 : nextTransaction_ + 1;
    } while ((nextTransaction_ & 0xFFFF) == 0);
    return transaction;
}

void FakeDeviceLink::Reply(std::size_t index, std::uint8_t status,
                           const std::vector<std::uint8_t>& payload, std::uint8_t flags,
                           std::uint16_t sourceNode, std::uint16_t destNode) {
    // Checked here as well because the block below reads the request's target, which the reply
    // echoes.
    if (index >= requests_.size()) {
        ADD_FAILURE() << "Reply to request " << index << " of " << requests_.size();
        return;
    }
    const std::vector<std::uint8_t> block =
        DeviceDataBlock(status, flags, destNode, requests_[index].target, sourceNode, payload);
    Complete(index, kKvrNetKindReply, block);
}

void FakeDeviceLink::NoReply(std::size_t index) { Complete(index, kKvrNetKindNoReply, {}); }

void FakeDeviceLink::ReplyAs(std::size_t index, std::uint16_t protocol, std::uint16_t code,
                             const std::vector<std::uint8_t>& dataBlock) {
    Complete(index, kKvrNetKindReply, protocol, code, dataBlock);
}

void FakeDeviceLink::Complete(std::size_t index, std::uint32_t kind,
                              const std::vector<std::uint8_t>& dataBlock) {
    // The reply code is the request code with kCodeClassReply set; an out-of-range index yields 0,
    // and the overload below reports the failure.
    const std::uint16_t code =
        index < requests_.size()
            ? static_cast<std::uint16_t>(requests_[index].code | kCodeClassReply)
            : 0;
    Complete(index, kind, kDeviceProtocolId, code, dataBlock);
}

void FakeDeviceLink::Complete(std::size_t index, std::uint32_t kind, std::uint16_t protocol,
                              std::uint16_t code, const std::vector<std::uint8_t>& dataBlock) {
    // Refuses an index out of range, a request sent without reply, or one already answered.
    if (index >= requests_.size() || !requests_[index].wantsReply || requests_[index].answered) {
        ADD_FAILURE() << "request " << index << " of " << requests_.size()
                      << " is not awaiting an answer";
        return;
    }
    Request& request = requests_[index];
    // Copied so that the final call does not read from completions_, which handlers run by the
    // hook may grow.
    const Completion completion = completions_[index];
    TransportMessage* reply = completion.reply;
    // Length is clamped to 0xFFFF. A block larger than the buffer is copied up to capacity and
    // marked cut, while dataLength keeps the full length: 500 bytes into 470 copies 470 and
    // reports 500.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(dataBlock.size(), 0xFFFF));
    if (kind != kKvrNetKindNoReply) {
        kind = length > reply->dataCapacity ? kKvrNetKindReplyCut : kKvrNetKindReply;
        // An empty block has no data pointer to copy from.
        if (length != 0)
            std::memcpy(reply->data, dataBlock.data(), std::min(length, reply->dataCapacity));
    }
    reply->kind = kind;
    reply->protocol = protocol;
    reply->code = code;
    // Only the low 16 bits travel: transaction 0x10001 arrives as 1.
    reply->transaction = static_cast<std::uint16_t>(request.transaction);
    reply->dataLength = kind == kKvrNetKindNoReply ? 0 : length;
    reply->addressKind = kKvrNetAddressIpv4;
    reply->address = ReversedAddress(request.address);
    // Marked before the hook runs, so a second answer given from inside the hook fails.
    request.answered = true;
    // The hook may run handlers that send again and grow requests_: nothing is touched after it.
    completion.hook(completion.linkType, reply);
}

void FakeDeviceLink::Receive(DeviceAddr from, std::uint16_t code, std::uint16_t transaction,
                             const std::vector<std::uint8_t>& dataBlock, std::int32_t linkType) {
    // With no receiver registered, the message is dropped without a test failure.
    if (receiver_ == nullptr) return;
    // A local copy gives message.data a writable buffer that lives until the receiver returns;
    // capacity equals length, so nothing counts as cut.
    std::vector<std::uint8_t> data = dataBlock;
    TransportMessage message{};
    message.kind = kKvrNetKindReceived;
    message.protocol = kDeviceProtocolId;
    message.code = code;
    message.transaction = transaction;
    message.dataLength = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
    message.dataCapacity = message.dataLength;
    message.data = data.data();
    message.addressKind = kKvrNetAddressIpv4;
    message.address = ReversedAddress(from);
    receiver_(linkType, &message);
}

int FakeDeviceLink::FindLast(std::uint16_t code, int target) const {
    // Scans newest first; a negative target matches any target.
    for (std::size_t i = requests_.size(); i-- > 0;) {
        if (requests_[i].code == code && (target < 0 || requests_[i].target == target)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<std::uint8_t> FakeDeviceLink::DeviceDataBlock(
    std::uint8_t status, std::uint8_t flags, std::uint16_t destNode, std::uint16_t target,
    std::uint16_t sourceNode, const std::vector<std::uint8_t>& payload) {
    // A 14-byte little-endian header followed by the payload, so an empty payload gives exactly 14
    // bytes, which Decode's offsets read back.
    std::vector<std::uint8_t> block;
    block.reserve(14 + payload.size());
    block.push_back(status);
    block.push_back(flags);
    le::AppendU16(block, 0);  // linkCode
    le::AppendU16(block, destNode);
    le::AppendU16(block, target);
    le::AppendU16(block, 0);  // linkTransaction
    le::AppendU16(block, sourceNode);
    le::AppendU16(block, 0);  // param
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}
