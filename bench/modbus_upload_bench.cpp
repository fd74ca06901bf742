// The yardstick for the console's assignment table upload: libmodbus reading the same 2,688
// bytes (1,344 holding registers, at most 125 per read) over TCP from a libmodbus server on
// loopback, in this process.
//   zav_modbus_bench PORT COUNT [SERVER_CPU CLIENT_CPU]
// prints "modbus-upload-us <median microseconds> mean <mean microseconds>"; with the CPUs, the server thread and the client
// are pinned apart, as the console and the simulator are by scripts/bench.sh.
#include <modbus.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <unistd.h>
#include <thread>

namespace {

void PinTo(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

constexpr int kRegisters = 2688 / 2;
constexpr int kMaxPerRead = 125;  // MODBUS_MAX_READ_REGISTERS

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: zav_modbus_bench PORT COUNT [SERVER_CPU CLIENT_CPU]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const int serverCpu = argc == 5 ? std::atoi(argv[3]) : -1;
    const int clientCpu = argc == 5 ? std::atoi(argv[4]) : -1;
    PinTo(clientCpu);
    modbus_t* server = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, kRegisters, 0);
    for (int i = 0; i < kRegisters; ++i)
        mapping->tab_registers[i] = static_cast<std::uint16_t>(i * 7);
    int listener = modbus_tcp_listen(server, 1);
    if (listener < 0) {
        std::fprintf(stderr, "listen: %s\n", modbus_strerror(errno));
        return 1;
    }
    std::thread serving([&] {
        PinTo(serverCpu);
        if (modbus_tcp_accept(server, &listener) < 0) return;
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (true) {
            const int length = modbus_receive(server, query);
            if (length > 0)
                modbus_reply(server, query, length, mapping);
            else if (length < 0)
                break;
        }
    });

    modbus_t* client = modbus_new_tcp("127.0.0.1", port);
    if (modbus_connect(client) != 0) {
        std::fprintf(stderr, "connect: %s\n", modbus_strerror(errno));
        return 1;
    }
    std::uint16_t image[kRegisters];
    auto readAll = [&] {
        for (int at = 0; at < kRegisters; at += kMaxPerRead) {
            const int n = kRegisters - at < kMaxPerRead ? kRegisters - at : kMaxPerRead;
            if (modbus_read_registers(client, at, n, image + at) != n) return false;
        }
        return true;
    };
    readAll();  // one untimed upload first
    std::vector<double> samplesUs;
    samplesUs.reserve(static_cast<std::size_t>(std::max(count, 1)));
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!readAll()) ++failed;
        samplesUs.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (!samplesUs.empty()) {
        // The median, as zav_console_bench reports it, and the mean.
        const double mean =
            std::accumulate(samplesUs.begin(), samplesUs.end(), 0.0) / samplesUs.size();
        std::nth_element(samplesUs.begin(), samplesUs.begin() + samplesUs.size() / 2,
                         samplesUs.end());
        std::printf("modbus-upload-us %.1f mean %.1f\n", samplesUs[samplesUs.size() / 2], mean);
    }
    if (failed > 0) std::fprintf(stderr, "%d uploads failed\n", failed);
    modbus_close(client);
    modbus_free(client);
    serving.join();
    modbus_close(server);
    modbus_free(server);
    modbus_mapping_free(mapping);
    ::close(listener);
    return 0;
}
