// A simulated Device on an address of the test's own, and zav-cli run against it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/sim_process.h"

// Starts the simulator on `address` with extra options; null (and a test failure) when it does
// not get ready.
inline std::unique_ptr<SimProcess> StartSim(const std::string& address,
                                            std::vector<std::string> options = {}) {
    std::vector<std::string> args{"--address", address};
    args.insert(args.end(), options.begin(), options.end());
    auto sim = std::make_unique<SimProcess>(args);
    if (!sim->Start()) {
        ADD_FAILURE() << "simulator on " << address << " did not start: " << sim->Output();
        return nullptr;
    }
    return sim;
}

// Prints what the run wrote when an expectation about it fails.
inline std::string Describe(const CliRun& run) {
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" +
           run.err;
}
