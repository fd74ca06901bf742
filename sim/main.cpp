// zav-device-sim: a simulated supervision Device on UDP for the ZAV Test Viewer.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "sim/device_simulator.h"
#include "sim/sim_clock.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"
#include "sim/udp_server.h"

namespace {

int gStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gStopPipe[1], &byte, 1);
}

bool InstallStopHandlers() {
    if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A reader that goes away (a closed log pipe) must not kill the Device.
    std::signal(SIGPIPE, SIG_IGN);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void PrintLine(const std::string& line) {
    std::cout << line << std::endl;  // flushed: a parent process waits for these lines
}

}  // namespace

int main(int argc, char** argv) {
    const sim::ParsedOptions options = sim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.outcome == sim::ParsedOptions::Outcome::Help) {
        std::cout << sim::SimUsage();
        return 0;
    }
    if (options.outcome == sim::ParsedOptions::Outcome::Error) {
        std::cerr << "zav-device-sim: " << options.error << "\nTry 'zav-device-sim --help'.\n";
        return 2;
    }
    const sim::SimConfig& config = options.config;

    sim::DeviceState initial;
    initial.assignments = sim::DefaultAssignments(config);
    initial.schedules = sim::DefaultSchedules();
    if (!config.stateFile.empty()) {
        const sim::StateLoad load = sim::LoadStateFile(config.stateFile);
        if (load.outcome == sim::StateLoad::Outcome::Loaded) {
            initial = load.state;
            PrintLine("zav-device-sim: loaded state from " + config.stateFile);
        } else if (load.outcome == sim::StateLoad::Outcome::Corrupt) {
            std::cerr << "zav-device-sim: ignoring state file " << config.stateFile << ": " << load.error
                      << "; starting from the defaults" << std::endl;
        } else if (config.verbose) {
            PrintLine("zav-device-sim: no state file " + config.stateFile + " yet; starting from the defaults");
        }
    }

    if (!InstallStopHandlers()) {
        std::cerr << "zav-device-sim: cannot install signal handlers" << std::endl;
        return 1;
    }
    sim::UdpServer server;
    const std::string error = server.Bind(config.address, config.port);
    if (!error.empty()) {
        std::cerr << "zav-device-sim: " << error << std::endl;
        return 1;
    }
    sim::SystemClock clock;
    sim::DeviceSimulator device(config, initial, clock);
    PrintLine("zav-device-sim listening on " + config.address + ":" + std::to_string(server.Port()) + " node " +
              std::to_string(config.nodeId));
    const std::string failure =
        server.Run(device, gStopPipe[0], config.verbose ? PrintLine : std::function<void(const std::string&)>());
    if (!failure.empty()) {
        std::cerr << "zav-device-sim: " << failure << std::endl;
        return 1;
    }
    PrintLine("zav-device-sim stopped");
    return 0;
}
