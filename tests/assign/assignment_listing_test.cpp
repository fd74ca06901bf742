// "&Show ZAV Assignments" in the main window: the listing in the memo and the log.
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "tests/assign/assign_fixture.h"

namespace {

// The four heading lines the listing opens with, the blank second line included; the memo must
// hold exactly these, then one line per record.
const QStringList kHeading = {"ZAV Assignments", "",
                              "      Chan Point   ZAV   Branch Set Lvl   Branch",
                              "Item   ID    ID  Address  Num    (dBu)    Description"};

}  // namespace

TEST_F(AssignWindowTest, ShowZavAssignmentsFillsMemoAndLog) {
    Load({{8, 1, 42, 256}}, {"Gate"});
    // Point id 8 lists as channel 1, ZAV address 42 sits in the address column, and the set level
    // 256 loaded into the record lists as 2.00 dBu.
    const QString line = "   1    1     8      42     1     2.00    Gate";
    // Text already in the memo must be replaced by the listing, not added to.
    main_->mmoResults->setPlainText("old results");

    main_->mmShowZAVAssignsClick();
    EXPECT_EQ(main_->mmoResults->toPlainText(), (kHeading + QStringList{line}).join('\n'));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With a log file named in the session, the same command also writes the heading and the
    // record line to that file.
    main_->Session().SetLogFileName(dir.filePath("results.log"));
    main_->mmShowZAVAssignsClick();
    QFile log(main_->Session().LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(logged.contains("ZAV Assignments")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(line)) << logged.toStdString();
}
