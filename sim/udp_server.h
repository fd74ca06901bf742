// The simulator's UDP endpoint: one socket, replies sent at once or after the injected delay,
// and a stop descriptor (the signal handler's pipe) that ends the loop.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sim/device_simulator.h"

namespace sim {

enum class Traffic { Received, Sent };

// Sees every datagram the server receives or sends, with the peer it came from or goes to.
using TrafficObserver =
    std::function<void(Traffic traffic, const sockaddr_in& peer, std::span<const std::uint8_t> bytes)>;

class UdpServer {
public:
    UdpServer() = default;
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Returns an empty string on success, else why the socket could not be bound.
    std::string Bind(const std::string& address, std::uint16_t port);
    std::uint16_t Port() const { return port_; }
    // The bound address and port.
    const sockaddr_in& Local() const { return local_; }

    void SetObserver(TrafficObserver observer) { observer_ = std::move(observer); }

    // Serves datagrams until stopFd becomes readable; returns an empty string then, or the reason
    // the socket failed. log receives one line per datagram when set.
    std::string Run(DeviceSimulator& device, int stopFd, const std::function<void(const std::string&)>& log);

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
    sockaddr_in local_{};
    TrafficObserver observer_;
};

}  // namespace sim
