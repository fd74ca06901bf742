// One open transport link: a UDP socket bound to 0.0.0.0 and an ephemeral port, and a thread of
// its own that receives datagrams, matches replies to waiting sends and enforces their time-outs.
// The KvrNet* calls (transport/kvrnet.h) map handles onto these.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "transport/kvrnet.h"
#include "transport/transaction_counter.h"
#include "transport/wire.h"

class UdpLink {
public:
    // Sends awaiting a reply at one time, and receive hooks; more are refused with kKvrNetBusy.
    static constexpr int kMaxWaiting = 64;
    static constexpr int kMaxReceivers = 8;

    // Opens the socket and starts the receive thread; nullptr when either fails.
    static std::unique_ptr<UdpLink> Open(std::uint16_t devicePort);
    ~UdpLink();  // Close()
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    std::int32_t RegisterReceiver(std::uint16_t protocol, KvrNetHook hook, std::int32_t linkType);
    void UnregisterReceiver(std::int32_t registration);
    std::int32_t Send(const TransportRequest& request);
    std::int32_t SendWithReply(std::int32_t timeoutMs, const TransportRequest& request,
                               TransportMessage* reply, KvrNetHook onComplete,
                               std::int32_t linkType);
    std::int32_t SendMessage(const TransportMessage& message);

    // Completes every waiting send with kind 5 (unless `completeWaiting` is false: at process
    // exit nobody is left to tell), stops and joins the thread, closes the socket. Idempotent.
    // Called from one of this link's own hooks it does nothing.
    void Close(bool completeWaiting = true);

    bool OnLinkThread() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Waiter {
        bool used = false;
        std::uint32_t transaction = 0;
        std::uint32_t address = 0;  // host order
        std::uint16_t protocol = 0;
        std::uint16_t code = 0;
        Clock::time_point deadline;
        TransportMessage* reply = nullptr;
        KvrNetHook hook = nullptr;
        std::int32_t linkType = 0;
    };
    struct Receiver {
        bool used = false;
        std::uint16_t protocol = 0;
        KvrNetHook hook = nullptr;
        std::int32_t linkType = 0;
    };

    UdpLink(int socket, int wakeEvent, std::uint16_t devicePort, std::uint16_t localPort);

    // Encodes and sends one datagram to `address` (host order). Call with mutex_ held.
    std::int32_t SendLocked(wire::Type type, std::uint16_t protocol, std::uint16_t code,
                            std::uint32_t transaction, const std::uint8_t* data,
                            std::uint16_t dataLength, std::uint32_t address);
    void Wake();

    // The receive thread.
    void Run();
    void ReceiveAll();
    void HandleDatagram(const std::uint8_t* bytes, std::size_t length, std::uint32_t from);
    void ExpireDue(Clock::time_point now, bool all);
    static void Complete(const Waiter& waiter, std::uint32_t kind, const wire::Datagram* datagram);

    const int socket_;
    const int wakeEvent_;  // eventfd: new earlier deadline, or stop
    const std::uint16_t devicePort_;
    const std::uint16_t localPort_;  // the socket's ephemeral port, for the capture tap

    std::mutex mutex_;  // everything below; never held while a hook runs
    bool stopping_ = false;
    bool completeOnStop_ = true;
    TransactionCounter transactions_;
    std::array<Waiter, kMaxWaiting> waiters_{};
    std::array<Receiver, kMaxReceivers> receivers_{};
    Clock::time_point sleepingUntil_ = Clock::time_point::max();

    // Held by the thread while it handles what one wake-up brought (hooks included), so that
    // UnregisterReceiver can wait until a hook it removes is no longer running.
    std::mutex hookMutex_;
    std::mutex closeMutex_;  // serialises Close
    std::thread thread_;
    std::array<std::uint8_t, wire::kMaxDatagram> buffer_{};  // the thread's receive buffer
};
