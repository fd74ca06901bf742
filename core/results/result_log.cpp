#include "core/results/result_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string LogBlock(std::string_view memoText) {
    std::string block;
    while (!memoText.empty()) {
        const std::size_t end = memoText.find('\n');
        block += memoText.substr(0, end);
        block += "\r\n";
        if (end == std::string_view::npos) break;
        memoText.remove_prefix(end + 1);
        // A text ending in a line break still has an empty last line.
        if (memoText.empty()) block += "\r\n";
    }
    block += "\r\n\r\n";
    return block;
}

bool AppendLogBlock(const std::filesystem::path& path, std::string_view block,
                    std::string* reason) {
    const auto fail = [reason](int error) {
        if (reason != nullptr) *reason = std::strerror(error);
        return false;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno);
    // Where the block starts: a block that cannot be written whole is cut off again, so the
    // next block never lands on a torn one (a full disk writes part of a block).
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    int error = 0;
    while (error == 0 && !block.empty()) {
        const ssize_t count = ::write(fd, block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            break;
        }
        block.remove_prefix(static_cast<std::size_t>(count));
    }
    if (error != 0 && sized) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? true : fail(error);
}
