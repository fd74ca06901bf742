// The assignment window over the in-memory transport, beside a main window that holds the
// Device address, with every message box and file dialog scripted. Replies are delivered at once
// (synchronous poster), so a test answers a request and looks at the outcome straight after.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTableWidget>
#include <initializer_list>
#include <memory>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "tests/core/assign/assignment_records.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/wire_windows.h"

inline constexpr DeviceAddr kTestDevice = MakeDeviceAddr(192, 168, 1, 50);

class AssignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        link_ = std::make_unique<FakeDeviceLink>();
        FakeDeviceLink::UseSynchronousPoster();
        main_ = std::make_unique<TfrmMain>();
        window_ = std::make_unique<TfrmZavAssign>();
        WireWindows(*main_, window_.get(), nullptr);
        main_->ApplyDeviceIdentity(QStringLiteral("192.168.1.50"), QStringLiteral("Plant Room"));
    }

    void TearDown() override {
        EXPECT_EQ(PendingRequestCount(), 0) << "a request was left without its answer";
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        window_.reset();
        main_.reset();
        link_.reset();
    }

    TfrmZavAssign& W() { return *window_; }
    AssignmentTable& T() { return window_->Table; }
    FakeDeviceLink& Link() { return *link_; }

    void Load(std::initializer_list<Rec> records,
              std::initializer_list<const char*> descriptions = {}) {
        FillTable(T(), records, descriptions);
        W().RefreshGrid();
    }

    // Types text into a grid cell and leaves it, as the engineer would.
    void Type(int column, int row, const QString& text) {
        QTableWidgetItem* item = W().sgModuleList->item(row - 1, column);
        ASSERT_NE(item, nullptr) << "no cell at column " << column << ", row " << row;
        item->setText(text);
        W().sgModuleListExit();
    }

    ScriptedMessages messages_;
    std::unique_ptr<FakeDeviceLink> link_;
    std::unique_ptr<TfrmMain> main_;
    std::unique_ptr<TfrmZavAssign> window_;
};
