/*
 * Finds executables on PATH and runs a program under a deadline, returning its stdout only when it
 * exits cleanly. RunBounded spawns the program with stdout on a pipe and stderr on /dev/null. It
 * reads the pipe until end of output or the deadline, then reaps the child. A child still alive at
 * the deadline is killed with SIGKILL before a blocking reap. WaitForExit lets the reaping loop
 * sleep until the child ends instead of spinning on a non-blocking waitpid.
 */
#include "tests/capture/bounded_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

// Directories are tried in PATH order and the first executable match wins. An empty entry, as in
// "/usr/bin::/bin", stands for the current directory. With PATH unset, only /usr/bin and /bin are
// searched.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

namespace {

// Waits at most timeoutMs for the child to end, without reaping it.
void WaitForExit(pid_t pid, int timeoutMs) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        // No pidfd (an old kernel): a short bounded wait in its place.
        pollfd none{};
        ::poll(&none, 0, std::min(timeoutMs, 5));
        return;
    }
    pollfd exited{fd, POLLIN, 0};
    ::poll(&exited, 1, timeoutMs);
    ::close(fd);
}

}  // namespace

std::optional<std::string> RunBounded(const std::vector<std::string>& argv, int timeoutMs) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the program. The dup2 onto stdout makes a copy without
    // that flag, so only the child's stdout holds the write end.
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<char*> args;
    // posix_spawn takes non-const char pointers, so the arguments are copied into strings owned
    // here, and copy must outlive the spawn.
    std::vector<std::string> copy = argv;
    for (std::string& arg : copy) args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn uses args[0] as a path with no PATH search, which is why callers pass a full
    // path such as the one FindOnPath returns.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Closing the parent's copy of the write end right after the spawn is what lets read return 0
    // once the child closes its stdout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::nullopt;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string output;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{out[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // the deadline check ends the loop
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of output: the program is ending
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    for (;;) {
        // The wait blocks only after a SIGKILL. Otherwise WNOHANG is used so the deadline still
        // applies to a child that closed stdout but kept running.
        const pid_t done = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);  // closed its output but did not end
            timedOut = true;
        } else if (done == 0) {
            // Wake when the child ends (its pidfd turns readable) or at the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // duration_cast truncates, so 0.6 ms left gives 0. The +1 still waits 1 ms rather than
            // polling with no time-out and looping at once.
            WaitForExit(pid, static_cast<int>(std::max<long long>(left.count(), 0) + 1));
        }
    }
    // A timed-out run yields nothing even if some output was read, as does a death by signal or
    // any non-zero exit code.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}
