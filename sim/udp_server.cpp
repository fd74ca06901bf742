#include "sim/udp_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "transport/wire.h"

namespace sim {
namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Late replies held at once; beyond this a flood of requests loses replies rather than memory.
constexpr std::size_t kMaxDelayedReplies = 4096;
// Datagrams taken from one socket per wake-up: enough to empty a console's window of outstanding
// requests in one call, few enough that one busy Device does not starve the others.
constexpr unsigned kBatch = 32;
// Anything longer is not a well-formed datagram; recvmmsg marks it truncated and it is dropped.
constexpr std::size_t kReceiveSlot = wire::kMaxDatagram + 1;
constexpr std::uint64_t kStopTag = ~0ULL;
constexpr unsigned kBatchesPerWake = 8;
// Longest wait of a lone Device's blocking receive before it looks at the stop descriptor.
constexpr int kBlockingWaitMs = 200;
constexpr unsigned kBatchesBetweenStopLooks = 256;

struct DelayedReply {
    std::int64_t dueMs;
    int socket;
    sockaddr_in peer;
    std::vector<std::uint8_t> bytes;
};

// The buffers of one batch, made once per Run: the serve path itself allocates nothing.
struct Batch {
    std::array<std::array<std::uint8_t, kReceiveSlot>, kBatch> in;
    std::array<sockaddr_in, kBatch> peers;
    std::array<iovec, kBatch> inVectors;
    std::array<mmsghdr, kBatch> inHeaders;
    std::array<ServeOutcome, kBatch> outcomes;
    std::array<iovec, kBatch> outVectors;
    std::array<mmsghdr, kBatch> outHeaders;

    void PrepareReceive() {
        for (unsigned i = 0; i < kBatch; ++i) {
            inVectors[i] = {in[i].data(), in[i].size()};
            inHeaders[i] = {};
            inHeaders[i].msg_hdr.msg_name = &peers[i];
            inHeaders[i].msg_hdr.msg_namelen = sizeof peers[i];
            inHeaders[i].msg_hdr.msg_iov = &inVectors[i];
            inHeaders[i].msg_hdr.msg_iovlen = 1;
        }
    }
    // After a receive of `count` datagrams only their headers were written by the kernel: the
    // peer address length and the flags; the rest stays as prepared.
    void Rearm(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            inHeaders[i].msg_hdr.msg_namelen = sizeof peers[i];
            inHeaders[i].msg_hdr.msg_flags = 0;
            inHeaders[i].msg_len = 0;
        }
    }
};

void SendAll(int socket, mmsghdr* headers, unsigned count) {
    while (count > 0) {
        const int sent = ::sendmmsg(socket, headers, count, 0);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return;  // a full send buffer loses the rest, as a network would
        }
        headers += sent;
        count -= static_cast<unsigned>(sent);
    }
}

}  // namespace

UdpServer::~UdpServer() {
    for (const Endpoint& endpoint : endpoints_) ::close(endpoint.socket);
}

std::string UdpServer::Bind(const std::string& address, std::uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return "bad address " + address;
    // Blocking, so that a lone Device can wait in recvmmsg itself; the timeout bounds that wait.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string("socket: ") + std::strerror(errno);
    const timeval receiveTimeout{0, kBlockingWaitMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return "cannot bind " + address + ":" + std::to_string(port) + ": " + reason;
    }
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    if (endpoints_.empty()) port_ = ntohs(local.sin_port);
    endpoints_.push_back({fd, address, local});
    return {};
}

