// An in-memory transport under the real protocol layer: records every request the console sends
// and lets a test answer it (reply, error status, time-out) through the real completion path
// (OnReplyComplete -> OnTransportReceive -> ForwardToWindow -> the window poster -> ProcessFrame).
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/device_protocol.h"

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
    };

    // Installs itself as the transport backend, then InitRequestTable, InitFramePool(ForwardToWindow)
    // and OpenDeviceLink(1, 0). The window poster is left as it is (a main window installs its
    // own); call UseSynchronousPoster for tests without windows.
    FakeDeviceLink();
    // Completes nothing; restores the real transport backend.
    ~FakeDeviceLink();
    FakeDeviceLink(const FakeDeviceLink&) = delete;
    FakeDeviceLink& operator=(const FakeDeviceLink&) = delete;

    // Posts frames straight into ProcessFrame on the calling thread.
    static void UseSynchronousPoster();

    // Every request sent since construction (or Clear), oldest first.
    const std::vector<Request>& Requests() const { return requests_; }
    const Request& Last() const { return requests_.back(); }
    void Clear() { requests_.clear(); }

    // While set, every send is refused with a negative result (as when the transport is closed).
    void SetSendsFail(bool fail) { sendsFail_ = fail; }
    // Makes the transport hand out this transaction number for the next send.
    void SetNextTransaction(std::uint32_t transaction) { nextTransaction_ = transaction; }

    // Completes the send-with-reply of request `index` with a reply from the Device:
    // data block = status, flags, linkCode 0, destNode, target, linkTransaction 0, sourceNode,
    // param 0, then the payload. Delivery goes through the window poster.
    void Reply(std::size_t index, std::uint8_t status, const std::vector<std::uint8_t>& payload,
               std::uint8_t flags = 0, std::uint16_t sourceNode = 0x1234,
               std::uint16_t destNode = 0xFFFF);
    // Completes the send-with-reply of request `index` with kind 5 (no reply in time).
    void NoReply(std::size_t index);
    // Index of the newest request with this code (and target, when given); -1 when none.
    int FindLast(std::uint16_t code, int target = -1) const;

private:
    std::vector<Request> requests_;
    bool sendsFail_ = false;
    std::uint32_t nextTransaction_ = 0x100;
};
