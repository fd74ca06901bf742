// A raw UDP socket standing in for a Device (or any other peer) in transport tests. Every wait
// is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// "4B564E31 02 00" -> bytes; blanks are ignored.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// 127.0.0.x as a transport record's address (first octet most significant).
constexpr std::uint32_t Loopback(std::uint8_t last) { return 0x7F000000u | last; }

class UdpPeer {
public:
    // Binds address:port; port 0 picks an ephemeral one.
    explicit UdpPeer(std::uint32_t address, std::uint16_t port = 65280) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        local.sin_port = htons(port);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
        bound_ = true;
    }
    ~UdpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool Bound() const { return bound_; }
    std::uint16_t Port() const { return port_; }
    // The port the last datagram received came from.
    std::uint16_t SenderPort() const { return ntohs(sender_.sin_port); }

    // The next datagram within timeoutMs; remembers its sender for SendBack.
    std::optional<Bytes> Receive(int timeoutMs = 3000) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return std::nullopt;
        Bytes bytes(2048);
        socklen_t length = sizeof sender_;
        const ssize_t got = ::recvfrom(fd_, bytes.data(), bytes.size(), 0,
                                       reinterpret_cast<sockaddr*>(&sender_), &length);
        if (got < 0) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(got));
        haveSender_ = true;
        return bytes;
    }

    // Sends to whoever sent the last datagram received (the console's transport).
    bool SendBack(const Bytes& bytes) {
        if (!haveSender_) return false;
        return ::sendto(fd_, bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&sender_),
                        sizeof sender_) == static_cast<ssize_t>(bytes.size());
    }

    // Sends to address:port (address as in a transport record).
    bool SendToAddress(std::uint32_t address, std::uint16_t port, const Bytes& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        to.sin_port = htons(port);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

    // Sends to the same place as another peer's SendBack would.
    bool SendTo(const UdpPeer& other, const Bytes& bytes) {
        return ::sendto(fd_, bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&other.sender_),
                        sizeof other.sender_) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::uint16_t port_ = 0;
    sockaddr_in sender_{};
    bool haveSender_ = false;
};
