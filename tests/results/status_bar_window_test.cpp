// The main window's status bar over the in-memory Device link: a silent Device turns the link
// section red and a reply clears it; the ping names the Device; "Results read at" ends the report
// in the box but never reaches the log; log write failures warn once per run and show in the
// bar; a QA run shows its cycle and countdown.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "app/status_bar.h"
#include "core/results/result_log.h"
#include "results/timings.h"
#include "tests/app/ping_payload.h"
#include "tests/results/results_window.h"

// Readable failures for the texts compared here.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr std::uint16_t kRead = 0x0C0A;
constexpr std::uint16_t kPing = 0x0010;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool IsRed(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

class StatusBarWindow : public ResultsWindowTest {
public:
    StatusBarWindow() {
        window->Status().SetClock([this] { return now; });
    }

    // The clock at h:m:s of the day, the steady clock in step (plus ms).
    void SetTime(int h, int m, int s, int ms = 0) {
        const int second = h * 3600 + m * 60 + s;
        now = {std::chrono::milliseconds(second * 1000LL + ms), second};
    }
    // The update timer's tick with the clock one second on.
    void TickSecond(int times = 1) {
        for (int i = 0; i < times; ++i) {
            now.steady += std::chrono::seconds(1);
            now.secondOfDay += 1;
            Tick();
        }
    }
    // Ticks until `done` holds, at most one update period; returns the ticks taken.
    int TickUntil(const std::function<bool()>& done) {
        int ticks = 0;
        while (!done() && ticks < kDefaultUpdatePeriodSeconds) {
            TickSecond();
            ++ticks;
        }
        EXPECT_TRUE(done());
        return ticks;
    }
    void TurnOnAutoUpdate() {
        window->cbxAutoUpdate->setChecked(true);
        window->cbxAutoUpdateClick();
    }
    std::vector<std::uint8_t> Results(std::vector<std::uint8_t> codes = {2}) const {
        std::vector<ResultRecord> records;
        for (std::uint8_t code : codes) {
            ResultRecord r = OkRecord(-1280);
            r.unfilteredCode = code;
            records.push_back(r);
        }
        return ResultsPayload(HeaderFor(1, 1, records.size()), records);
    }
    QString LinkText() const { return window->Status().LinkLabel()->text(); }
    QString MemoLast() const {
        return window->mmoResults->toPlainText().split(QLatin1Char('\n')).last();
    }

    LinkInstant now;
};

TEST_F(StatusBarWindow, SectionsSitInTheMainWindowsStatusBar) {
    const ConsoleStatusBar& bar = window->Status();
    for (QLabel* label : {bar.DeviceLabel(), bar.LinkLabel(), bar.LogLabel(), bar.QaLabel()})
        EXPECT_EQ(label->parentWidget(), window->statusBar());
    EXPECT_EQ(bar.DeviceLabel()->text(), "127.0.0.1");
    EXPECT_EQ(LinkText(), "");
    EXPECT_EQ(bar.LogLabel()->text(), "Not logging");
    EXPECT_TRUE(bar.QaLabel()->isHidden());
}

// An automatic update that goes unanswered, given up by the transport or by the update timer's
// own watchdog: red within one update period, dated by the request; a reply clears it.
TEST_F(StatusBarWindow, SilentDeviceTurnsTheLinkRedWithinOnePeriodAndAReplyClearsIt) {
    const struct {
        const char* name;
        bool watchdog;
    } cases[] = {{"transport time-out", false}, {"watchdog", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->edIpAddr->setText(c.watchdog ? "10.0.0.2" : "10.0.0.1");  // a fresh Device
        window->edIpAddr->setModified(true);
        window->edIpAddrExit();
        const QString address = c.watchdog ? "10.0.0.2" : "10.0.0.1";
        EXPECT_EQ(LinkText(), "");
        SetTime(8, 0, 0);
        TurnOnAutoUpdate();
        TickSecond();  // the first request, at 08:00:01
        ASSERT_EQ(link.Last().code, kRead);
        EXPECT_EQ(LinkText(), "") << "nothing settled yet";

        int ticks = 1;
        if (c.watchdog) {
            ticks += TickUntil([&] { return !LinkText().isEmpty(); });
        } else {
            TickSecond(3);
            ticks += 3;
            NoReply();
        }
        EXPECT_LT(ticks, kDefaultUpdatePeriodSeconds);
        EXPECT_EQ(LinkText(), "No reply from " + address + " since 08:00:01 (1 missed)");
        EXPECT_TRUE(IsRed(window->Status().LinkLabel()));
        EXPECT_TRUE(messages.Shown().empty()) << "timer-driven failures show no box";

        // The next update, one period after the first, is not answered either: the count goes
        // on, the time stays that of the first unanswered request.
        const std::size_t before = Sent(kRead);
        TickUntil([&] { return Sent(kRead) > before; });
        if (c.watchdog)
            TickUntil([&] { return !LinkText().endsWith("(1 missed)"); });
        else
            NoReply();
        EXPECT_EQ(LinkText(), "No reply from " + address + " since 08:00:01 (2 missed)");

        const std::size_t third = Sent(kRead);
        TickUntil([&] { return Sent(kRead) > third; });
        now.steady += std::chrono::milliseconds(25);
        Reply(Results());
        EXPECT_EQ(LinkText(), "Last reply " +
                                  QString::fromStdString(FormatTimeOfDay(now.secondOfDay)) +
                                  ", round trip 25 ms, 2 missed");
        EXPECT_FALSE(IsRed(window->Status().LinkLabel()));

        window->cbxAutoUpdate->setChecked(false);
        window->cbxAutoUpdateClick();
    }
}

TEST_F(StatusBarWindow, UnansweredPingAndQaReadTurnTheLinkRed) {
    SetTime(9, 30, 0);
    window->btnPingClick();
    ASSERT_EQ(link.Last().code, kPing);
    SetTime(9, 30, 3);
    NoReply();
    EXPECT_EQ(LinkText(), "No reply from 127.0.0.1 since 09:30:00 (1 missed)");
    EXPECT_TRUE(IsRed(window->Status().LinkLabel()));

    // An answer with an error status is an answer too.
    SetTime(9, 31, 0);
    window->btnPingClick();
    SetTime(9, 31, 0, 8);
    ReplyStatus(3);
    EXPECT_EQ(LinkText(), "Last reply 09:31:00, round trip 8 ms, 1 missed");
    EXPECT_FALSE(IsRed(window->Status().LinkLabel()));

    // A QA run's read: unanswered, it is sent again, and the bar says so at once.
    window->Session().SetUpdatePeriod(2);
    window->btnStartQATClick(window->btnStartQAT);
    Reply({});      // reset
    Reply({1, 0});  // start test
    SetTime(9, 32, 0);
    Tick(2);
    ASSERT_EQ(link.Last().code, kRead);
    SetTime(9, 32, 3);
    NoReply();
    ASSERT_EQ(link.Last().code, kRead) << "sent again";
    EXPECT_EQ(LinkText(), "No reply from 127.0.0.1 since 09:32:00 (1 missed)");
    EXPECT_TRUE(IsRed(window->Status().LinkLabel()));
    window->StopQATest();
}

TEST_F(StatusBarWindow, PingNamesTheDeviceUntilTheAddressChanges) {
    SetTime(7, 0, 0);
    window->btnPingClick();
    SetTime(7, 0, 0, 40);
    Reply(PingPayload().Text(0x0002, "ZAV-17").Text(0x0822, "Hall B").Bytes());
    EXPECT_EQ(window->Status().DeviceLabel()->text(), "127.0.0.1, ZAV-17, Hall B");
    EXPECT_EQ(LinkText(), "Last reply 07:00:00, round trip 40 ms, 0 missed");

    window->btnPingClick();
    Reply(PingPayload().Text(0x0822, "Hall C").Bytes());  // no name this time
    EXPECT_EQ(window->Status().DeviceLabel()->text(), "127.0.0.1, Hall C");

    window->edIpAddr->setText("192.168.4.20");
    window->edIpAddr->setModified(true);
    window->edIpAddrExit();
    EXPECT_EQ(window->Status().DeviceLabel()->text(), "192.168.4.20");
    EXPECT_EQ(LinkText(), "") << "nothing is known of the new Device yet";
}

TEST_F(StatusBarWindow, ResultsReadAtEndsTheReportAndIsTheOnlySuchLine) {
    SetTime(14, 5, 9);
    window->btnTestResultsClick();
    Reply(Results());
    EXPECT_EQ(MemoLast(), "Results read at 14:05:09");
    EXPECT_FALSE(window->ReportText().contains("Results read at"));
    EXPECT_EQ(window->ReportText() + "\nResults read at 14:05:09",
              window->mmoResults->toPlainText());

    // A page that brings only the header's remains appends to the old report: the old age goes,
    // the new one ends the box.
    SetTime(14, 6, 0);
    window->btnTestResultsClick();
    Reply({1, 0, 0});
    const QStringList lines = window->mmoResults->toPlainText().split('\n');
    EXPECT_EQ(lines.filter("Results read at").size(), 1);
    EXPECT_EQ(lines.last(), "Results read at 14:06:00");
    EXPECT_EQ(lines[lines.size() - 2], "Incomplete Response Header");

    // A failed read leaves the report, and its age, as they were.
    window->btnTestResultsClick();
    NoReply();
    EXPECT_EQ(MemoLast(), "Results read at 14:06:00");
}

TEST_F(StatusBarWindow, LogKeepsItsBytesWithoutTheReadAtLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("results.txt");
    messages.QueueFileName(path);
    window->mmFileOpenLogClick();
    EXPECT_EQ(window->Status().LogLabel()->text(), "Logging to results.txt");
    SetTime(10, 0, 0);
    window->btnTestResultsClick();
    Reply(Results({3}));
    const QByteArray log = ReadAll(path);
    EXPECT_FALSE(log.contains("Results read at"));
    EXPECT_EQ(log, QByteArray::fromStdString(LogBlock(window->ReportText().toStdString())));
    EXPECT_TRUE(log.endsWith("  FAULT-    0    OK      0\r\n\r\n\r\n")) << log.toStdString();
}

// The log's directory is a file: every block fails, one warning names the file and the reason.
TEST_F(StatusBarWindow, LogWriteFailureWarnsOncePerRunAndTheBarFollows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath("logs");
    const QString path = blocker + "/results.txt";
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    messages.QueueFileName(path);
    window->mmFileOpenLogClick();
    window->mmFileLogAll->trigger();
    QLabel* label = window->Status().LogLabel();

    SetTime(11, 0, 0);
    for (int i = 0; i < 3; ++i) {
        window->btnTestResultsClick();
        Reply(Results());
        SetTime(11, 1, i);
    }
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Warning,
                  "Could not write the result log \"" + QDir::toNativeSeparators(path) +
                      "\": Not a directory",
                  100, 50);
    EXPECT_EQ(label->text(), "Log write failed since 11:00:00");
    EXPECT_TRUE(IsRed(label));
    EXPECT_EQ(window->Status().Log().BlocksWritten(), 0) << "failed blocks are never logged";
    EXPECT_EQ(window->Session().LogFileName(), path) << "logging stays on";

    // The directory is there again: the next block is written and the bar recovers.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    window->btnTestResultsClick();
    Reply(Results());
    EXPECT_EQ(label->text(), "Logging to results.txt");
    EXPECT_FALSE(IsRed(label));
    EXPECT_EQ(window->Status().Log().BlocksWritten(), 1);
    EXPECT_EQ(ReadAll(path),
              QByteArray::fromStdString(LogBlock(window->ReportText().toStdString())));

    // A new run of failures warns again, once.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    SetTime(12, 0, 0);
    for (int i = 0; i < 2; ++i) {
        window->btnTestResultsClick();
        Reply(Results());
    }
    EXPECT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(label->text(), "Log write failed since 12:00:00");

    window->mmFileStopLogClick();
    EXPECT_EQ(label->text(), "Not logging");
    EXPECT_FALSE(IsRed(label));
}

TEST_F(StatusBarWindow, QaRunShowsItsCycleAndTheNextReadsCountdown) {
    window->Session().SetUpdatePeriod(3);
    window->edNumTests->setText("2");
    window->edNumTests->setModified(true);
    window->edNumTestsExit();
    QLabel* qa = window->Status().QaLabel();

    window->btnStartQATClick(window->btnStartQAT);
    EXPECT_FALSE(qa->isHidden());
    EXPECT_EQ(qa->text(), "Cycle 1 of 2");
    Reply({});      // reset
    Reply({1, 0});  // start test: the countdown runs
    EXPECT_EQ(qa->text(), "Cycle 1 of 2, next read in 3 sec");
    Tick(2);
    EXPECT_EQ(qa->text(), "Cycle 1 of 2, next read in 1 sec");
    Tick();
    ASSERT_EQ(link.Last().code, kRead);
    Reply(ResultsPayload(HeaderFor(1, 1, 1), {OkRecord(-1280)}));
    EXPECT_EQ(qa->text(), "Cycle 2 of 2") << "waiting for the Device to take the next test";
    Reply({2, 0});
    EXPECT_EQ(qa->text(), "Cycle 2 of 2, next read in 3 sec");
    Tick(3);
    Reply(ResultsPayload(HeaderFor(2, 2, 1), {OkRecord(-1280)}));
    EXPECT_FALSE(window->Qa().Active());
    EXPECT_TRUE(qa->isHidden());
    EXPECT_EQ(MemoLast(), "QA Test Finished. There are no modules with faults.");
    EXPECT_TRUE(window->mmoResults->toPlainText().contains("\nResults read at "));
}

}  // namespace
