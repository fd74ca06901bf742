/*
 * Runs one UDP link to Devices. It uses a socket bound to a port the system picks, an eventfd that
 * wakes the receive thread, and a thread running Run. Sends encode a wire datagram under mutex_,
 * record it for capture and send it to devicePort_ at the given address; a send with reply first
 * parks a Waiter with its deadline. Run polls until the nearest deadline, gives each received
 * datagram to a matching Waiter or to a Receiver for its protocol, and expires overdue Waiters
 * with kind 5. Hooks run only on that thread, with hookMutex_ held and mutex_ released.
 */
#include "transport/udp_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "transport/capture.h"

namespace {

// A request is valid only for IPv4, with at most wire::kMaxData bytes, and a data pointer unless
// the length is 0.
bool ValidRequest(const TransportRequest& request) {
    return request.addressKind == kKvrNetAddressIpv4 && request.dataLength <= wire::kMaxData &&
           (request.dataLength == 0 || request.data != nullptr);
}

// Turns a deadline into a poll time-out: -1 when there is no deadline, 0 once it has passed, else
// whole milliseconds capped at one minute.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    if (deadline == std::chrono::steady_clock::time_point::max()) return -1;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero()) return 0;
    // Rounded up: waking a little early would only go round the loop again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // E.g. 1.2 ms left gives 2; anything over 60 s waits 60 s and then recomputes.
    return static_cast<int>(std::min<decltype(ms)>(ms, 60'000));
}

}  // namespace

std::unique_ptr<UdpLink> UdpLink::Open(std::uint16_t devicePort) {
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return nullptr;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Any address with port 0, so the system picks the local port, which is read back for
    // captures.
    local.sin_port = 0;
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(sock);
        return nullptr;
    }
    socklen_t localLength = sizeof local;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localLength);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(sock);
        return nullptr;
    }
    std::unique_ptr<UdpLink> link(new UdpLink(sock, wake, devicePort, ntohs(local.sin_port)));
    try {
        // The thread starts only once the object is fully built, because Run uses all of its
        // members.
        link->thread_ = std::thread(&UdpLink::Run, link.get());
    } catch (const std::system_error&) {
        return nullptr;  // the destructor closes both descriptors
    }
    return link;
}

UdpLink::UdpLink(int socket, int wakeEvent, std::uint16_t devicePort, std::uint16_t localPort)
    : socket_(socket), wakeEvent_(wakeEvent), devicePort_(devicePort), localPort_(localPort) {}

UdpLink::~UdpLink() {
    Close();
    ::close(socket_);
    ::close(wakeEvent_);
}

void UdpLink::Close(bool completeWaiting) {
    if (OnLinkThread()) return;  // a hook cannot wait for its own thread to end
    // Concurrent closers queue here; a later one finds the thread already joined and returns.
    std::lock_guard closing(closeMutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Decides whether Run, on leaving its loop, completes the remaining waiters with kind 5.
        completeOnStop_ = completeWaiting;
    }
    // Pokes the poll so that the stop is seen without waiting for a deadline.
    Wake();
    if (thread_.joinable()) thread_.join();
}

std::int32_t UdpLink::RegisterReceiver(std::uint16_t protocol, KvrNetHook hook,
                                       std::int32_t linkType) {
    if (hook == nullptr) return kKvrNetBadArgument;
    std::lock_guard lock(mutex_);
    if (stopping_) return kKvrNetBadHandle;
    for (int i = 0; i < kMaxReceivers; ++i) {
        if (!receivers_[i].used) {
            // The first free slot wins; registrations are slot indexes from 0 to kMaxReceivers-1.
            receivers_[i] = {true, protocol, hook, linkType};
            return i;
        }
    }
    return kKvrNetBusy;
}

