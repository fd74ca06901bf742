// Log blocks: CR LF line ends, the two-empty-line separator, appending, unopenable files.
#include <gtest/gtest.h>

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
}

}  // namespace
