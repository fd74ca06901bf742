// Export Results and the trend store against a simulated Device: a result set read over several
// pages is exported whole, row for row what the report printed, and feeds one point per unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/results/results_export.h"
#include "tests/e2e/console_with_device.h"

namespace {

class ExportEndToEnd : public ConsoleWithDevice {};

// The report line's columns as the CSV writes them: channel, branch, set level, reading, word.
QStringList ReportColumns(const QString& line) {
    const auto cell = [](const QString& text) {
        const QString trimmed = text.trimmed();
        return trimmed == "NO SET" || trimmed == "UNKNWN" ? QString() : trimmed;
    };
    return {line.mid(11, 4).trimmed(), line.mid(15, 5).trimmed(), cell(line.mid(22, 8)),
            cell(line.mid(30, 8)), line.mid(40, 6).trimmed()};
}

TEST_F(ExportEndToEnd, ExportHasEveryPageOfTheReportAndTheTrendAPointPerUnit) {
    // 12 units, two of them faulty, five records per reply: three pages.
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.86", {"--units", "12", "--faulty", "2", "--test-seconds",
                                                 "0.2", "--max-records", "5"}));
    main_->mmTrackStatistics->setChecked(false);
    QueueTest();
    GetFinishedResults();
    const QStringList report = Memo().mid(4);
    ASSERT_EQ(report.size(), 12) << main_->mmoResults->toPlainText().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    messages_.QueueFileName(dir.filePath("results.csv"));
    const std::size_t before = messages_.Shown().size();
    main_->mmFileExportResults->trigger();
    EXPECT_EQ(messages_.Shown().size(), before) << messages_.LastText().toStdString();
    QFile file(dir.filePath("results.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0].toStdString(), ResultsCsvHeader(false));
    int faulty = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(report[i].toStdString() + " / " + rows[i + 1].toStdString());
        const QStringList cells = rows[i + 1].split(',');
        ASSERT_EQ(cells.size(), 10);
        EXPECT_EQ(cells[0], QString::number(i + 1));
        const QStringList columns = ReportColumns(report[i]);
        EXPECT_EQ((QStringList{cells[2], cells[3], cells[4], cells[5], cells[6]}), columns);
        faulty += cells[6].startsWith("FAULT");
    }
    EXPECT_EQ(faulty, 2);

    // The trend store took the same set: one point per unit, faults marked.
    const std::vector<TrendItem> items = main_->Trend().Items();
    ASSERT_EQ(items.size(), 12u);
    int faultedItems = 0;
    for (const TrendItem& item : items) {
        EXPECT_EQ(item.points, 1u);
        faultedItems += item.faulted;
    }
    EXPECT_EQ(faultedItems, 2);
}

}  // namespace
