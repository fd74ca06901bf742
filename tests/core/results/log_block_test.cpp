// Log blocks: CR LF line ends, the two-empty-line separator, appending, unopenable files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include <filesystem>

#include "core/results/result_log.h"
#include "tests/core/temp_dir.h"

namespace {

TEST(ResultLog, BlockEndsEveryLineWithCrLfThenTwoEmptyLines) {
    EXPECT_EQ(LogBlock("Serial Number: 5\n\n   1  OK"),
              std::string("Serial Number: 5\r\n\r\n   1  OK\r\n\r\n\r\n"));
    EXPECT_EQ(LogBlock("one line"), std::string("one line\r\n\r\n\r\n"));
    EXPECT_EQ(LogBlock(""), std::string("\r\n\r\n"));
    // A memo ending in a line break has an empty last line.
    EXPECT_EQ(LogBlock("last\n"), std::string("last\r\n\r\n\r\n\r\n"));
}

TEST(ResultLog, AppendsAfterExistingContentAndCreatesMissingFiles) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::filesystem::path path = dir.FilePath("log.txt");
    ASSERT_TRUE(AppendLogBlock(path, LogBlock("first")));
    ASSERT_TRUE(AppendLogBlock(path, LogBlock("second")));
    EXPECT_EQ(ReadFileBytes(path), std::string("first\r\n\r\n\r\nsecond\r\n\r\n\r\n"));
}

TEST(ResultLog, UnopenableFileReportsFailureAndWritesNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::filesystem::path path = dir.FilePath("no-such-dir/log.txt");
    EXPECT_FALSE(AppendLogBlock(path, LogBlock("lost")));
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string reason;
    EXPECT_FALSE(AppendLogBlock(path, LogBlock("lost"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

// A full disk writes part of a block: the part is cut off again, so the file holds whole blocks
// only and the next block does not land on a fragment.
TEST(ResultLog, BlockThatDoesNotFitIsCutOffAndTheNextOneStandsWhole) {
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::filesystem::path path = dir.FilePath("log.txt");
    const std::string first = LogBlock(std::string(1000, 'a'));
    ASSERT_TRUE(AppendLogBlock(path, first));

    // Also for root: the file may not grow past 1 kB + 100 bytes while the long block is written.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = first.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string reason;
    const bool written = AppendLogBlock(path, LogBlock(std::string(500, 'b')), &reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(ReadFileBytes(path), first);
    ASSERT_TRUE(AppendLogBlock(path, LogBlock("next")));
    EXPECT_EQ(ReadFileBytes(path), first + LogBlock("next"));
}

}  // namespace
