// File > "Export Results…": the last complete result set (every page) written as CSV through the
// message seam, a QA cycle's per-module summary, nothing before a set was read, and a failed
// write reported with the system's reason. Also the trend store filling from every set.
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "assign/Zavassignform.h"
#include "tests/results/results_window.h"
#include "tests/support/wire_windows.h"

namespace {

constexpr std::uint16_t kRead = 0x0C0A;

class ExportResults : public ResultsWindowTest {
public:
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a constructor;
    // a bad directory still fails the test here and again at every write.
    ExportResults() { EXPECT_TRUE(dir.isValid()); }

    // Queues the name the save dialog will hand back, then fires the menu item; the path is
    // returned whether or not the window wrote anything to it.
    QString ExportTo(const QString& name) {
        const QString path = dir.filePath(name);
        messages.QueueFileName(path);
        window->mmFileExportResults->trigger();
        return path;
    }
    static std::string Contents(const QString& path) {
        QFile file(path);
        // A readable sentinel, so a file that was never written fails the comparison and shows
        // why.
        if (!file.open(QIODevice::ReadOnly)) return "(missing)";
        return file.readAll().toStdString();
    }
    // One result set of two pages: items 1-2, then item 3.
    void ReadTwoPages() {
        window->btnTestResultsClick();
        ResultRecord unknown = OkRecord(kNoLevel, 2);
        unknown.unfilteredCode = 0;
        // Flag 0x80 marks this page as not the last one. The record with unfiltered code 0 exports
        // as UNKNWN and has no level, so its two dBu columns stay empty.
        Reply(ResultsPayload(HeaderFor(9, 4, 2), {OkRecord(-1280, 1), unknown}), 0x80);
        // -1344 exports as -10.50, like -1280 as -10.00 (divided by 128); with no set level its
        // set_level column is empty, and code 3 with two faults exports as "FAULT-,2".
        ResultRecord fault = OkRecord(-1344, 3);
        fault.setLevel = kNoLevel;
        fault.unfilteredCode = 3;
        fault.unfilteredFaults = 2;
        Reply(ResultsPayload(HeaderFor(9, 4, 1), {fault}));
        // The button comes back only once the last page has arrived, so this proves the set is
        // complete.
        ASSERT_TRUE(window->btnTestResults->isEnabled());
    }

    QTemporaryDir dir;
};

TEST_F(ExportResults, MenuItemSitsInTheFileMenuWithCtrlE) {
    ASSERT_NE(window->mmFileExportResults, nullptr);
    EXPECT_EQ(window->mmFileExportResults->text(), "E&xport Results…");
    EXPECT_EQ(window->mmFileExportResults->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    const QList<QAction*> items = window->mnuFile->actions();
    const auto at = items.indexOf(window->mmFileExportResults);
    ASSERT_GE(at, 1);
    // Between the log mode items and "&Exit", each set apart by a separator.
    EXPECT_TRUE(items[at - 1]->isSeparator());
    ASSERT_LT(at + 2, items.size());
    EXPECT_TRUE(items[at + 1]->isSeparator());
    EXPECT_EQ(items[at + 2], window->mmFileExit);
}

TEST_F(ExportResults, NothingReadYetSaysSoWithoutADialog) {
    window->mmFileExportResults->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.LastText(), "No results have been read yet, so there is nothing to export.");
    EXPECT_TRUE(messages.Dialogs().empty());

    // A set whose second page never came is not complete either.
    window->btnTestResultsClick();
    // The first page promises more with 0x80, and the second never comes, so the set is incomplete
    // and export still refuses.
    Reply(ResultsPayload(HeaderFor(9, 4, 1), {OkRecord(-1280)}), 0x80);
    NoReply();
    messages.Clear();
    window->mmFileExportResults->trigger();
    EXPECT_EQ(messages.LastText(), "No results have been read yet, so there is nothing to export.");
}

TEST_F(ExportResults, WritesEveryPageOfTheLastSet) {
    // Without statistics the CSV has only the ten base columns that the expected text lists.
    window->mmTrackStatistics->setChecked(false);
    ReadTwoPages();
    const QString path = ExportTo("results.csv");
    ASSERT_EQ(messages.Dialogs().size(), 1u);
    EXPECT_EQ(messages.Dialogs()[0].defaultSuffix, "csv");
    EXPECT_EQ(messages.Dialogs()[0].title, "Export Results To");
    // Streams the unexpected message, if any, into the failure output.
    EXPECT_TRUE(messages.Shown().empty()) << messages.LastText().toStdString();
    EXPECT_EQ(Contents(path),
              "item,delta_s,channel,branch,set_level_dbu,reading_dbu,unfiltered_result,"
              "unfiltered_faults,filtered_result,filtered_faults\n"
              "1,1.00,1,1,-10.00,-10.00,OK,0,OK,0\n"
              "2,1.00,1,2,,,UNKNWN,0,OK,0\n"
              "3,1.00,1,3,,-10.50,FAULT-,2,OK,0\n");

    // A newer set replaces the older one; a cancelled dialog writes nothing.
    window->btnTestResultsClick();
    Reply(ResultsPayload(HeaderFor(10, 5, 1), {OkRecord(-1408, 4)}));
    messages.Clear();
    // No file name is queued this time, so the dialog comes back cancelled: nothing is written and
    // no message is shown.
    window->mmFileExportResults->trigger();
    ASSERT_EQ(messages.Dialogs().size(), 1u);
    EXPECT_TRUE(messages.Shown().empty());
    ExportTo("newer.csv");
    EXPECT_EQ(Contents(dir.filePath("newer.csv")),
              ResultsCsvHeader(false) + "\n1,1.00,1,4,-11.00,-11.00,OK,0,OK,0\n");
}

TEST_F(ExportResults, TrackedStatisticsAddTheirColumns) {
    // With tracking on, item 1 gets -10.0 and then -10.5 from sets 5 and 6: a count of 2, a mean
    // of -10.250 and a sample deviation of sqrt(2 × 0.25² / 1) ≈ 0.354. Only the last reading
    // appears in the level columns.
    window->mmTrackStatistics->setChecked(true);
    for (std::uint16_t serial : {5, 6}) {
        window->btnTestResultsClick();
        Reply(ResultsPayload(HeaderFor(serial, serial, 2),
                             {OkRecord(serial == 5 ? -1280 : -1344, 1), OkRecord(kNoLevel, 2)}));
    }
    const QString path = ExportTo("stats.csv");
    EXPECT_EQ(Contents(path), ResultsCsvHeader(true) +
                                  "\n1,1.00,1,1,-10.50,-10.50,OK,0,OK,0,2,-10.250,0.354\n"
                                  "2,1.00,1,2,,,OK,0,OK,0,,,\n");
}

TEST_F(ExportResults, FailedWriteSaysFileAndReason) {
    ReadTwoPages();
    // A directory already holds the chosen name, so opening it for writing fails and the message
    // ends with the system's own reason.
    QDir(dir.path()).mkdir("taken");
    const QString path = ExportTo("taken");
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.LastText(), "Could not export the results to " + path + ":\nIs a directory");

