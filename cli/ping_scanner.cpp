/*
 * Pings a contiguous range of Device addresses over its own UDP socket, bypassing the protocol
 * core. Each address gets one Ping request whose transaction number is its index in the range plus
 * one, so a reply maps back to its address with no per-request state. Requests go out in bursts of
 * concurrency, and replies already waiting are drained between bursts. After the last send,
 * replies are collected until every address has answered or the time-out passes, and the answers
 * come back sorted by address.
 */
#include "cli/ping_scanner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "cli/address.h"
#include "protocol/device_commands.h"
#include "transport/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// Data block head of a request: status, flags, linkCode, destNode, target, linkTransaction,
// sourceNode, param; then the payload.
constexpr std::size_t kHeadSize = kReplyDataHeadSize;

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Only byte 1 (flags), bytes 4-5 (destination node), 6-7 (target) and 10-11 (source node) are set;
// status, linkCode, transaction and param stay zero. The same block goes to every address.
std::array<std::uint8_t, kHeadSize + kPingRequestSize> PingDataBlock(std::uint16_t localNode) {
    std::array<std::uint8_t, kHeadSize + kPingRequestSize> block{};
    block[1] = kFlagReplyExpected;
    le::WriteU16(&block[4], 0xFFFF);  // any node
    le::WriteU16(&block[6], kPing.target);
    le::WriteU16(&block[10], localNode);
    const auto payload = PingRequestBytes();
    std::copy(payload.begin(), payload.end(), block.begin() + kHeadSize);
    return block;
}

sockaddr_in SocketAddress(DeviceAddr address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    std::memcpy(&to.sin_addr, &address, 4);  // first octet first, as DeviceAddr keeps it
    return to;
}

struct Receiver {
    const ScanTarget& target;
    std::uint16_t port;
    // One flag per index, so a second reply for the same address is dropped.
    std::vector<bool> answered;
    std::vector<ScanAnswer>& answers;

    // Takes every datagram waiting now.
    void Drain(int fd) {
        std::array<std::uint8_t, wire::kMaxDatagram> buffer{};
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            // With MSG_DONTWAIT an empty socket makes recvfrom fail, which ends the drain; any
            // other error ends it too.
            if (length < 0) return;
            Take(std::span(buffer.data(), static_cast<std::size_t>(length)), from);
        }
    }

    void Take(std::span<const std::uint8_t> bytes, const sockaddr_in& from) {
        wire::Datagram datagram;
        if (!wire::Decode(bytes, datagram) || datagram.type != wire::Type::Reply) return;
        // Only Ping replies that come from the Device port are considered.
        if (datagram.code != (kPing.code | kCodeClassReply) || ntohs(from.sin_port) != port) return;
        // The transaction is the address's place in the range, plus one.
        const std::uint32_t index = datagram.transaction - 1;
        if (datagram.transaction == 0 || index >= target.count || answered[index]) return;
        DeviceAddr sender = 0;
        std::memcpy(&sender, &from.sin_addr, 4);
        const DeviceAddr expected = AddressAt(index);
        // The sender must be the very address this transaction was sent to, and the reply must
        // hold at least the full data head.
        if (sender != expected || datagram.data.size() < kHeadSize) return;
        answered[index] = true;
        ScanAnswer answer;
        answer.address = sender;
        answer.status = datagram.data[0];
        // The node is the source-node field at offset 10 of the reply's head.
        answer.node = le::ReadU16(&datagram.data[10]);
        answer.facts = ReadPingReply(answer.node, datagram.data.data() + kHeadSize,
                                     static_cast<int>(datagram.data.size() - kHeadSize));
        answers.push_back(std::move(answer));
    }

    DeviceAddr AddressAt(std::uint32_t index) const {
        return AddressFromNumber(AddressNumber(target.first) + index);
    }
};

}  // namespace

ScanResult ScanPing(const ScanTarget& target, std::uint16_t port, int concurrency, int timeoutMs,
                    std::uint16_t localNode) {
    ScanResult result;
    Socket socket;
    if (socket.fd() < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    // Replies of a whole burst may arrive while the next one is sent.
    const int receiveBuffer = 4 << 20;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    result.opened = true;

    Receiver receiver{target, port, std::vector<bool>(target.count, false), result.answers};
    const auto block = PingDataBlock(localNode);
    std::array<std::uint8_t, wire::kMaxDatagram> datagram{};
    for (std::uint32_t index = 0; index < target.count; ++index) {
        wire::Datagram request;
        request.type = wire::Type::Request;
        request.code = kPing.code;
        request.transaction = index + 1;
        request.data = block;
        const std::size_t length = wire::Encode(request, datagram);
        const sockaddr_in to = SocketAddress(receiver.AddressAt(index), port);
        // A refused send (no route) is a silent address; the scan goes on.
        ::sendto(socket.fd(), datagram.data(), length, 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
        // With concurrency 64, waiting replies are drained after the 64th, 128th, ... send.
        if ((index + 1) % static_cast<std::uint32_t>(concurrency) == 0) receiver.Drain(socket.fd());
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Duplicates are never stored, so the answer count reaches the range size only when every
    // address has replied, which ends the wait early.
    while (result.answers.size() < target.count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd waiting{socket.fd(), POLLIN, 0};
        // poll waits at most the milliseconds left; a time-out or poll error loops back to the
        // deadline check.
        if (::poll(&waiting, 1, static_cast<int>(left)) > 0) receiver.Drain(socket.fd());
    }
    // Replies arrive in any order, so the answers are sorted by numeric address.
    std::sort(result.answers.begin(), result.answers.end(),
              [](const ScanAnswer& a, const ScanAnswer& b) {
                  return AddressNumber(a.address) < AddressNumber(b.address);
              });
    return result;
}
