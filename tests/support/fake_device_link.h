// An in-memory transport under the real protocol layer: records every request the console sends
// and lets a test answer it (reply, error status, time-out) through the real completion path
// (OnReplyComplete -> OnTransportReceive -> ForwardToWindow -> the window poster -> ProcessFrame).
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/device_protocol.h"
#include "transport/kvrnet.h"

class FakeDeviceLink {
public:
    struct Request {
        std::uint32_t transaction = 0;  // the transport's number (low 16 bits never 0)
        DeviceAddr address = 0;
        std::uint16_t code = 0;
        std::uint16_t target = 0;
        std::uint8_t flags = 0;
        std::uint16_t sourceNode = 0;
        std::uint16_t param = 0;
        bool wantsReply = false;  // sent with reply (flags 2)
        bool answered = false;    // Reply or NoReply already completed it
        std::vector<std::uint8_t> payload;
        std::vector<std::uint8_t> dataBlock;  // the bytes as sent: header offset 9 onward
    };

    // Closes any link the protocol still holds, installs itself as the transport backend, then
    // InitRequestTable, InitFramePool(ForwardToWindow) and OpenDeviceLink(1, 0). The window
    // poster is left as it is (a main window installs its own); call UseSynchronousPoster for
    // tests without windows. One FakeDeviceLink at a time.
    FakeDeviceLink();
    // Completes nothing; closes the protocol's link and restores the real transport backend.
    ~FakeDeviceLink();
    FakeDeviceLink(const FakeDeviceLink&) = delete;
    FakeDeviceLink& operator=(const FakeDeviceLink&) = delete;

    // Posts frames straight into ProcessFrame on the calling thread.
    static void UseSynchronousPoster();

    // Every request sent since construction (or Clear), oldest first. A refused send is not
    // recorded: nothing went out.
    const std::vector<Request>& Requests() const { return requests_; }
    const Request& Last() const { return requests_.back(); }
    // Forgets the recorded requests; those still awaiting an answer can no longer be answered.
    void Clear() {
        requests_.clear();
        completions_.clear();
    }

    // While set, each new request takes the place of the one recorded before, reusing its
    // storage: recording then allocates nothing once warmed up (for allocation counting).
    void SetRecycleRequests(bool recycle) { recycle_ = recycle; }

    // While set, every send is refused with a negative result (as when the transport is closed).
    void SetSendsFail(bool fail) { sendsFail_ = fail; }
    // Makes the transport hand out this transaction number for the next send.
    void SetNextTransaction(std::uint32_t transaction) { nextTransaction_ = transaction; }

    // Completes the send-with-reply of request `index` with a reply from the Device:
    // data block = status, flags, linkCode 0, destNode, target, linkTransaction 0, sourceNode,
    // param 0, then the payload. Delivery goes through the window poster. A data block longer
    // than the 470-byte reply buffer arrives cut, as over the network. Answering a request that
    // wanted no reply, or answering twice, fails the running test.
    void Reply(std::size_t index, std::uint8_t status, const std::vector<std::uint8_t>& payload,
               std::uint8_t flags = 0, std::uint16_t sourceNode = 0x1234,
               std::uint16_t destNode = 0xFFFF);
    // The same with a data block built beforehand (see DeviceDataBlock); allocates nothing.
    void ReplyWithDataBlock(std::size_t index, const std::vector<std::uint8_t>& dataBlock) {
        Complete(index, kKvrNetKindReply, dataBlock);
    }
    // Completes the send-with-reply of request `index` with kind 5 (no reply in time).
    void NoReply(std::size_t index);
    // Completes the send-with-reply of request `index` with a reply of exactly this protocol,
    // code and data block, as a Device that answers wrongly would (the transport matches a reply
    // by transaction and address only).
    void ReplyAs(std::size_t index, std::uint16_t protocol, std::uint16_t code,
                 const std::vector<std::uint8_t>& dataBlock);
    // Index of the newest request with this code (and target, when given); -1 when none.
    int FindLast(std::uint16_t code, int target = -1) const;

    // Delivers a message that completes no send-with-reply (a late reply, a Device's own
    // request) through the receive hook the protocol registered, as the network transport would.
    void Receive(DeviceAddr from, std::uint16_t code, std::uint16_t transaction,
                 const std::vector<std::uint8_t>& dataBlock, std::int32_t linkType = 1);

    // A data block as a Device builds it: status, flags, linkCode 0, destNode, target,
    // linkTransaction 0, sourceNode, param 0, then the payload.
    static std::vector<std::uint8_t> DeviceDataBlock(std::uint8_t status, std::uint8_t flags,
                                                     std::uint16_t destNode, std::uint16_t target,
                                                     std::uint16_t sourceNode,
                                                     const std::vector<std::uint8_t>& payload);

private:
    struct Completion {
        TransportMessage* reply = nullptr;  // lent by the protocol until completed
        KvrNetHook hook = nullptr;
        std::int32_t linkType = 0;
    };
    friend struct FakeBackendCalls;

    std::uint32_t TakeTransaction();
    // The place of the next recorded request: a new one, or the recycled one.
    Request& NextRecord(const Completion& completion);
    void Complete(std::size_t index, std::uint32_t kind,
                  const std::vector<std::uint8_t>& dataBlock);
    void Complete(std::size_t index, std::uint32_t kind, std::uint16_t protocol, std::uint16_t code,
                  const std::vector<std::uint8_t>& dataBlock);

    std::vector<Request> requests_;
    std::vector<Completion> completions_;  // parallel to requests_
    KvrNetHook receiver_ = nullptr;
    std::int32_t receiverLinkType_ = 1;
    bool sendsFail_ = false;
    bool recycle_ = false;
    std::uint32_t nextTransaction_ = 0x100;
};
