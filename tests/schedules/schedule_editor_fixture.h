// The schedule editor shown headless over a fake transport, with scripted messages: loading
// answered in blocks, typing, committing, the requests it sent.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/device_protocol.h"
#include "schedules/Zavscheduleform.h"
#include "tests/core/schedules/schedule_fixtures.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"

// Slot 0 is empty, slot 1 is the schedule the editor opens on (sequence number 8).
inline std::vector<ScheduleRecord> ThreeSchedules() {
    return {
        MakeSchedule(0, "Spare"),
        MakeSchedule(8, "Nightly", 1, kMonday | kFriday, kLiveReport | 0x0830, 1830, 43199, 30),
        MakeSchedule(12, "Weekend", 0, kSunday | kSaturday, kDontSaveOK, 0, kScheduleDayEnd, 1800)};
}

inline std::vector<std::string> ListTexts(const QComboBox* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
    return texts;
}

class ScheduleEditorTest : public ::testing::Test {
protected:
    ScheduleEditorTest() {
        FakeDeviceLink::UseSynchronousPoster();
        window.move(150, 100);
    }

    // Shows the window and answers its load with the first `bytes` bytes of `records` laid out
    // as the Device's table, in blocks of at most 432 bytes.
    void ShowAndLoad(const std::vector<ScheduleRecord>& records, int bytes = kScheduleTableBytes) {
        window.show();
        AnswerLoad(TableBytes(records), bytes);
    }

    void AnswerLoad(const std::vector<std::uint8_t>& table, int bytes) {
        int offset = 0;
        do {
            const int index = LastRead();
            ASSERT_GE(index, 0);
            ASSERT_EQ(RequestOffset(link.Requests()[static_cast<std::size_t>(index)].payload),
                      offset);
            const int count = std::min(432, bytes - offset);
            const std::uint8_t flags = offset + count < bytes ? kFlagMoreFollows : 0;
            link.Reply(static_cast<std::size_t>(index), 0, TableSlice(table, offset, count), flags);
            offset += count;
        } while (offset < bytes);
    }

    int LastRead() const { return link.FindLast(0x0C00, 0xFFD2); }
    int LastWrite() const { return link.FindLast(0x0C01, 0xFFD2); }

    // The record a write request carried, and the slot it went to.
    ScheduleRecord Written(int index, int* slot) const {
        const auto& payload = link.Requests()[static_cast<std::size_t>(index)].payload;
        ScheduleRecord record{};
        std::memcpy(&record, payload.data() + 4, sizeof record);
        *slot = RequestOffset(payload) / kScheduleRecordSize;
        return record;
    }

    // Types into an edit as the engineer would, replacing its text, without committing.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }
    static void Leave(QLineEdit* edit, Qt::FocusReason reason = Qt::TabFocusReason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(edit, &out);
    }

    const ScheduleRecord& Slot(int slot) {
        return window.Table().records[static_cast<std::size_t>(slot)];
    }

    QPoint QuestionPlace() const {
        const QRect frame = window.frameGeometry();
        return {frame.left() + frame.width() / 2 - 124, frame.top() + frame.height() / 2 - 60};
    }

    ScriptedMessages messages;
    FakeDeviceLink link;
    TfrmSchedules window;
};
