// The main window's status bar against a simulated Device over the real UDP transport: a Device
// that stops answering during automatic updates turns the link red with the time and count,
// and a log file that cannot be written mid-run gives one warning and shows in the bar.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include "app/status_bar.h"
#include "protocol/device_protocol.h"
#include "tests/e2e/console_with_device.h"

namespace {

class StatusEndToEnd : public ConsoleWithDevice {
protected:
    void TearDown() override {
        // A stopped simulator is let go on before it is stopped for good.
        if (sim_ && sim_->Pid() > 0) ::kill(sim_->Pid(), SIGCONT);
        ConsoleWithDevice::TearDown();
    }

    void SetUpdatePeriod(int seconds) {
        main_->edUpdatePeriod->setText(QString::number(seconds));
        main_->edUpdatePeriod->setModified(true);
        main_->edUpdatePeriodExit();
    }
    QString LinkText() const { return main_->Status().LinkLabel()->text(); }
    bool LinkRed() const {
        return main_->Status().LinkLabel()->palette().color(QPalette::WindowText) ==
               QColor(Qt::red);
    }
    void GetResults() {
        main_->btnTestResults->click();
        ASSERT_FALSE(main_->btnTestResults->isEnabled()) << "the request was not sent";
        ASSERT_TRUE(WaitUntil([&] { return main_->btnTestResults->isEnabled(); }, 8000))
            << sim_->Output();
    }
};

TEST_F(StatusEndToEnd, StoppedDeviceTurnsTheLinkRedWithinOnePeriodAndItsReplyClearsIt) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.150"));
    constexpr int kPeriod = 4;
    SetUpdatePeriod(kPeriod);
    main_->cbxAutoUpdate->click();
    ASSERT_TRUE(WaitUntil([&] { return LinkText().startsWith("Last reply "); }, 5000))
        << LinkText().toStdString() << sim_->Output();
    EXPECT_FALSE(LinkRed());

    ASSERT_EQ(::kill(sim_->Pid(), SIGSTOP), 0);
    const QTime stopped = QTime::currentTime();
    // The next update goes out within a period and is given up after the reply time-out.
    const QRegularExpression silent(
        "^No reply from 127\\.0\\.0\\.150 since (\\d\\d:\\d\\d:\\d\\d) \\((\\d+) missed\\)$");
    ASSERT_TRUE(WaitUntil([&] { return silent.match(LinkText()).hasMatch(); },
                          (kPeriod + 2) * 1000 + kReplyTimeoutMs))
        << LinkText().toStdString();
    const auto match = silent.match(LinkText());
    EXPECT_EQ(match.captured(2), "1");
    const QTime since = QTime::fromString(match.captured(1), "HH:mm:ss");
    EXPECT_LE(std::abs(stopped.secsTo(since)), kPeriod + 1) << match.captured(1).toStdString();
    EXPECT_TRUE(LinkRed());
    EXPECT_TRUE(messages_.Shown().empty()) << "timer-driven failures show no box";

    // A second unanswered update counts on from the same time.
    ASSERT_TRUE(WaitUntil([&] { return LinkText().endsWith("(2 missed)"); },
                          (kPeriod + 2) * 1000 + kReplyTimeoutMs))
        << LinkText().toStdString();
    EXPECT_EQ(silent.match(LinkText()).captured(1), match.captured(1));

    ASSERT_EQ(::kill(sim_->Pid(), SIGCONT), 0);
    ASSERT_TRUE(WaitUntil([&] { return LinkText().startsWith("Last reply "); },
                          (kPeriod + 2) * 1000 + kReplyTimeoutMs))
        << LinkText().toStdString();
    EXPECT_TRUE(LinkText().endsWith(", 2 missed")) << LinkText().toStdString();
    EXPECT_FALSE(LinkRed());
    main_->cbxAutoUpdate->click();
}

// The log file replaced by a directory mid-run: opening it for writing fails for every user,
// root included (a read-only directory would not stop root).
TEST_F(StatusEndToEnd, LogThatCannotBeWrittenMidRunWarnsOnceAndTheBarSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.151"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("results.txt");
    messages_.QueueFileName(path);
    main_->mmFileOpenLog->trigger();
    main_->mmFileLogAll->trigger();
    QLabel* label = main_->Status().LogLabel();
    EXPECT_EQ(label->text(), "Logging to results.txt");

    ASSERT_NO_FATAL_FAILURE(GetResults());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray logged = file.readAll();
    file.close();
    EXPECT_TRUE(logged.startsWith("Serial Number: ")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Results read at"));
    EXPECT_TRUE(messages_.Shown().empty());

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkdir("results.txt"));
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(GetResults());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].text, "Could not write the result log \"" +
                                             QDir::toNativeSeparators(path) + "\": Is a directory");
    EXPECT_TRUE(QRegularExpression("^Log write failed since \\d\\d:\\d\\d:\\d\\d$")
                    .match(label->text())
                    .hasMatch())
        << label->text().toStdString();

    ASSERT_TRUE(QDir(dir.path()).rmdir("results.txt"));
    ASSERT_NO_FATAL_FAILURE(GetResults());
    EXPECT_EQ(label->text(), "Logging to results.txt");
    EXPECT_EQ(messages_.Shown().size(), 1u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("Serial Number: "));
}

}  // namespace
