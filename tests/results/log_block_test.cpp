// Log blocks: CR LF line ends, the two-empty-line separator, appending, unopenable files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "results/result_log.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ResultLog, BlockEndsEveryLineWithCrLfThenTwoEmptyLines) {
    // Each "\n" becomes CR LF, including the empty line between the header and the record, and two
    // empty lines then follow the block.
    EXPECT_EQ(LogBlock("Serial Number: 5\n\n   1  OK"),
              QByteArray("Serial Number: 5\r\n\r\n   1  OK\r\n\r\n\r\n"));
    EXPECT_EQ(LogBlock("one line"), QByteArray("one line\r\n\r\n\r\n"));
    // Empty text adds no line of its own: only the two separator line ends remain.
    EXPECT_EQ(LogBlock(""), QByteArray("\r\n\r\n"));
}

TEST(ResultLog, AppendsAfterExistingContentAndCreatesMissingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("log.txt");
    // The file does not exist before the first call, so this also shows that the file is created.
    ASSERT_TRUE(AppendLogBlock(path, LogBlock("first")));
    ASSERT_TRUE(AppendLogBlock(path, LogBlock("second")));
    EXPECT_EQ(ReadAll(path), QByteArray("first\r\n\r\n\r\nsecond\r\n\r\n\r\n"));
}

TEST(ResultLog, UnopenableFileReportsFailureAndWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("no-such-dir/log.txt");
    EXPECT_FALSE(AppendLogBlock(path, LogBlock("lost")));
    // A failed open must not leave a file behind.
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
