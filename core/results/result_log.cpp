#include "core/results/result_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

bool AppendLogBlock(const std::filesystem::path& path, std::string_view block) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool written = true;
    while (written && !block.empty()) {
        const ssize_t count = ::write(fd, block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) block.remove_prefix(static_cast<std::size_t>(count));
    }
    return ::close(fd) == 0 && written;
}
