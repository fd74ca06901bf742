// Reading a file whole: its bytes, or the system's reason why not.
#include "core/assign/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/core/temp_dir.h"

namespace fs = std::filesystem;

TEST(WholeFile, ReadsEveryByte) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    // 200,000 bytes with a NUL first and a different last byte, so a read that stops at a NUL or
    // drops the tail would differ.
    std::string big(200000, 'x');
    big[0] = '\0';
    big.back() = 'y';
    WriteFileBytes(dir.FilePath("big.xml"), big);
    WriteFileBytes(dir.FilePath("empty.xml"), "");
    // reason starts stale to show that a successful read clears it; the empty file then reads as
    // an empty string, not nullopt.
    std::string reason = "stale";
    EXPECT_EQ(ReadWholeFile(dir.FilePath("big.xml"), reason), big);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ReadWholeFile(dir.FilePath("empty.xml"), reason), "");
}

TEST(WholeFile, FailuresGiveTheSystemsReason) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    fs::create_directory(dir.FilePath("folder"));
    WriteFileBytes(dir.FilePath("locked.xml"), "x");
    // With no permission bits at all, opening fails for any user but root.
    fs::permissions(dir.FilePath("locked.xml"), fs::perms::none);
    struct Case {
        fs::path path;
        const char* reason;
    };
    // Reasons are the system's texts for ENOENT, EISDIR and ENOTDIR; "locked.xml/inside" uses a
    // plain file as a directory.
    std::vector<Case> cases = {
        {dir.FilePath("missing.xml"), "No such file or directory"},
        {dir.FilePath("no/such/dir/table.xml"), "No such file or directory"},
        {dir.FilePath("folder"), "Is a directory"},
        {dir.FilePath("locked.xml/inside"), "Not a directory"},
    };
    // Root reads any file whatever its permissions.
    if (::geteuid() != 0) cases.push_back({dir.FilePath("locked.xml"), "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string reason;
        EXPECT_EQ(ReadWholeFile(c.path, reason), std::nullopt);
        EXPECT_EQ(reason, c.reason);
    }
}
