/*
 * Replaces a file through a temporary sibling. The path's symlink chain is resolved and the target
 * is checked to be no directory and, if it exists, writable. A uniquely named file is then created
 * beside it with O_EXCL, written in full, given the old permission bits, flushed with fsync,
 * closed and renamed over the target. The rename in the same directory is what lets readers see
 * only old or new contents. On any failure the temporary is unlinked and errno is returned as a
 * generic error_code.
 */
#include "core/assign/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The file a write to path lands in: the end of its chain of symbolic links.
fs::path FinalTarget(fs::path path) {
    std::error_code error;
    // The depth of 128 stops link loops. A relative target is resolved against the link's own
    // directory, and a failed read_symlink stops at the current path.
    for (int depth = 0; depth < 128 && fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Opens a new file next to target, named after it with a suffix no other writer uses.
int OpenTemporaryBeside(const fs::path& target, mode_t mode, std::string& name) {
    // The call counter is mixed into the seed, so two calls in one process get different sequences
    // even if random_device repeats.
    static std::atomic<unsigned> calls{0};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(getpid()) ^ (calls++ << 16));
    // sizeof counts the terminating null, so minus 2 gives indexes 0 to 61 over the 62 letters.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target.string() + '.';
        for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name collision (EEXIST) retries with a new name. Any other error returns at once
        // with errno set, and 100 collisions give -1.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        // An interrupted write is retried. A write of 0 bytes counts as failure, so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const fs::path& path, std::string_view contents) {
    std::error_code error;
    return WriteFileAtomically(path, contents, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view contents, std::error_code& error) {
    error.clear();
    const auto fail = [&error](int code) {
        error = std::error_code(code, std::generic_category());
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    const fs::path target = FinalTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);
    if (exists && ::access(target.c_str(), W_OK) != 0) return fail(errno);

    // Until it carries the old file's permissions, nobody else may read the new one.
    std::string temporary;
    // An existing file's copy stays at 0600 until fchmod. A new file gets 0666 less the umask and
    // needs no fchmod.
    const int fd = OpenTemporaryBeside(target, exists ? 0600 : 0666, temporary);
    if (fd < 0) return fail(errno);
    int failure = 0;
    errno = 0;  // a write that takes nothing leaves errno as it was
    // A write that returned 0 leaves errno at 0, and it is then reported as EIO.
    if (!WriteAll(fd, contents)) failure = errno != 0 ? errno : EIO;
    // The mask keeps the permission and setuid/setgid/sticky bits without the file type. If fchmod
    // fails, the replacement goes on.
    if (failure == 0 && exists) static_cast<void>(::fchmod(fd, existing.st_mode & 07777));
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    // A close error is kept only when nothing failed before, so the first failure is the one
    // reported.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure == 0) return true;
    ::unlink(temporary.c_str());
    return fail(failure);
}