    messages.Clear();
    // The parent folder is missing, which gives a different reason text.
    const QString missing = ExportTo("no-such-folder/results.csv");
    EXPECT_EQ(messages.LastText(),
              "Could not export the results to " + missing + ":\nNo such file or directory");
}

TEST_F(ExportResults, QaCycleExportsTheModuleSummary) {
    TfrmZavAssign assign;
    WireWindows(*window, &assign, nullptr);
    // Only branch 2 of channel 1 has a module, so item 1's module_address column stays empty.
    assign.Table.count = 1;
    assign.Table.records[0].Point_ID = 8;  // channel 1
    assign.Table.records[0].Branch_Number = 2;
    assign.Table.records[0].ZAV_Address = 1002;
    assign.SetSynced(true);
    window->Session().SetUpdatePeriod(3);
    window->edNumTests->setText("1");
    window->edNumTests->setModified(true);
    // Exit is called directly after marking the field modified, so one test per QA cycle takes
    // effect; this becomes the "tests" column of 1.
    window->edNumTestsExit();

    window->btnStartQATClick(window->btnStartQAT);
    Reply({});      // reset results
    Reply({1, 0});  // start test
    // Advancing by the session's countdown makes the cycle send its read, which the next line
    // checks by its code.
    Tick(window->Session().Countdown());
    ASSERT_EQ(link.Last().code, kRead);
    ResultRecord faulty = OkRecord(-1280, 2);
    faulty.unfilteredCode = 3;
    faulty.unfilteredFaults = 4;
    // The faulty record's four unfiltered faults become its "faults" column, and the cycle ends
    // after this set.
    Reply(ResultsPayload(HeaderFor(1, 1, 2), {OkRecord(-1280, 1), faulty}));
    ASSERT_FALSE(window->Qa().Active());

    const QString path = ExportTo("qa.csv");
    EXPECT_EQ(Contents(path),
              "item,module_address,channel,branch,faults,tests\n"
              "1,,1,1,0,1\n"
              "2,1002,1,2,4,1\n");
    // The assignment window is a local object, so it is detached before it goes out of scope.
    window->SetAssignmentWindow(nullptr, nullptr);
}

TEST_F(ExportResults, EverySetFeedsTheTrend) {
    ReadTwoPages();
    window->btnTestResultsClick();
    // Item 1 read again at -1408 (-11.0), so its channel 1, branch 1 series holds two points in
    // time order.
    Reply(ResultsPayload(HeaderFor(10, 5, 1), {OkRecord(-1408, 1)}));
    const std::vector<TrendItem> items = window->Trend().Items();
    ASSERT_EQ(items.size(), 3u);
    const auto unit1 = window->Trend().Points({1, 1});
    ASSERT_EQ(unit1.size(), 2u);
    EXPECT_DOUBLE_EQ(unit1[0].readingDbu, -10.0);
    EXPECT_DOUBLE_EQ(unit1[1].readingDbu, -11.0);
    EXPECT_LE(unit1[0].timeS, unit1[1].timeS);
    // The third item is the record whose unfiltered code was 3.
    EXPECT_TRUE(items[2].faulted);
}

}  // namespace