std::string UdpServer::Run(std::span<DeviceSimulator* const> devices, int stopFd, const Log& log) {
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) return std::string("epoll: ") + std::strerror(errno);
    const std::unique_ptr<const int, void (*)(const int*)> closePoller(
        &poller, [](const int* fd) { ::close(*fd); });
    epoll_event stopEvent{};
    stopEvent.events = EPOLLIN;
    stopEvent.data.u64 = kStopTag;
    if (::epoll_ctl(poller, EPOLL_CTL_ADD, stopFd, &stopEvent) != 0)
        return std::string("epoll: ") + std::strerror(errno);
    const std::size_t count = std::min(devices.size(), endpoints_.size());
    for (std::size_t i = 0; i < count; ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        if (::epoll_ctl(poller, EPOLL_CTL_ADD, endpoints_[i].socket, &event) != 0)
            return std::string("epoll: ") + std::strerror(errno);
    }

    const bool several = count > 1;
    auto logLine = [&](std::size_t device, const std::string& line) {
        if (log) log(several ? endpoints_[device].address + ": " + line : line);
    };
    std::vector<DelayedReply> delayed;
    const auto batch = std::make_unique<Batch>();
    batch->PrepareReceive();
    std::array<epoll_event, 64> ready{};
    unsigned busyBatches = 0;

    // Serves one batch from the index-th socket; returns how many datagrams it took.
    // wait: block until at least one datagram (or the receive timeout, or a signal).
    auto serveBatch = [&](std::size_t index, bool wait) -> int {
        const int socket = endpoints_[index].socket;
        DeviceSimulator& device = *devices[index];
        const int received = ::recvmmsg(socket, batch->inHeaders.data(), kBatch,
                                        wait ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
        if (received <= 0) return 0;
        // Re-armed when this batch is done; the headers are read below first.
        struct RearmOnExit {
            Batch& batch;
            unsigned count;
            ~RearmOnExit() { batch.Rearm(count); }
        } rearm{*batch, static_cast<unsigned>(received)};
        unsigned replies = 0;
        for (int r = 0; r < received; ++r) {
            const mmsghdr& header = batch->inHeaders[r];
            if ((header.msg_hdr.msg_flags & MSG_TRUNC) != 0) {
                logLine(index, DescribeOutcome(ServeOutcome{}));
                continue;
            }
            const std::span<const std::uint8_t> request(batch->in[r].data(), header.msg_len);
            if (observer_) observer_(Traffic::Received, batch->peers[r], request);
            ServeOutcome& outcome = batch->outcomes[r];
            device.Serve(request, outcome);
            if (log) logLine(index, DescribeOutcome(outcome));
            if (outcome.reply.empty()) continue;
            if (outcome.delayMs == 0) {
                if (observer_) observer_(Traffic::Sent, batch->peers[r], outcome.reply);
                batch->outVectors[replies] = {outcome.reply.data(), outcome.reply.size()};
                mmsghdr& out = batch->outHeaders[replies];
                out = {};
                out.msg_hdr.msg_name = &batch->peers[r];
                out.msg_hdr.msg_namelen = sizeof batch->peers[r];
                out.msg_hdr.msg_iov = &batch->outVectors[replies];
                out.msg_hdr.msg_iovlen = 1;
                ++replies;
            } else if (delayed.size() < kMaxDelayedReplies) {
                // Timed from now, after the wait for the datagram.
                delayed.push_back(
                    {NowMs() + outcome.delayMs, socket, batch->peers[r], outcome.reply});
            } else {
                logLine(index, "too many late replies waiting: reply to transaction " +
                                   std::to_string(outcome.transaction) + " lost");
            }
        }
        SendAll(socket, batch->outHeaders.data(), replies);
        return received;
    };

    while (true) {
        // One Device with no late replies waiting: wait in recvmmsg itself, one system call per
        // batch fewer than through epoll. A signal or the receive timeout ends the wait, and
        // the stop descriptor is looked at then.
        if (count == 1 && delayed.empty()) {
            // A failed receive (the timeout, a signal, a transient error) is not fatal, as it was
            // not with poll; under steady load the wait never fails, so the stop descriptor is
            // also looked at every kBatchesBetweenStopLooks batches.
            if (serveBatch(0, true) > 0 && ++busyBatches % kBatchesBetweenStopLooks != 0) continue;
            pollfd stop{stopFd, POLLIN, 0};
            if (::poll(&stop, 1, 0) > 0) return {};
            continue;
        }
        int timeout = -1;
        if (!delayed.empty()) {
            const auto next =
                std::min_element(delayed.begin(), delayed.end(),
                                 [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
            timeout = static_cast<int>(std::max<std::int64_t>(0, next->dueMs - NowMs()));
        }
        const int readyCount =
            ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), timeout);
        if (readyCount < 0) {
            if (errno == EINTR) continue;  // a signal: the stop pipe says whether to end
            return std::string("epoll: ") + std::strerror(errno);
        }
        for (int e = 0; e < readyCount; ++e)
            if (ready[e].data.u64 == kStopTag) return {};

        // Late replies whose time has come, oldest first.
        const std::int64_t now = NowMs();
        if (!delayed.empty()) {
            std::stable_sort(delayed.begin(), delayed.end(),
                             [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
            auto due = delayed.begin();
            for (; due != delayed.end() && due->dueMs <= now; ++due) {
                if (observer_) observer_(Traffic::Sent, due->peer, due->bytes);
                ::sendto(due->socket, due->bytes.data(), due->bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&due->peer), sizeof due->peer);
            }
            delayed.erase(delayed.begin(), due);
        }

        for (int e = 0; e < readyCount; ++e) {
            const std::size_t index = ready[e].data.u64;
            // A socket that filled a whole batch is read again at once (up to kBatchesPerWake
            // batches): more is waiting. One that did not is empty; asking again would only cost
            // a system call.
            for (unsigned round = 0; round < kBatchesPerWake; ++round) {
                if (serveBatch(index, false) < static_cast<int>(kBatch)) break;
            }
        }
    }
}

}  // namespace sim
