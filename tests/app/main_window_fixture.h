// A shown main window over the in-memory transport, with every message box scripted. The
// assignment and schedule windows exist as in the program, so the window commands reach them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "schedules/Zavscheduleform.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/wait.h"
#include "tests/support/wire_windows.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        link_ = std::make_unique<FakeDeviceLink>();
        window_ = std::make_unique<TfrmMain>();
        assign_ = std::make_unique<TfrmZavAssign>();
        schedules_ = std::make_unique<TfrmSchedules>();
        WireWindows(*window_, assign_.get(), schedules_.get());
        window_->show();
    }

    void TearDown() override {
        // Whatever was sent and answered has been handled: nothing left pending, no frame lost.
        EXPECT_TRUE(HandlePostedEvents());
        if (checkPools_) {
            EXPECT_EQ(PendingRequestCount(), 0);
            EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        }
        schedules_.reset();
        assign_.reset();
        window_.reset();
        link_.reset();
    }

    TfrmMain& Window() { return *window_; }
    FakeDeviceLink& Link() { return *link_; }

    // Answers every request still awaiting a reply with "no reply", as often as answering
    // makes new ones (bounded), so that tests of other windows' commands end clean.
    void DrainRequests() {
        for (int round = 0; round < 5; ++round) {
            bool answered = false;
            for (std::size_t i = 0; i < link_->Requests().size(); ++i) {
                if (link_->Requests()[i].wantsReply && !link_->Requests()[i].answered) {
                    link_->NoReply(i);
                    answered = true;
                }
            }
            EXPECT_TRUE(HandlePostedEvents());
            if (!answered) return;
        }
    }

    // Runs the window's events until a message box has been shown (bounded).
    bool WaitForMessage(std::size_t count = 1) {
        return WaitUntil([&] { return messages_.Shown().size() >= count; }, 3000);
    }

    ScriptedMessages messages_;
    bool checkPools_ = true;
    std::unique_ptr<FakeDeviceLink> link_;
    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<TfrmZavAssign> assign_;
    std::unique_ptr<TfrmSchedules> schedules_;
};
