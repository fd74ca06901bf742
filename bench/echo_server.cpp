// The floor a UDP server can reach: every datagram sent straight back, one recvfrom and one
// sendto each.
//   zav_echo_server ADDRESS PORT [--addresses N]
// With --addresses N it answers on N consecutive addresses from ADDRESS (one socket each, waited
// on together with epoll): the floor for a site of simulated Devices, which has the same sockets.
// Prints one "listening" line, stops on SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void EchoOne(int fd, unsigned char* buffer, std::size_t size, int flags) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t n =
        ::recvfrom(fd, buffer, size, flags, reinterpret_cast<sockaddr*>(&peer), &length);
    if (n < 0) return;
    ::sendto(fd, buffer, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&peer),
             length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--addresses") == 0)) {
        std::fprintf(stderr, "usage: zav_echo_server ADDRESS PORT [--addresses N]\n");
        return 2;
    }
    const unsigned addresses = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1;
    if (addresses < 1 || addresses > 256) return 2;
    in_addr first{};
    if (inet_pton(AF_INET, argv[1], &first) != 1) return 2;
    std::vector<int> sockets;
    for (unsigned i = 0; i < addresses; ++i) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
        local.sin_addr.s_addr = htonl(ntohl(first.s_addr) + i);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            std::perror("zav_echo_server");
            return 1;
        }
        sockets.push_back(fd);
    }
    std::signal(SIGTERM, SIG_DFL);
    std::printf("zav_echo_server listening on %s:%s (%u addresses)\n", argv[1], argv[2], addresses);
    std::fflush(stdout);
    unsigned char buffer[2048];
    if (addresses == 1) {
        while (true) EchoOne(sockets[0], buffer, sizeof buffer, 0);
    }
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    for (int fd : sockets) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
    }
    std::array<epoll_event, 64> ready{};
    while (true) {
        const int count = ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), -1);
        for (int i = 0; i < count; ++i)
            EchoOne(ready[i].data.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    }
}
