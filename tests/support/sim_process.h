// Runs zav-device-sim as a child process for end-to-end tests: start, wait (bounded) for its
// readiness line, collect its output, stop it. Every wait here has a time limit.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimProcess {
public:
    // args are the simulator's options, e.g. {"--address", "127.0.0.40", "--test-seconds", "1"}.
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();  // Stop()
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Launches zav-device-sim and waits for its readiness line. False when it could not be
    // launched, exited early (see Output()) or did not get ready in time (it is then stopped).
    bool Start(int timeoutMs = 5000);

    // SIGTERM, a bounded wait, then SIGKILL. Safe to call more than once.
    void Stop();

    // What the simulator printed so far (stdout and stderr interleaved).
    std::string Output() const;

    // Waits until text appears in the output; false after timeoutMs.
    bool WaitForOutput(const std::string& text, int timeoutMs = 5000) const;

    // Waits until the process ends by itself (e.g. after a bad option); false after timeoutMs.
    bool WaitForExit(int timeoutMs = 5000);

    // The exit code once the process has ended normally; -1 while it runs, after a signal
    // ended it, or when it never started.
    int ExitCode() const { return exitCode_; }

    // The UDP port from the readiness line (useful with "--port 0"); 0 before Start succeeded.
    std::uint16_t Port() const { return port_; }

    // The running process's id (to stop and continue it by signal); -1 when it is not running.
    pid_t Pid() const { return pid_; }

private:
    void ReadOutput(int fd);
    bool Reap(int timeoutMs);

    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::uint16_t port_ = 0;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string output_;
    bool outputClosed_ = false;
};
