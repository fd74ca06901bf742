/*
 * Runs the executable named by ZAV_CLI_EXECUTABLE in a forked child, with stdout and stderr on
 * separate pipes. Both are collected until both close or the deadline passes. ReadSome decides
 * when each pipe is finished. RunCli then kills the child if time ran out, reaps it, and records
 * the elapsed time and exit code. Lines splits captured text for the tests.
 */
#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there; false at end of file.
bool ReadSome(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
    // EINTR counts as still open so the next poll retries. End of file and any other read error
    // close the stream.
    return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, int timeoutMs) {
    CliRun run;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]), ::close(outPipe[1]);
        return run;
    }
    std::vector<std::string> argv{ZAV_CLI_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    const auto started = Clock::now();
    const pid_t pid = ::fork();
    // In the child the O_CLOEXEC pipe ends vanish at exec while the dup2 copies stay as stdout and
    // stderr. Exit code 127 marks a failed execv.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]), ::close(errPipe[0]);
        return run;
    }

    const auto deadline = started + std::chrono::milliseconds(timeoutMs);
    bool outOpen = true, errOpen = true, timedOut = false;
    while (outOpen || errOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        // poll ignores an entry with a negative fd, so a stream already closed is no longer
        // watched.
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                         {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left)) <= 0) continue;
        // POLLHUP is handled too, so end of file reaches ReadSome and closes the stream.
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP)))
            outOpen = ReadSome(outPipe[0], run.out);
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP)))
            errOpen = ReadSome(errPipe[0], run.err);
    }
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // elapsed runs from before the fork to after the reap, so it includes start-up and any kill.
    run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (!timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
