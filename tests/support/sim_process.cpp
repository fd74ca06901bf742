/*
 * Runs the simulator binary named at build time as a child process, with its stdout and stderr
 * both duplicated onto the write end of one close-on-exec pipe. A reader thread appends each chunk
 * from the pipe to output_ under mutex_ and wakes changed_; it wakes it once more when the pipe
 * reaches end of file. Start waits on changed_ for the readiness text and parses the port from it.
 * Stop and WaitForExit end the child through Reap, which also joins the reader.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#ifndef ZAV_SIM_EXECUTABLE
#error "ZAV_SIM_EXECUTABLE must name the zav-device-sim binary"
#endif

extern char** environ;

namespace {

constexpr const char* kReadyText = "zav-device-sim listening on ";
constexpr int kTermWaitMs = 3000;

}  // namespace

SimProcess::SimProcess(std::vector<std::string> args) : args_(std::move(args)) {}

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(int timeoutMs) {
    // A second Start while a child runs is refused; only Reap sets pid_ back to -1.
    if (pid_ > 0) return false;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 actions below, so no
    // stray copy of the write end holds the pipe open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;

    std::vector<std::string> argvText;
    argvText.push_back(ZAV_SIM_EXECUTABLE);
    argvText.insert(argvText.end(), args_.begin(), args_.end());
    std::vector<char*> argv;
    // argv points into the strings of argvText, so argvText must stay alive until posix_spawn
    // returns.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    exitCode_ = -1;
    reader_ = std::thread(&SimProcess::ReadOutput, this, pipeFds[0]);

    std::unique_lock lock(mutex_);
    // The wait ends on the readiness text or on closed output, meaning the child exited early. The
    // predicate is rechecked under the lock, so spurious wakeups do not end it.
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return output_.find(kReadyText) != std::string::npos || outputClosed_;
    });
    const std::size_t at = output_.find(kReadyText);
    // Output that closed without the readiness text counts as failure too; Stop then only reaps
    // the child that already exited.
    if (!ready || at == std::string::npos) {
        lock.unlock();
        Stop();
        return false;
    }
    // "... listening on 127.0.0.20:65280 node 257": the port follows the last ':' before " node".
    const std::size_t node = output_.find(" node", at);
    const std::size_t colon = output_.rfind(':', node);
    if (node != std::string::npos && colon != std::string::npos && colon > at)
        port_ = static_cast<std::uint16_t>(std::atoi(output_.c_str() + colon + 1));
    return true;
}

void SimProcess::ReadOutput(int fd) {
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. End of file (0) or any other error ends the
        // loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    outputClosed_ = true;
    changed_.notify_all();
}

bool SimProcess::Reap(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            // A child ended by a signal, or a waitpid failure such as ECHILD, leaves exitCode_ at
            // -1; either way the process counts as reaped.
            exitCode_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            if (reader_.joinable()) reader_.join();  // the pipe closes with the process
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SimProcess::WaitForExit(int timeoutMs) { return pid_ <= 0 || Reap(timeoutMs); }

void SimProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // SIGKILL is sent only when SIGTERM has not ended the child within kTermWaitMs. The result
        // of the second Reap is ignored.
        if (!Reap(kTermWaitMs)) {
            ::kill(pid_, SIGKILL);
            Reap(kTermWaitMs);
        }
    }
    // When Reap succeeded it has already joined the reader, and this line does nothing.
    if (reader_.joinable()) reader_.join();
}

std::string SimProcess::Output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

bool SimProcess::WaitForOutput(const std::string& text, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so text printed before the call also counts.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return output_.find(text) != std::string::npos; });
}
