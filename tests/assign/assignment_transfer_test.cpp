// Upload and Download against scripted Device replies: the block requests, what each reply does to
// the table, the messages, and the buttons.
#include <QCheckBox>
#include <QGroupBox>
#include <array>
#include <cstring>

#include "protocol/device_protocol.h"
#include "tests/assign/assign_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using DeviceTable = std::array<AssignmentRecord, kAssignmentSlots>;

// Bounds-checked: a payload too short fails the test instead of being read past.
std::uint16_t U16(const Bytes& bytes, std::size_t at) {
    static_cast<void>(bytes.at(at + 1));
    return le::ReadU16(bytes.data() + at);
}

// An upload reply: offset, announced count, then the data carried.
Bytes UploadReply(std::uint16_t offset, std::uint16_t announced, const Bytes& data) {
    Bytes payload;
    le::AppendU16(payload, offset);
    le::AppendU16(payload, announced);
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

Bytes ImageBytes(const DeviceTable& table, int offset, int length) {
    const auto* image = reinterpret_cast<const std::uint8_t*>(table.data());
    return Bytes(image + offset, image + offset + length);
}

DeviceTable DeviceWith(std::initializer_list<std::pair<int, Rec>> used) {
    DeviceTable table{};
    for (const auto& slot : used) table[slot.first] = MakeRecord(slot.second);
    return table;
}

DeviceTable DeviceWithUsed(int used) {
    DeviceTable table{};
    for (int i = 0; i < used; ++i)
        table[i] = MakeRecord(
            {static_cast<std::uint16_t>(8 + 10 * (i / 8)), static_cast<std::uint8_t>(i % 8 + 1),
             static_cast<std::uint32_t>(1000 + i), static_cast<std::int16_t>(-i)});
    return table;
}

}  // namespace

class AssignTransferTest : public AssignWindowTest {
protected:
    bool ControlsEnabled() { return W().gbxEdit->isEnabled() && W().gbxTableOptions->isEnabled(); }

    // Answers upload requests from the Device table, blockBytes at a time, as a Device would
    // (56 records fill the 470-byte reply buffer).
    // Returns the number of requests served.
    int ServeUpload(const DeviceTable& device, int blockBytes = 448) {
        int served = 0;
        while (served < 20) {
            const int index = Link().FindLast(0x0C00, 0xFFD8);
            if (index < 0 || Link().Requests()[index].answered) break;
            const FakeDeviceLink::Request& request = Link().Requests()[index];
            const int offset = U16(request.payload, 0);
            const int length =
                std::min({blockBytes, int(U16(request.payload, 2)), kAssignmentImageSize - offset});
            const bool more = offset + length < kAssignmentImageSize;
            Link().Reply(index, 0, UploadReply(offset, length, ImageBytes(device, offset, length)),
                         more ? 0x80 : 0);
            ++served;
        }
        return served;
    }

    // Acknowledges download requests until none is waiting; returns the (offset, length) pairs.
    std::vector<std::pair<int, int>> AcknowledgeDownload() {
        std::vector<std::pair<int, int>> blocks;
        while (blocks.size() < 20) {
            const int index = Link().FindLast(0x0C01, 0xFFD8);
            if (index < 0 || Link().Requests()[index].answered) break;
            const FakeDeviceLink::Request& request = Link().Requests()[index];
            EXPECT_EQ(request.flags, 2);
            EXPECT_EQ(request.address, kTestDevice);
            const int offset = U16(request.payload, 0);
            const int length = U16(request.payload, 2);
            EXPECT_EQ(request.payload.size(), 4u + length);
            EXPECT_EQ(Bytes(request.payload.begin() + 4, request.payload.end()),
                      ImageBytes(T().records, offset, length));
            blocks.emplace_back(offset, length);
            Link().Reply(index, 0, {});
        }
        return blocks;
    }

    QPoint Placed() {
        const QRect frame = W().frameGeometry();
        return {frame.left() + frame.width() / 2 - 100, frame.top() + frame.height() / 2 - 50};
    }

    void ExpectOneMessage(MessageKind kind, const QString& text) {
        ASSERT_EQ(messages_.Shown().size(), 1u);
        const MessageRequest& shown = messages_.Shown()[0];
        EXPECT_EQ(shown.kind, kind);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.buttons, kButtonOk);
        EXPECT_EQ(shown.topLeft, Placed());
    }
};

