// The simulator's UDP endpoint: one socket, replies sent at once or after the injected delay,
// and a stop descriptor (the signal handler's pipe) that ends the loop.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>

#include "sim/device_simulator.h"

namespace sim {

class UdpServer {
public:
    UdpServer() = default;
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Returns an empty string on success, else why the socket could not be bound.
    std::string Bind(const std::string& address, std::uint16_t port);
    std::uint16_t Port() const { return port_; }

    // Serves datagrams until stopFd becomes readable; returns an empty string then, or the reason
    // the socket failed. log receives one line per datagram when set.
    std::string Run(DeviceSimulator& device, int stopFd, const std::function<void(const std::string&)>& log);

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace sim