void UdpLink::UnregisterReceiver(std::int32_t registration) {
    if (registration < 0 || registration >= kMaxReceivers) return;
    {
        std::lock_guard lock(mutex_);
        // Clearing under mutex_ keeps HandleDatagram from picking this receiver from now on; a
        // slot that is already free stays free.
        receivers_[registration] = Receiver{};
    }
    // Wait out a call of the removed hook that may be running right now.
    if (!OnLinkThread()) {
        // Taken and released at once, because Run holds it for a whole round of dispatch; on the
        // link thread this is skipped, since Run already holds this non-recursive mutex.
        std::lock_guard wait(hookMutex_);
    }
}

bool UdpLink::OnLinkThread() const { return std::this_thread::get_id() == thread_.get_id(); }

std::int32_t UdpLink::Send(const TransportRequest& request) {
    if (!ValidRequest(request)) return kKvrNetBadArgument;
    std::lock_guard lock(mutex_);
    if (stopping_) return kKvrNetBadHandle;
    // The transaction number is used up even if the send then fails.
    const std::uint32_t transaction = transactions_.Next();
    const std::int32_t sent =
        SendLocked(wire::Type::Message, request.protocol, request.code, transaction, request.data,
                   request.dataLength, request.address);
    // Success returns the full 32-bit number, which TransactionCounter keeps positive.
    return sent < 0 ? sent : static_cast<std::int32_t>(transaction);
}

std::int32_t UdpLink::SendWithReply(std::int32_t timeoutMs, const TransportRequest& request,
                                    TransportMessage* reply, KvrNetHook onComplete,
                                    std::int32_t linkType) {
    // A zero capacity may come with a null data pointer; a negative time-out is rejected.
    if (!ValidRequest(request) || reply == nullptr || onComplete == nullptr || timeoutMs < 0 ||
        (reply->dataCapacity != 0 && reply->data == nullptr)) {
        return kKvrNetBadArgument;
    }
    bool wake = false;
    std::int32_t result = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return kKvrNetBadHandle;
        const auto free =
            std::find_if(waiters_.begin(), waiters_.end(), [](const Waiter& w) { return !w.used; });
        if (free == waiters_.end()) return kKvrNetBusy;
        const std::uint32_t transaction = transactions_.Next();
        // Waiting before sending: a fast reply must find its waiter.
        Waiter& waiter = *free;
        waiter = {true,
                  transaction,
                  request.address,
                  request.protocol,
                  request.code,
                  Clock::now() + std::chrono::milliseconds(timeoutMs),
                  reply,
                  onComplete,
                  linkType};
        const std::int32_t sent =
            SendLocked(wire::Type::Request, request.protocol, request.code, transaction,
                       request.data, request.dataLength, request.address);
        if (sent < 0) {
            waiter = Waiter{};  // never completed: the caller learns of the failure here
            return sent;
        }
        // Run sleeps until sleepingUntil_, so a waiter due earlier needs a wake-up to shorten that
        // sleep, e.g. a 50 ms time-out while Run waits on one of 5 s.
        wake = waiter.deadline < sleepingUntil_;
        result = static_cast<std::int32_t>(transaction);
    }
    // Woken only after mutex_ is released, so Run can take it at once.
    if (wake) Wake();
    return result;
}

std::int32_t UdpLink::SendMessage(const TransportMessage& message) {
    if (message.addressKind != kKvrNetAddressIpv4 || message.dataLength > wire::kMaxData ||
        (message.dataLength != 0 && message.data == nullptr)) {
        return kKvrNetBadArgument;
    }
    const wire::Type type =
        (message.code & wire::kReplyBit) != 0 ? wire::Type::Reply : wire::Type::Message;
    std::lock_guard lock(mutex_);
    if (stopping_) return kKvrNetBadHandle;
    const std::int32_t sent = SendLocked(type, message.protocol, message.code, message.transaction,
                                         message.data, message.dataLength, message.address);
    // Unlike Send, success returns 0 rather than the transaction number.
    return sent < 0 ? sent : 0;
}