TEST_F(AssignTransferTest, UploadReadsWholeImageBlockByBlock) {
    const DeviceTable device = DeviceWithUsed(12);
    W().btnUploadClick();
    ASSERT_EQ(Link().Requests().size(), 1u);
    const FakeDeviceLink::Request& first = Link().Requests()[0];
    EXPECT_EQ(first.code, 0x0C00);
    EXPECT_EQ(first.target, 0xFFD8);
    EXPECT_EQ(first.flags, 2);
    EXPECT_EQ(first.address, kTestDevice);
    EXPECT_EQ(first.payload, (Bytes{0x00, 0x00, 0x80, 0x0A}));  // offset 0, 2688 bytes
    EXPECT_FALSE(ControlsEnabled());
    EXPECT_FALSE(W().IsSynced());

    EXPECT_EQ(ServeUpload(device), 6);
    // Each request asks for the rest from where the last block ended.
    for (std::size_t i = 1; i < Link().Requests().size(); ++i) {
        const Bytes& payload = Link().Requests()[i].payload;
        EXPECT_EQ(U16(payload, 0), 448 * i);
        EXPECT_EQ(U16(payload, 2), kAssignmentImageSize - 448 * i);
    }
    EXPECT_EQ(T().count, 12);
    EXPECT_EQ(W().sgModuleList->rowCount(), 12);
    EXPECT_EQ(std::memcmp(T().records.data(), device.data(), kAssignmentImageSize), 0);
    EXPECT_TRUE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(AssignTransferTest, CountAfterUploadWithAndWithoutShowAll) {
    DeviceTable device = DeviceWithUsed(12);
    device[20] = MakeRecord({88, 1, 4242});
    for (const bool showAll : {true, false}) {
        SCOPED_TRACE(showAll ? "Show All Records" : "used records only");
        W().cbxShowAll->setChecked(showAll);
        W().btnUploadClick();
        ServeUpload(device);
        EXPECT_EQ(T().count, showAll ? 21 : 12);
        EXPECT_EQ(W().sgModuleList->rowCount(), showAll ? 21 : 12);
        if (showAll) {
            EXPECT_EQ(W().CellText(1, 13), "0");
            EXPECT_EQ(W().CellText(1, 20), "0");
            EXPECT_EQ(W().CellText(4, 21), "4242");
        }
        EXPECT_TRUE(W().IsSynced());
    }
}

TEST_F(AssignTransferTest, ShortReplyMakesNextRequestAskForTheRest) {
    const DeviceTable device = DeviceWithUsed(50);
    W().btnUploadClick();
    // Announces 400 bytes but carries 300, and does not say that more follows.
    Link().Reply(0, 0, UploadReply(0, 400, ImageBytes(device, 0, 300)), 0);
    ASSERT_EQ(Link().Requests().size(), 2u);
    EXPECT_EQ(Link().Requests()[1].payload, (Bytes{44, 1, 0x54, 0x09}));  // offset 300, 2388
    ServeUpload(device);
    EXPECT_EQ(T().count, 50);
    EXPECT_EQ(std::memcmp(T().records.data(), device.data(), kAssignmentImageSize), 0);
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignTransferTest, BytesBeyondImageAreDropped) {
    W().btnUploadClick();
    Bytes data(16, 0x11);
    Link().Reply(0, 0, UploadReply(2680, 16, data), 0);
    EXPECT_EQ(T().records[335].ZAV_Address, 0x111111u);
    EXPECT_EQ(T().records[335].Point_ID, 0x1111);
    // Slot 335 is used but slot 0 is not: without Show All the table shows nothing.
    EXPECT_EQ(T().count, 0);
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignTransferTest, UploadFailuresKeepWhatCameAndReenableButtons) {
    const DeviceTable device = DeviceWithUsed(80);  // more than one block
    struct Case {
        const char* name;
        std::function<void(FakeDeviceLink&, std::size_t)> answerSecond;
        MessageKind kind;
        QString text;  // empty: nothing shown
    };
    const Case cases[] = {
        {"no reply", [](FakeDeviceLink& link, std::size_t i) { link.NoReply(i); },
         MessageKind::Error, "Device failed to respond"},
        {"error status", [](FakeDeviceLink& link, std::size_t i) { link.Reply(i, 3, {}); },
         MessageKind::Warning, "Device responded with error status 3"},
        {"payload too short",
         [](FakeDeviceLink& link, std::size_t i) {
             link.Reply(i, 0, {1, 0});
         },
         MessageKind::Error, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        Load({{8, 1, 1000}, {8, 2, 1001}, {8, 3, 999}}, {"first", "second", "gone"});
        W().btnUploadClick();
        Link().Reply(0, 0, UploadReply(0, 448, ImageBytes(device, 0, 448)), 0x80);
        ASSERT_EQ(Link().Requests().size(), 2u);
        c.answerSecond(Link(), 1);

        if (c.text.isEmpty())
            EXPECT_TRUE(messages_.Shown().empty());
        else
            ExpectOneMessage(c.kind, c.text);
        EXPECT_EQ(T().count, 56);  // the first block's records
        const std::vector<std::string> descriptions = Descriptions(T());
        EXPECT_EQ(std::vector<std::string>(descriptions.begin(), descriptions.begin() + 3),
                  (std::vector<std::string>{"first", "second", ""}));
        EXPECT_FALSE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
    }
}

TEST_F(AssignTransferTest, UploadThatCannotStartLeavesEmptyTable) {
    Load({{8, 1, 5}});
    Link().SetSendsFail(true);
    W().btnUploadClick();
    EXPECT_EQ(T().count, 0);
    EXPECT_EQ(W().sgModuleList->rowCount(), 1);
    EXPECT_EQ(W().CellText(4, 1), "");
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Upload not sent: the request could not be sent");
}

TEST_F(AssignTransferTest, UploadWhoseNextRequestCannotBeSentIsNotSynced) {
    const DeviceTable device = DeviceWithUsed(80);
    W().btnUploadClick();
    Link().SetSendsFail(true);
    Link().Reply(0, 0, UploadReply(0, 448, ImageBytes(device, 0, 448)), 0x80);
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(messages_.LastText().startsWith("Upload incomplete"));
    EXPECT_EQ(T().count, 56);
}

TEST_F(AssignTransferTest, DescriptionsReturnToTheirAddressesAfterUpload) {
    Load({{8, 1, 100}, {8, 2, 200}}, {"Hall", "Yard"});
    W().btnUploadClick();
    ServeUpload(DeviceWith({{0, {8, 1, 200}}, {1, {18, 1, 300}}, {2, {18, 2, 100}}}));
    EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{"Yard", "", "Hall"}));
    EXPECT_EQ(W().CellText(6, 3), "Hall");
}

