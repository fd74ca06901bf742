// The assignment listing and "&Show ZAV Assignments" in the main window.
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "assign/assignment_listing.h"
#include "tests/assign/assign_fixture.h"

namespace {

const QStringList kHeading = {"ZAV Assignments", "",
                              "      Chan Point   ZAV   Branch Set Lvl   Branch",
                              "Item   ID    ID  Address  Num    (dBu)    Description"};

}  // namespace

TEST(AssignmentListing, HeadingThenOneLinePerShownRecord) {
    struct Case {
        const char* name;
        std::initializer_list<Rec> records;
        std::initializer_list<const char*> descriptions;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty table", {}, {}, {}},
        {"record with level and description",
         {{8, 2, 123456, -1600}},
         {"Hall"},
         {"   1    1     8  123456     2   -12.50    Hall"}},
        {"not set level, no description, unused record",
         {{318, 255, 999999, kSetLevelNotSet}, {0, 0, 0, 12800}},
         {},
         {"   1   32   318  999999   255   Not Set   ", "   2    0     0       0     0   100.00    "}},
    };
    for (const Case& c : cases) {
        AssignmentTable table;
        FillTable(table, c.records, c.descriptions);
        QStringList lines{"kept"};
        AppendAssignmentListing(table, lines);
        EXPECT_EQ(lines, QStringList{"kept"} + kHeading + c.lines) << c.name;
    }
}

TEST_F(AssignWindowTest, ShowZavAssignmentsFillsMemoAndLog) {
    Load({{8, 1, 42, 256}}, {"Gate"});
    const QString line = "   1    1     8      42     1     2.00    Gate";
    main_->mmoResults->setPlainText("old results");

    main_->mmShowZAVAssignsClick();
    EXPECT_EQ(main_->mmoResults->toPlainText(), (kHeading + QStringList{line}).join('\n'));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    main_->LogFileName = dir.filePath("results.log");
    main_->mmShowZAVAssignsClick();
    QFile log(main_->LogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(logged.contains("ZAV Assignments")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(line)) << logged.toStdString();
}
