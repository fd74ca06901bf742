// Load for a UDP request server: keeps a window of requests outstanding (console pings, in the
// wire format) spread round-robin over N consecutive addresses, and reports replies per second.
//   zav_udp_load ADDRESS PORT [--devices N] [--window W] [--ms DURATION]
// Prints "requests/s <number>". A reply lost for 50 ms is replaced, so drops cost time, not
// the run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "transport/wire.h"

namespace {

constexpr unsigned kMaxWindow = 256;

std::vector<std::uint8_t> PingDatagram() {
    // Data block: status, flags, linkCode, destNode 0xFFFF, target 0, linkTransaction,
    // sourceNode, param; then a tag count and the six identity tags the console asks for.
    std::vector<std::uint8_t> data(14, 0);
    data[4] = data[5] = 0xFF;
    data[10] = 0x23;
    data[11] = 0x81;
    for (std::uint16_t word : {6, 0x0002, 0x000C, 0x0821, 0x0822, 0x0C34, 0x0865})
        le::AppendU16(data, word);
    std::vector<std::uint8_t> datagram(wire::kHeaderSize + data.size());
    wire::Encode({wire::Type::Request, wire::kDeviceProtocol, 0x0010, 1, data}, datagram);
    return datagram;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: zav_udp_load ADDRESS PORT [--devices N] [--window W] [--ms DURATION]\n");
        return 2;
    }
    unsigned devices = 1, window = 16;
    long durationMs = 2000;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::atol(argv[i + 1]);
        if (option == "--devices")
            devices = static_cast<unsigned>(value);
        else if (option == "--window")
            window = static_cast<unsigned>(value);
        else if (option == "--ms")
            durationMs = value;
    }
    if (devices < 1 || window < 1 || window > kMaxWindow) return 2;
    in_addr first{};
    if (inet_pton(AF_INET, argv[1], &first) != 1) return 2;
    std::vector<sockaddr_in> targets(devices);
    for (unsigned i = 0; i < devices; ++i) {
        targets[i].sin_family = AF_INET;
        targets[i].sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
        targets[i].sin_addr.s_addr = htonl(ntohl(first.s_addr) + i);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);

    std::vector<std::uint8_t> request = PingDatagram();
    std::array<iovec, kMaxWindow> outVectors{};
    std::array<mmsghdr, kMaxWindow> out{};
    std::array<std::array<std::uint8_t, 2048>, kMaxWindow> in{};
    std::array<iovec, kMaxWindow> inVectors{};
    std::array<mmsghdr, kMaxWindow> inHeaders{};
    for (unsigned i = 0; i < kMaxWindow; ++i) {
        outVectors[i] = {request.data(), request.size()};
        inVectors[i] = {in[i].data(), in[i].size()};
        inHeaders[i].msg_hdr.msg_iov = &inVectors[i];
        inHeaders[i].msg_hdr.msg_iovlen = 1;
    }
    unsigned next = 0;
    auto sendRequests = [&](unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            out[i] = {};
            out[i].msg_hdr.msg_name = &targets[next];
            out[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            out[i].msg_hdr.msg_iov = &outVectors[i];
            out[i].msg_hdr.msg_iovlen = 1;
            next = (next + 1) % devices;
        }
        unsigned sent = 0;
        while (sent < count) {
            const int n = ::sendmmsg(fd, out.data() + sent, count - sent, 0);
            if (n <= 0) break;
            sent += static_cast<unsigned>(n);
        }
    };

    using Clock = std::chrono::steady_clock;
    long replies = 0;
    sendRequests(window);
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(durationMs);
    while (Clock::now() < end) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) == 0) {
            sendRequests(window);  // the window was lost: start it again
            continue;
        }
        const int got = ::recvmmsg(fd, inHeaders.data(), window, MSG_DONTWAIT, nullptr);
        if (got <= 0) continue;
        replies += got;
        sendRequests(static_cast<unsigned>(got));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("requests/s %.0f\n", static_cast<double>(replies) / seconds);
    return 0;
}
