// Replacing a file whole: new and existing files, permissions, links, and failures that must
// leave everything as it was.
#include "core/assign/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/core/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Counts every entry in the directory, so a temporary file left beside the target raises the
// count.
int FileCount(const fs::path& dir) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
    return count;
}

}  // namespace

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path path = dir.FilePath("table.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadFileBytes(path), "first");
    // This write replaces an existing file and carries an embedded NUL, so the contents must be
    // written by length, not as a C string.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0x", 8)));
    EXPECT_EQ(ReadFileBytes(path), std::string("second\0x", 8));
    // Only table.xml remains: no temporary file is left after either write.
    EXPECT_EQ(FileCount(dir.Path()), 1);
}

TEST(AtomicFile, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path path = dir.FilePath("kept.xml");
    // The file gets mode 0640 before the replacement, and the new file must end up with exactly
    // those bits.
    WriteFileBytes(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFile, LinkIsFollowedAndStaysALink) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    WriteFileBytes(dir.FilePath("target.xml"), "old");
    // A relative link; writing through it must update target.xml and leave link.xml a symbolic
    // link rather than a plain file.
    fs::create_symlink("target.xml", dir.FilePath("link.xml"));
    ASSERT_TRUE(WriteFileAtomically(dir.FilePath("link.xml"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.FilePath("link.xml")));
    EXPECT_EQ(ReadFileBytes(dir.FilePath("target.xml")), "new");
}

TEST(AtomicFile, FailuresChangeNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    fs::create_directory(dir.FilePath("folder"));
    // A missing parent directory, a directory as the target and an empty path all fail; afterwards
    // the folder is still a directory and still the only entry, so no temporary file was left.
    EXPECT_FALSE(WriteFileAtomically(dir.FilePath("no/such/dir/table.xml"), "x"));
    EXPECT_FALSE(WriteFileAtomically(dir.FilePath("folder"), "x"));
    EXPECT_FALSE(WriteFileAtomically("", "x"));
    EXPECT_TRUE(fs::is_directory(dir.FilePath("folder")));
    EXPECT_EQ(FileCount(dir.Path()), 1);
}

// A failed write says why, in the system's words, and leaves nothing behind.
TEST(AtomicFile, FailureGivesTheSystemsReason) {
    // The error_code overload reports the system error: EISDIR for a directory, and ENOENT for a
    // missing parent and for an empty path.
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    fs::create_directory(dir.FilePath("folder"));
    const struct {
        fs::path path;
        std::errc reason;
    } cases[] = {
        {dir.FilePath("folder"), std::errc::is_a_directory},
        {dir.FilePath("missing") / "out.csv", std::errc::no_such_file_or_directory},
        {fs::path(), std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        std::error_code error;
        EXPECT_FALSE(WriteFileAtomically(c.path, "x", error)) << c.path;
        EXPECT_EQ(error, std::make_error_code(c.reason)) << c.path << ": " << error.message();
    }
    EXPECT_EQ(FileCount(dir.Path()), 1);

    // The error starts set, so the test shows a successful write clears it rather than leaving it
    // untouched.
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(WriteFileAtomically(dir.FilePath("ok.csv"), "x", error));
    EXPECT_FALSE(error);
}