// Callers hold mutex_, which keeps sends from different threads, and their capture records, in one
// order.
std::int32_t UdpLink::SendLocked(wire::Type type, std::uint16_t protocol, std::uint16_t code,
                                 std::uint32_t transaction, const std::uint8_t* data,
                                 std::uint16_t dataLength, std::uint32_t address) {
    std::array<std::uint8_t, wire::kMaxDatagram> datagram;
    wire::Datagram out;
    out.type = type;
    out.protocol = protocol;
    out.code = code;
    out.transaction = transaction;
    out.data = {data, dataLength};
    const std::size_t size = wire::Encode(out, datagram);
    // An encoding of size 0 is reported as a bad argument.
    if (size == 0) return kKvrNetBadArgument;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(devicePort_);
    // Tapped before sending, so that a fast reply cannot be recorded ahead of its request.
    const CapturedDatagram captured{
        CaptureDirection::Sent, {datagram.data(), size}, size, address, devicePort_, localPort_};
    CaptureDatagram(captured);
    ssize_t sent;
    do {
        sent = ::sendto(socket_, datagram.data(), size, 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    // A partial send counts as a failure, and the datagram is recorded a second time, marked as
    // failed.
    if (sent == static_cast<ssize_t>(size)) return 0;
    CapturedDatagram failed = captured;
    failed.sendFailed = true;
    CaptureDatagram(failed);
    return kKvrNetSendFailed;
}

void UdpLink::Wake() {
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes it readable until Run drains it; the result is
    // ignored.
    [[maybe_unused]] const ssize_t written = ::write(wakeEvent_, &one, sizeof one);
}

void UdpLink::Run() {
    for (;;) {
        Clock::time_point nearest = Clock::time_point::max();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            for (const Waiter& waiter : waiters_) {
                if (waiter.used) nearest = std::min(nearest, waiter.deadline);
            }
            // Published so that SendWithReply can tell whether its deadline falls before this
            // sleep ends.
            sleepingUntil_ = nearest;
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeEvent_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, MillisecondsUntil(nearest));
        // A poll failure other than an interruption starts the round again, re-checking stopping_
        // and the deadlines.
        if (ready < 0 && errno != EINTR) continue;

        // Held for the whole round of dispatch and expiry, so that UnregisterReceiver can wait out
        // a running hook by taking it.
        std::lock_guard hooks(hookMutex_);
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count;
            // Reading resets the eventfd counter to 0, so the next poll can sleep again.
            [[maybe_unused]] const ssize_t got = ::read(wakeEvent_, &count, sizeof count);
        }
        // Replies already received win over a deadline that passed meanwhile.
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) ReceiveAll();
        ExpireDue(Clock::now(), false);
    }
    bool complete;
    {
        std::lock_guard lock(mutex_);
        // Read under mutex_ because Close writes it there before waking the thread.
        complete = completeOnStop_;
    }
    std::lock_guard hooks(hookMutex_);
    if (complete) {
        // The max time point with all set completes every remaining waiter with kind 5.
        ExpireDue(Clock::time_point::max(), true);
    }
}

void UdpLink::ReceiveAll() {
    // Reads until the socket is drained; each datagram is captured before it is checked.
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC reports a datagram's full length, so an overlong one cannot pass as a
        // shorter valid one.
        const ssize_t length =
            ::recvfrom(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR) continue;
            return;  // drained (EAGAIN), or an error that the next poll reports again
        }
        if (from.sin_family != AF_INET) continue;
        const std::size_t full = static_cast<std::size_t>(length);
        // Captured with at most the buffer's bytes but with the full length, so oversized
        // datagrams still show in captures.
        CaptureDatagram({CaptureDirection::Received,
                         {buffer_.data(), std::min(full, buffer_.size())},
                         full,
                         ntohl(from.sin_addr.s_addr),
                         ntohs(from.sin_port),
                         localPort_});
        // A datagram larger than buffer_ was cut by recvfrom and is dropped.
        if (full > buffer_.size()) continue;
        HandleDatagram(buffer_.data(), static_cast<std::size_t>(length),
                       ntohl(from.sin_addr.s_addr));
    }
}