TEST_F(AssignTransferTest, ShowingWindowDuringTransferKeepsButtonsDisabled) {
    W().btnUploadClick();
    ASSERT_FALSE(ControlsEnabled());
    W().show();
    EXPECT_FALSE(ControlsEnabled());
    // Neither transfer starts a second one over the first's state.
    W().btnUploadClick();
    W().btnDownloadClick();
    EXPECT_EQ(Link().Requests().size(), 1u);
    ServeUpload(DeviceWithUsed(3));
    EXPECT_TRUE(ControlsEnabled());
    W().hide();
    W().show();
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(AssignTransferTest, DownloadBlockSizes) {
    struct Case {
        const char* name;
        int count;
        bool showAll;
        std::vector<std::pair<int, int>> blocks;
    };
    const std::vector<std::pair<int, int>> full = {{0, 464},    {464, 464},  {928, 464},
                                                   {1392, 464}, {1856, 464}, {2320, 368}};
    const Case cases[] = {
        {"full table with Show All", 3, true, full},
        {"336 records need no terminator", 336, false, full},
        {"10 records and the terminator", 10, false, {{0, 88}}},
        {"empty table sends the terminator", 0, false, {{0, 8}}},
        {"57 records fill one block", 57, false, {{0, 464}}},
        {"58 records spill the terminator", 58, false, {{0, 464}, {464, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        FillTable(T(), {});
        const DeviceTable device = DeviceWithUsed(c.count);
        std::copy(device.begin(), device.end(), T().records.begin());
        T().records[c.count < 336 ? c.count : 0].ZAV_Address = c.count < 336 ? 77 : 1000;  // junk
        T().count = c.count;
        W().cbxShowAll->setChecked(c.showAll);
        W().SetSynced(false);

        W().btnDownloadClick();
        EXPECT_FALSE(ControlsEnabled());
        EXPECT_EQ(AcknowledgeDownload(), c.blocks);

        if (c.count < 336 && !c.showAll) {
            // The slot after the last record went out as the empty record.
            const Bytes terminator(T().Image() + 8 * c.count, T().Image() + 8 * c.count + 8);
            EXPECT_EQ(terminator, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}));
        }
        ExpectOneMessage(MessageKind::Information, "Table successfully downloaded");
        EXPECT_TRUE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
    }
}

TEST_F(AssignTransferTest, DownloadFailuresReportAndReenable) {
    struct Case {
        const char* name;
        std::function<void(FakeDeviceLink&)> second;  // what happens to the second block
        MessageKind kind;
        QString text;
    };
    const Case cases[] = {
        {"error status", [](FakeDeviceLink& link) { link.Reply(1, 5, {}); }, MessageKind::Warning,
         "Device responded with error status 5"},
        {"no reply", [](FakeDeviceLink& link) { link.NoReply(1); }, MessageKind::Error,
         "Device failed to respond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        FillTable(T(), {});
        W().cbxShowAll->setChecked(true);
        W().SetSynced(false);
        W().btnDownloadClick();
        Link().Reply(0, 0, {});
        ASSERT_EQ(Link().Requests().size(), 2u);
        c.second(Link());
        ExpectOneMessage(c.kind, c.text);
        EXPECT_EQ(Link().Requests().size(), 2u);  // nothing resent
        EXPECT_FALSE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
    }
}

TEST_F(AssignTransferTest, DownloadWhoseNextBlockCannotBeSentIsNoSuccess) {
    FillTable(T(), {});
    W().cbxShowAll->setChecked(true);
    W().btnDownloadClick();
    Link().SetSendsFail(true);
    Link().Reply(0, 0, {});
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_NE(messages_.LastText(), "Table successfully downloaded");
    EXPECT_TRUE(messages_.LastText().startsWith("Download incomplete"));
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(AssignTransferTest, DownloadStopsOnFailedCheckAndSendsRepairedTable) {
    Load({{8, 2, 0}});  // branch without address: the check stops the download
    W().btnDownloadClick();
    EXPECT_TRUE(Link().Requests().empty());
    EXPECT_TRUE(ControlsEnabled());

    Load({{18, 1, 5}, {8, 1, 6}});
    messages_.Clear();
    messages_.QueueAnswer(kButtonYes);
    W().btnDownloadClick();
    ASSERT_EQ(Link().Requests().size(), 1u);
    const Bytes& payload = Link().Requests()[0].payload;
    EXPECT_EQ(U16(payload, 4), 6);      // address 6 first after the sort
    EXPECT_EQ(U16(payload, 4 + 4), 8);  // on point id 8
    AcknowledgeDownload();
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignTransferTest, DownloadThatCannotStartSaysSo) {
    Load({{8, 1, 5}});
    Link().SetSendsFail(true);
    W().btnDownloadClick();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Download not sent: the request could not be sent");
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(W().IsSynced());
}

// With the request table full the first block's answer could reach nobody: nothing goes out, the
// window says so and both group boxes stay usable.
TEST_F(AssignTransferTest, FirstBlockWithTheRequestTableFullSaysSo) {
    struct Case {
        const char* name;
        void (TfrmZavAssign::*click)();
        QString text;
    };
    const Case cases[] = {
        {"upload", &TfrmZavAssign::btnUploadClick,
         "Upload not sent: the request could not be sent"},
        {"download", &TfrmZavAssign::btnDownloadClick,
         "Download not sent: the request could not be sent"},
    };
    const DeviceAddr filler = MakeDeviceAddr(10, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({{8, 1, 5}});
        messages_.Clear();
        std::vector<std::uint16_t> fillers;
        while (RequestTableFreeCount() > 0) {
            fillers.push_back(static_cast<std::uint16_t>(0x7000 + fillers.size()));
            ASSERT_EQ(RegisterReplyHandler(filler, nullptr, fillers.back()), 0);
        }
        (W().*(c.click))();
        for (std::uint16_t transaction : fillers) DispatchReply(filler, transaction, nullptr);
        EXPECT_TRUE(Link().Requests().empty());
        ExpectOneMessage(MessageKind::Warning, c.text);
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(W().TransferRunning());
    }
}
