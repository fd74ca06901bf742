#include "sim/udp_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace sim {
namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Late replies held at once; beyond this a flood of requests loses replies rather than memory.
constexpr std::size_t kMaxDelayedReplies = 4096;

struct DelayedReply {
    std::int64_t dueMs;
    sockaddr_in peer;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

UdpServer::~UdpServer() {
    if (socket_ >= 0) ::close(socket_);
}

std::string UdpServer::Bind(const std::string& address, std::uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return "bad address " + address;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return std::string("socket: ") + std::strerror(errno);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return "cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    socklen_t length = sizeof local;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    local_ = local;
    return {};
}

std::string UdpServer::Run(DeviceSimulator& device, int stopFd,
                           const std::function<void(const std::string&)>& log) {
    std::vector<DelayedReply> delayed;
    std::vector<std::uint8_t> buffer(65536);
    auto send = [this](const sockaddr_in& peer, const std::vector<std::uint8_t>& bytes) {
        if (observer_) observer_(Traffic::Sent, peer, bytes);
        ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    };
    while (true) {
        int timeout = -1;
        if (!delayed.empty()) {
            const auto next = std::min_element(delayed.begin(), delayed.end(),
                                               [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
            timeout = static_cast<int>(std::max<std::int64_t>(0, next->dueMs - NowMs()));
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;  // a signal: the stop pipe says whether to end
            return std::string("poll: ") + std::strerror(errno);
        }
        if (fds[1].revents != 0) return {};

        // Late replies whose time has come, oldest first.
        const std::int64_t now = NowMs();
        std::stable_sort(delayed.begin(), delayed.end(), [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
        auto due = delayed.begin();
        for (; due != delayed.end() && due->dueMs <= now; ++due) send(due->peer, due->bytes);
        delayed.erase(delayed.begin(), due);

        if ((fds[0].revents & POLLIN) == 0) continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t received = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (received < 0) continue;
        if (observer_) observer_(Traffic::Received, peer, std::span(buffer.data(), static_cast<std::size_t>(received)));
        ServeOutcome outcome = device.Serve(std::span(buffer.data(), static_cast<std::size_t>(received)));
        if (log) log(DescribeOutcome(outcome));
        if (outcome.reply.empty()) continue;
        if (outcome.delayMs == 0) {
            send(peer, outcome.reply);
        } else if (delayed.size() < kMaxDelayedReplies) {
            delayed.push_back({now + outcome.delayMs, peer, std::move(outcome.reply)});
        } else if (log) {
            log("too many late replies waiting: reply to transaction " + std::to_string(outcome.transaction) +
                " lost");
        }
    }
}

}  // namespace sim
