/*
 * Reads a file through POSIX open and read in 64 KiB chunks and turns errno into the text returned
 * in reason.
 */
#include "core/assign/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& reason) {
    reason.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried and not reported as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A directory opens like a file; reading it says what it is.
            reason = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        // A read of 0 bytes is end of file, so an empty file yields an empty string, not nullopt.
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}
