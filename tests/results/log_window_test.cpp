// The result log from the window: choosing the file, the overwrite question, the log modes and
// which result sets are written.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/results/result_log.h"
#include "tests/results/results_window.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The block the memo's text makes, as the log file holds it.
QByteArray MemoBlock(const QString& memoText) {
    // Builds the expected bytes from whatever the memo shows, so these tests need not spell out
    // the report's layout.
    return QByteArray::fromStdString(LogBlock(memoText.toStdString()));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT works here because the helper returns void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ResultLogWindow : public ResultsWindowTest {
protected:
    void SetUp() override {
        ResultsWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The file lives in a fresh temporary directory, so at the start of each test it does not
        // exist.
        path = dir.filePath("results.txt");
    }

    void OpenLog(const QString& file) {
        messages.QueueFileName(file);
        window->mmFileOpenLog->trigger();
    }

    // One complete result set read by "Get Results"; `codes` are the records' unfiltered codes,
    // spread over `pages` replies.
    void ReadResultSet(const std::vector<std::uint8_t>& codes, std::uint16_t serialWord = 1,
                       std::size_t pages = 1) {
        window->btnTestResultsClick();
        // Pages are filled evenly: 4 codes over 2 pages gives 2 per page, which means two replies,
        // the first flagged 0x80. Empty codes give 0 per page, and the "start == 0" term still
        // sends one empty page, which is last and breaks the loop.
        const std::size_t perPage = (codes.size() + pages - 1) / pages;
        for (std::size_t start = 0; start < codes.size() || start == 0; start += perPage) {
            std::vector<ResultRecord> records;
            for (std::size_t i = start; i < codes.size() && i < start + perPage; ++i) {
                ResultRecord r = OkRecord(-1280);
                r.unfilteredCode = codes[i];
                records.push_back(r);
            }
            const bool last = start + perPage >= codes.size();
            Reply(ResultsPayload(HeaderFor(serialWord, 1, records.size()), records),
                  last ? 0 : 0x80);
            // Needed as well as the loop condition, since with 0 per page start would never move
            // forward.
            if (last) break;
        }
        ASSERT_TRUE(window->btnTestResults->isEnabled());
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ResultLogWindow, OpenAskSaveDialogThenLogFaultyResultSets) {
    OpenLog(path);
    ASSERT_EQ(messages.Dialogs().size(), 1u);
    const FileDialogRequest& dialog = messages.Dialogs()[0];
    EXPECT_EQ(dialog.title, "Log Results To");
    EXPECT_EQ(dialog.defaultSuffix, "txt");
    EXPECT_EQ(dialog.filters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    // No question is asked because the file does not exist yet.
    EXPECT_TRUE(messages.Shown().empty());  // a new file raises no question
    EXPECT_EQ(window->Session().LogFileName(), path);
    EXPECT_FALSE(window->mmFileOpenLog->isEnabled());
    EXPECT_TRUE(window->mmFileStopLog->isEnabled());
    EXPECT_FALSE(QFile::exists(path));  // created by the first block

    // The default mode logs faults only, so a set with no fault writes nothing.
    ReadResultSet({2, 2});  // no faults: not logged under "Log Faults Only"
    EXPECT_FALSE(QFile::exists(path));
    ReadResultSet({2, 3});
    // Taken right after each set, since the memo then holds only that set's report.
    const QByteArray first = MemoBlock(window->ReportText());
    ReadResultSet({4});
    const QByteArray second = MemoBlock(window->ReportText());
    EXPECT_EQ(ReadAll(path), first + second);
    EXPECT_TRUE(
        first.startsWith("Serial Number: 1, Tests Ran 1, Last at 1980/00/00  0:00:00\r\n\r\n"));
    EXPECT_TRUE(first.endsWith("    OK      0\r\n\r\n\r\n"));

    window->mmFileStopLog->trigger();
    EXPECT_TRUE(window->Session().LogFileName().isEmpty());
    EXPECT_TRUE(window->mmFileOpenLog->isEnabled());
    EXPECT_FALSE(window->mmFileStopLog->isEnabled());
    // After Stop, further sets leave the file as it was.
    ReadResultSet({3});
    EXPECT_EQ(ReadAll(path), first + second);
}

TEST_F(ResultLogWindow, CancelledDialogChangesNothing) {
    OpenLog(QString());
    EXPECT_TRUE(window->Session().LogFileName().isEmpty());
    EXPECT_TRUE(window->mmFileOpenLog->isEnabled());
}

TEST_F(ResultLogWindow, OverwriteQuestionOnAnExistingFile) {
    struct Case {
        int answer;
        bool logging;
        QByteArray contentAfterOpen;
    };
    const Case cases[] = {
        {kButtonYes, true, "<missing>"},  // deleted at once
        {kButtonNo, true, "old\r\n"},     // kept; blocks follow
        {kButtonCancel, false, "old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts with logging stopped, so the open is a fresh one.
        window->mmFileStopLogClick();
        messages.Clear();
        WriteFile(path, "old\r\n");
        messages.QueueAnswer(c.answer);
        OpenLog(path);
        ASSERT_EQ(messages.Shown().size(), 1u);
        const MessageRequest& question = messages.Shown()[0];
        EXPECT_EQ(question.kind, MessageKind::Warning);
        EXPECT_EQ(question.text,
                  "Overwrite existing File?\n\nClick \"No\" to append,\nor \"Cancel\"");
        EXPECT_EQ(question.buttons, kButtonYes | kButtonNo | kButtonCancel);
        EXPECT_FALSE(question.placed);
        EXPECT_EQ(!window->Session().LogFileName().isEmpty(), c.logging);
        EXPECT_EQ(ReadAll(path), c.contentAfterOpen);

        ReadResultSet({3});
        const QByteArray block = MemoBlock(window->ReportText());
        const QByteArray kept = c.answer == kButtonYes ? QByteArray() : QByteArray("old\r\n");
        EXPECT_EQ(ReadAll(path), c.logging ? kept + block : kept);
        // Removed so the next case finds exactly the "old" content it writes.
        QFile::remove(path);
    }
}

TEST_F(ResultLogWindow, LogModesExcludeEachOtherAndMayBothBeOff) {
    OpenLog(path);
    window->mmFileLogAll->trigger();
    EXPECT_TRUE(window->mmFileLogAll->isChecked());
    EXPECT_FALSE(window->mmFileFaultsOnly->isChecked());
    ReadResultSet({2});  // Log All: a clean result set is written too
    const QByteArray clean = MemoBlock(window->ReportText());
    EXPECT_EQ(ReadAll(path), clean);

    window->mmFileFaultsOnly->trigger();
    EXPECT_TRUE(window->mmFileFaultsOnly->isChecked());
    EXPECT_FALSE(window->mmFileLogAll->isChecked());
    // Triggering the checked mode again unticks it rather than switching to the other mode.
    window->mmFileFaultsOnly->trigger();
    EXPECT_FALSE(window->mmFileFaultsOnly->isChecked());
    EXPECT_FALSE(window->mmFileLogAll->isChecked());
    ReadResultSet({3, 4});  // both off: nothing is written
    EXPECT_EQ(ReadAll(path), clean);
}

TEST_F(ResultLogWindow, FaultOnAnEarlierPageLogsTheWholeSet) {
    OpenLog(path);
    // Four codes over two pages; only the first page has a fault, yet the whole set is logged as
    // one block.
    ReadResultSet({3, 2, 2, 2}, 1, 2);  // the fault is on the first of two pages
    const auto memo = MemoLines();
    ASSERT_EQ(memo.size(), 4u + 4u);
    EXPECT_EQ(ReadAll(path), MemoBlock(window->ReportText()));
}

TEST_F(ResultLogWindow, ResultsOfARunningTestAreNotLogged) {
    OpenLog(path);
    window->mmFileLogAll->trigger();
    // Serial word 0x8001 is what this test uses for the set of a still running test; even Log All
    // skips it.
    ReadResultSet({3}, 0x8001);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ResultLogWindow, UnopenableFileIsSkippedWithOneWarningAndLaterBlocksAreWritten) {
    const QString later = dir.filePath("later/results.txt");
    OpenLog(later);
    // Two blocks both fail on the missing folder, yet only one warning is shown, and logging stays
    // on.
    ReadResultSet({3});
    ReadResultSet({3});
    ASSERT_EQ(messages.Shown().size(), 1u);  // once for the run of failures, not per block
    EXPECT_EQ(messages.Shown()[0].text,
              "Could not write the result log \"" + later + "\": No such file or directory");
    EXPECT_EQ(window->Session().LogFileName(), later);  // logging stays on
    ASSERT_TRUE(QDir(dir.path()).mkdir("later"));
    ReadResultSet({4});
    // The two failed blocks are lost for good: the file holds only the block written after the
    // folder appeared.
    EXPECT_EQ(ReadAll(later), MemoBlock(window->ReportText()));
}

}  // namespace
