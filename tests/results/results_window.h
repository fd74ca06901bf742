// A main window on the in-memory Device link, with scripted message boxes and replies delivered
// synchronously. The update timer never ticks by itself here: tests call tmrUpdateTimer().
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/Zavtestviewerform.h"
#include "tests/core/results/results_payload.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"

// Members are public so that tables of cases can drive the fixture from lambdas.
class ResultsWindowTest : public ::testing::Test {
public:
    ResultsWindowTest() {
        window = std::make_unique<TfrmMain>();
        window->show();  // first showing: protocol start-up on the fake link, field defaults
        FakeDeviceLink::UseSynchronousPoster();
        window->tmrUpdate->setInterval(3600 * 1000);
    }
    ~ResultsWindowTest() override { window.reset(); }

    // Answers request `index` (default: the newest) with status 0 and the payload.
    void Reply(const std::vector<std::uint8_t>& payload, std::uint8_t flags = 0, int index = -1) {
        link.Reply(Index(index), 0, payload, flags);
    }
    void ReplyStatus(std::uint8_t status, int index = -1) { link.Reply(Index(index), status, {}); }
    void NoReply(int index = -1) { link.NoReply(Index(index)); }

    std::size_t Sent(std::uint16_t code) const {
        std::size_t n = 0;
        for (const auto& r : link.Requests()) n += r.code == code;
        return n;
    }

    // The report in the box, line by line, without its "Results read at" line (the status bar
    // tests check that line).
    std::vector<std::string> MemoLines() const {
        std::vector<std::string> lines;
        const QString text = window->ReportText();
        if (text.isEmpty()) return lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines.push_back(line.toStdString());
        return lines;
    }

    // The box's kind, text and top-left corner `left` / `up` pixels from the window's centre.
    void ExpectMessage(const MessageRequest& shown, MessageKind kind, const QString& text, int left,
                       int up) const {
        EXPECT_EQ(shown.kind, kind) << shown.text.toStdString();
        EXPECT_EQ(shown.text, text);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(shown.placed) << shown.text.toStdString();
        EXPECT_EQ(shown.topLeft, QPoint(frame.left() + frame.width() / 2 - left,
                                        frame.top() + frame.height() / 2 - up))
            << shown.text.toStdString();
    }

    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) window->tmrUpdateTimer();
    }

    FakeDeviceLink link;  // before the window: its first showing opens the link on this fake
    ScriptedMessages messages;
    std::unique_ptr<TfrmMain> window;

private:
    std::size_t Index(int index) const {
        return index < 0 ? link.Requests().size() - 1 : static_cast<std::size_t>(index);
    }
};
