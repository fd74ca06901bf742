// zav-device-sim: a simulated supervision Device on UDP for the ZAV Test Viewer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/device_simulator.h"
#include "sim/device_site.h"
#include "sim/sim_clock.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"
#include "sim/udp_server.h"
#include "transport/pcap_writer.h"

namespace {

// Self-pipe for stopping. The signal handler writes a byte to gStopPipe[1], and the server's run
// loop is given gStopPipe[0] to wake on, because a handler may only make async-signal-safe calls
// such as write.
int gStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    // Nothing can be reported from inside a handler. Because the pipe is non-blocking, a full pipe
    // makes this write fail instead of hanging the process.
    [[maybe_unused]] const ssize_t ignored = ::write(gStopPipe[1], &byte, 1);
}

bool InstallStopHandlers() {
    // O_CLOEXEC keeps the pipe out of any program exec'd from this process, and O_NONBLOCK stops
    // the handler from ever blocking on write.
    if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A reader that goes away (a closed log pipe) must not kill the Device.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM take the same path, so Ctrl-C and a kill both end Run in the same orderly
    // way.
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void PrintLine(const std::string& line) {
    std::cout << line << std::endl;  // flushed: a parent process waits for these lines
}

// Writes what the server sees to the --pcap file; after a failed write says so once and stops.
sim::TrafficObserver PcapObserver(PcapWriter& pcap, const sockaddr_in& local,
                                  const std::string& path) {
    // pcap is captured by reference, so the writer must outlive the server's use of this observer;
    // main keeps both alive until Run returns. local and path are captured by value.
    return [&pcap, local, path](sim::Traffic traffic, const sockaddr_in& peer,
                                std::span<const std::uint8_t> bytes) {
        if (!pcap.IsOpen()) return;
        // Sent datagrams go from the local endpoint to the peer and received ones the other way,
        // so the capture shows both directions with their endpoints.
        const bool sent = traffic == sim::Traffic::Sent;
        const sockaddr_in& from = sent ? local : peer;
        const sockaddr_in& to = sent ? peer : local;
        PcapDatagram packet;
        packet.wallUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        // The socket fields are in network byte order, while PcapDatagram takes host order.
        packet.sourceAddress = ntohl(from.sin_addr.s_addr);
        packet.sourcePort = ntohs(from.sin_port);
        packet.destinationAddress = ntohl(to.sin_addr.s_addr);
        packet.destinationPort = ntohs(to.sin_port);
        packet.bytes = bytes;
        if (!pcap.Write(packet)) {
            std::cerr << "zav-device-sim: " << path << ": " << pcap.Error() << "; capture stopped"
                      << std::endl;
            // Closing makes IsOpen false, so this message appears only once and later datagrams
            // are skipped.
            pcap.Close();
        }
    };
}

// The Device's state at start: its --state file when that can be read, else the defaults.
sim::DeviceState InitialState(const sim::SimConfig& config) {
    sim::DeviceState initial;
    // The defaults are built first, so a missing or corrupt file falls back to them.
    initial.assignments = sim::DefaultAssignments(config);
    initial.schedules = sim::DefaultSchedules();
    if (config.stateFile.empty()) return initial;
    const sim::StateLoad load = sim::LoadStateFile(config.stateFile);
    if (load.outcome == sim::StateLoad::Outcome::Loaded) {
        PrintLine("zav-device-sim: loaded state from " + config.stateFile);
        return load.state;
    }
    // A corrupt file is always reported on stderr. A file that does not exist yet is normal on a
    // first run, so it is mentioned only with --verbose.
    if (load.outcome == sim::StateLoad::Outcome::Corrupt) {
        std::cerr << "zav-device-sim: ignoring state file " << config.stateFile << ": "
                  << load.error << "; starting from the defaults" << std::endl;
    } else if (config.verbose) {
        PrintLine("zav-device-sim: no state file " + config.stateFile +
                  " yet; starting from the defaults");
    }
    return initial;
}

}  // namespace

int main(int argc, char** argv) {
    const sim::ParsedOptions options =
        sim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.outcome == sim::ParsedOptions::Outcome::Help) {
        std::cout << sim::SimUsage();
        return 0;
    }
    if (options.outcome == sim::ParsedOptions::Outcome::Version) {
        std::cout << "zav-device-sim " ZAV_VERSION "\n";
        return 0;
    }
    if (options.outcome == sim::ParsedOptions::Outcome::Error) {
        std::cerr << "zav-device-sim: " << options.error << "\nTry 'zav-device-sim --help'.\n";
        // Exit status is 2 for bad usage, 1 for failures at run time, and 0 for help, version and
        // a clean stop.
        return 2;
    }
    const sim::SimConfig& config = options.config;
    const std::vector<sim::SimConfig> site = sim::SiteConfigs(config);
    std::vector<sim::DeviceState> initial;
    // One initial state per Device, in site order, so initial[i] belongs to site[i].
    for (const sim::SimConfig& device : site) initial.push_back(InitialState(device));

    if (!InstallStopHandlers()) {
        std::cerr << "zav-device-sim: cannot install signal handlers" << std::endl;
        return 1;
    }
    sim::UdpServer server;
    for (const sim::SimConfig& device : site) {
        // Every Device on the port the first one got (which --port 0 picks).
        const std::string error =
            server.Bind(device.address, server.Port() != 0 ? server.Port() : config.port);
        if (!error.empty()) {
            std::cerr << "zav-device-sim: " << error << std::endl;
            return 1;
        }
    }
    PcapWriter pcap;
    if (!config.pcapFile.empty()) {
        if (!pcap.Open(config.pcapFile)) {
            std::cerr << "zav-device-sim: " << pcap.Error() << std::endl;
            return 1;
        }
        // Local() is read once, after every bind, and copied into the observer.
        server.SetObserver(PcapObserver(pcap, server.Local(), config.pcapFile));
    }
    sim::SystemClock clock;
    std::vector<std::unique_ptr<sim::DeviceSimulator>> devices;
    std::vector<sim::DeviceSimulator*> served;
    for (std::size_t i = 0; i < site.size(); ++i) {
        // Each simulator gets its own configuration and state by index, and all of them share the
        // one clock. devices owns the simulators, while served hands plain pointers to the server,
        // so devices must outlive Run.
        devices.push_back(std::make_unique<sim::DeviceSimulator>(site[i], initial[i], clock));
        served.push_back(devices.back().get());
    }
    std::string ready = "zav-device-sim listening on " + config.address + ":" +
                        std::to_string(server.Port()) + " node " + std::to_string(config.nodeId);
    if (site.size() > 1) {
        ready += " (" + std::to_string(site.size()) + " Devices: " + site.front().address + " to " +
                 site.back().address + ", nodes " + std::to_string(site.front().nodeId) + " to " +
                 std::to_string(site.back().nodeId) + ")";
    }
    // Printed only after every bind has succeeded, so a parent waiting for this line can start
    // sending at once.
    PrintLine(ready);
    const std::string failure =
        server.Run(served, gStopPipe[0], config.verbose ? PrintLine : sim::UdpServer::Log());
    if (!failure.empty()) {
        std::cerr << "zav-device-sim: " << failure << std::endl;
        return 1;
    }
    PrintLine("zav-device-sim stopped");
    return 0;
}
