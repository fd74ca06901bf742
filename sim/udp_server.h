// The simulator's UDP endpoints: one socket per simulated Device, all served by one thread that
// waits on every socket and the stop descriptor at once (epoll), takes requests in batches
// (recvmmsg) and sends the replies of a batch together (sendmmsg). Replies go out at once or
// after the injected delay.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sim/device_simulator.h"

namespace sim {

enum class Traffic { Received, Sent };

// Sees every datagram the server receives or sends, with the peer it came from or goes to.
using TrafficObserver = std::function<void(Traffic traffic, const sockaddr_in& peer,
                                           std::span<const std::uint8_t> bytes)>;

class UdpServer {
public:
    using Log = std::function<void(const std::string&)>;

    UdpServer() = default;
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Binds one more Device's socket. Returns an empty string on success, else why the socket
    // could not be bound.
    std::string Bind(const std::string& address, std::uint16_t port);
    // The port of the first socket (the one picked when bound with port 0).
    std::uint16_t Port() const { return port_; }
    // The first socket's bound address and port.
    const sockaddr_in& Local() const { return endpoints_.front().local; }

    // Called for every datagram of every Device; not called at all while unset.
    void SetObserver(TrafficObserver observer) { observer_ = std::move(observer); }

    // Serves datagrams until stopFd becomes readable; returns an empty string then, or the reason
    // a socket failed. devices[i] answers on the i-th bound socket. log receives one line per
    // datagram when set (prefixed with the Device's address when there are several).
    std::string Run(std::span<DeviceSimulator* const> devices, int stopFd, const Log& log);

private:
    struct Endpoint {
        int socket = -1;
        std::string address;
        sockaddr_in local{};
    };
    std::vector<Endpoint> endpoints_;
    std::uint16_t port_ = 0;
    TrafficObserver observer_;
};

}  // namespace sim