void UdpLink::HandleDatagram(const std::uint8_t* bytes, std::size_t length, std::uint32_t from) {
    wire::Datagram datagram;
    if (!wire::Decode({bytes, length}, datagram)) return;

    Waiter matched;
    Receiver receiver;
    {
        std::lock_guard lock(mutex_);
        // Only a Reply datagram can complete a waiter, and only one from the address the request
        // went to, with the same 32-bit transaction.
        if (datagram.type == wire::Type::Reply) {
            for (Waiter& waiter : waiters_) {
                if (waiter.used && waiter.transaction == datagram.transaction &&
                    waiter.address == from) {
                    matched = waiter;
                    // The slot is freed under mutex_ before completion, so a later expiry cannot
                    // complete it a second time.
                    waiter = Waiter{};
                    break;
                }
            }
        }
        // A reply that matches no waiter, e.g. one arriving after its time-out, falls through to
        // the receivers like any other datagram.
        if (!matched.used) {
            for (const Receiver& r : receivers_) {
                // The lowest-index receiver for this protocol gets the datagram; any later slot
                // for the same protocol is not called.
                if (r.used && r.protocol == datagram.protocol) {
                    receiver = r;
                    break;
                }
            }
        }
    }
    if (matched.used) {
        // Cut when the reply carries more bytes than the caller's buffer holds, e.g. 40 bytes into
        // a capacity of 32.
        const bool cut = datagram.data.size() > matched.reply->dataCapacity;
        Complete(matched, cut ? kKvrNetKindReplyCut : kKvrNetKindReply, &datagram);
        return;
    }
    if (!receiver.used) return;  // nobody listens for this protocol

    TransportMessage message{};
    message.kind = kKvrNetKindReceived;
    message.protocol = datagram.protocol;
    message.code = datagram.code;
    // Only the low 16 bits of the transaction reach the hook.
    message.transaction = static_cast<std::uint16_t>(datagram.transaction);
    message.dataLength = static_cast<std::uint16_t>(datagram.data.size());
    message.dataCapacity = message.dataLength;
    // Points into buffer_, which the next recvfrom overwrites, so it is valid only during the hook
    // call.
    message.data = const_cast<std::uint8_t*>(datagram.data.data());
    message.addressKind = kKvrNetAddressIpv4;
    message.address = from;
    receiver.hook(receiver.linkType, &message);
}

void UdpLink::ExpireDue(Clock::time_point now, bool all) {
    // Due waiters are copied out and freed under mutex_, then completed without it, so their hooks
    // can call Send or SendWithReply on this link.
    std::array<Waiter, kMaxWaiting> due;
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        for (Waiter& waiter : waiters_) {
            if (waiter.used && (all || waiter.deadline <= now)) {
                due[count++] = waiter;
                waiter = Waiter{};
            }
        }
    }
    for (int i = 0; i < count; ++i) Complete(due[i], kKvrNetKindNoReply, nullptr);
}

// Fills the waiter's reply record and calls its hook: kind 3/4 with the datagram, or kind 5
// with the request's own protocol, code and transaction and no data.
void UdpLink::Complete(const Waiter& waiter, std::uint32_t kind, const wire::Datagram* datagram) {
    TransportMessage& reply = *waiter.reply;
    reply.kind = kind;
    reply.transaction = static_cast<std::uint16_t>(waiter.transaction);
    reply.addressKind = kKvrNetAddressIpv4;
    // The request's address, which for a reply is also the sender's, since matching required it.
    reply.address = waiter.address;
    if (datagram != nullptr) {
        reply.protocol = datagram->protocol;
        reply.code = datagram->code;
        // Set to the reply's full size even when fewer bytes are copied, so the caller can see how
        // much was cut.
        reply.dataLength = static_cast<std::uint16_t>(datagram->data.size());
        const std::size_t copied = std::min<std::size_t>(datagram->data.size(), reply.dataCapacity);
        if (copied != 0) std::memcpy(reply.data, datagram->data.data(), copied);
    } else {
        reply.protocol = waiter.protocol;
        reply.code = waiter.code;
        reply.dataLength = 0;
    }
    // Complete does not touch the reply record after this call.
    waiter.hook(waiter.linkType, &reply);
}
