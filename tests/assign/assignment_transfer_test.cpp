// Upload and Download against scripted Device replies: the block requests, what each reply does to
// the table, the messages, the buttons, the progress strip and Cancel.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <cstring>
#include <functional>

#include "assign/transfer_progress.h"
#include "tests/support/wait.h"
#include "protocol/device_protocol.h"
#include "tests/assign/assign_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using DeviceTable = std::array<AssignmentRecord, kAssignmentSlots>;

// Bounds-checked: a payload too short fails the test instead of being read past.
std::uint16_t U16(const Bytes& bytes, std::size_t at) {
    // The value is discarded: at() is called only so that it throws when at + 1 lies past the end.
    static_cast<void>(bytes.at(at + 1));
    return le::ReadU16(bytes.data() + at);
}

// An upload reply: offset, announced count, then the data carried.
Bytes UploadReply(std::uint16_t offset, std::uint16_t announced, const Bytes& data) {
    // Header is two little-endian u16 values, offset then announced count; for example offset 448
    // and count 448 give C0 01 C0 01 ahead of the data.
    Bytes payload;
    le::AppendU16(payload, offset);
    le::AppendU16(payload, announced);
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

Bytes ImageBytes(const DeviceTable& table, int offset, int length) {
    // The records are read as the raw 8-byte-per-slot image the Device holds; offset + length must
    // stay within the 2688-byte image (336 slots of 8).
    const auto* image = reinterpret_cast<const std::uint8_t*>(table.data());
    return Bytes(image + offset, image + offset + length);
}

DeviceTable DeviceWith(std::initializer_list<std::pair<int, Rec>> used) {
    // Value-initialised, so every slot not listed stays all-zero.
    DeviceTable table{};
    for (const auto& slot : used) table[slot.first] = MakeRecord(slot.second);
    return table;
}

DeviceTable DeviceWithUsed(int used) {
    DeviceTable table{};
    // Record i gets point id 8 + 10*(i/8), branch i%8 + 1, ZAV address 1000 + i and set level -i;
    // for example i = 9 gives point id 18, branch 2, address 1009, level -9, so every record is
    // distinct.
    for (int i = 0; i < used; ++i)
        table[i] = MakeRecord(
            {static_cast<std::uint16_t>(8 + 10 * (i / 8)), static_cast<std::uint8_t>(i % 8 + 1),
             static_cast<std::uint32_t>(1000 + i), static_cast<std::int16_t>(-i)});
    return table;
}

// Notes, for every message shown, whether the window's group boxes were usable at that moment;
// the scripted messages beneath answer it.
class ControlsAtMessage final : public UserMessages {
public:
    // Installs itself as the messages handler and keeps the one it replaced, so the fixture's
    // scripted handler still answers every call.
    explicit ControlsAtMessage(std::function<bool()> enabled) : enabled_(std::move(enabled)) {
        next_ = SetMessages(this);
    }
    // Puts the replaced handler back; copying is deleted because two copies would each restore it.
    ~ControlsAtMessage() override { SetMessages(next_); }
    ControlsAtMessage(const ControlsAtMessage&) = delete;
    ControlsAtMessage& operator=(const ControlsAtMessage&) = delete;

    // Samples the predicate before forwarding, so the entry records the controls as they were
    // while the message was up.
    int ShowMessage(const MessageRequest& request) override {
        enabledWhenShown.push_back(enabled_());
        return next_->ShowMessage(request);
    }
    QString AskSaveFileName(const FileDialogRequest& r) override {
        return next_->AskSaveFileName(r);
    }
    QString AskOpenFileName(const FileDialogRequest& r) override {
        return next_->AskOpenFileName(r);
    }
    void Beep() override { next_->Beep(); }

    // One entry per message shown, in the order shown.
    std::vector<bool> enabledWhenShown;

private:
    std::function<bool()> enabled_;
    UserMessages* next_ = nullptr;
};

// Everything of the window's table that the engineer can see or that a transfer could change.
struct WindowState {
    // The table's raw image, all 2688 bytes, unused slots included.
    Bytes image;
    int count = 0;
    std::vector<std::pair<std::uint32_t, std::string>> descriptions;
    std::vector<std::string> cells;  // row by row, every column
    bool synced = false;
    std::string syncedLabel;
};

}  // namespace

class AssignTransferTest : public AssignWindowTest {
protected:
    // Both group boxes must be enabled; a transfer disables them and each way it ends must bring
    // both back.
    bool ControlsEnabled() { return W().gbxEdit->isEnabled() && W().gbxTableOptions->isEnabled(); }

    // Answers upload requests from the Device table, blockBytes at a time, as a Device would
    // (56 records fill the 470-byte reply buffer).
    // Returns the number of requests served.
    int ServeUpload(const DeviceTable& device, int blockBytes = 448) {
        int served = 0;
        // Capped at 20 so a window that keeps asking cannot hang the test; a whole image at 448
        // bytes takes 6 requests.
        while (served < 20) {
            // Only the newest upload request is answered, and only while it is still waiting; if
            // it is already answered the window sent nothing further.
            const int index = Link().FindLast(0x0C00, 0xFFD8);
            if (index < 0 || Link().Requests()[index].answered) break;
            const FakeDeviceLink::Request& request = Link().Requests()[index];
            const int offset = U16(request.payload, 0);
            // Serves the smallest of the block size, what was asked and what remains; for example
            // offset 2240 asking 448 gets 448 and ends exactly at 2688.
            const int length =
                std::min({blockBytes, int(U16(request.payload, 2)), kAssignmentImageSize - offset});
            // Flag 0x80 tells the window more follows; the block that reaches 2688 goes out with
            // 0, which ends the upload.
            const bool more = offset + length < kAssignmentImageSize;
            Link().Reply(index, 0, UploadReply(offset, length, ImageBytes(device, offset, length)),
                         more ? 0x80 : 0);
            ++served;
        }
        return served;
    }

    // Acknowledges download requests until none is waiting, storing each block in written_;
    // returns the (offset, length) pairs.
    std::vector<std::pair<int, int>> AcknowledgeDownload() {
        std::vector<std::pair<int, int>> blocks;
        // Capped at 20 blocks so a window that keeps sending cannot hang the test.
        while (blocks.size() < 20) {
            // Download blocks go out as code 0x0C01 to target 0xFFD8; the loop answers the newest
            // one while it is unanswered.
            const int index = Link().FindLast(0x0C01, 0xFFD8);
            if (index < 0 || Link().Requests()[index].answered) break;
            const FakeDeviceLink::Request& request = Link().Requests()[index];
            EXPECT_EQ(request.flags, 2);
            EXPECT_EQ(request.address, kTestDevice);
            const int offset = U16(request.payload, 0);
            const int length = U16(request.payload, 2);
            // The payload is the 4-byte offset and length header followed by exactly length bytes
            // of records.
            EXPECT_EQ(request.payload.size(), 4u + length);
            // The bytes sent must match the window's current table at that offset, so a block
            // built from stale or wrong records fails here.
            EXPECT_EQ(Bytes(request.payload.begin() + 4, request.payload.end()),
                      ImageBytes(T().records, offset, length));
            blocks.emplace_back(offset, length);
            // Keeps what the Device would now hold, so ServeUpload(written_) can play back the
            // read-back from it.
            std::memcpy(reinterpret_cast<std::uint8_t*>(written_.data()) + offset,
                        request.payload.data() + 4, static_cast<std::size_t>(length));
            // An empty reply with status 0 acknowledges the block and lets the window send the
            // next one.
            Link().Reply(index, 0, {});
        }
        return blocks;
    }

    WindowState State() {
        WindowState state;
        // Image() points at the table's raw bytes; all 2688 are copied, unused slots included.
        state.image.assign(T().Image(), T().Image() + kAssignmentImageSize);
        state.count = T().count;
        for (const DescriptionEntry& entry : T().descriptions)
            state.descriptions.emplace_back(entry.key, entry.text);
        // Grid rows are read from 1 to rowCount and columns 0 to 6, in the numbering CellText
        // uses.
        for (int row = 1; row <= W().sgModuleList->rowCount(); ++row)
            for (int column = 0; column < 7; ++column)
                state.cells.push_back(W().CellText(column, row).toStdString());
        state.synced = W().IsSynced();
        state.syncedLabel = W().lblSynced->text().toStdString();
        return state;
    }

    // Compares part by part, so a failure names which part of the window changed.
    void ExpectState(const WindowState& expected) {
        const WindowState now = State();
        EXPECT_EQ(now.image, expected.image);
        EXPECT_EQ(now.count, expected.count);
        EXPECT_EQ(now.descriptions, expected.descriptions);
        EXPECT_EQ(now.cells, expected.cells);
        EXPECT_EQ(now.synced, expected.synced);
        EXPECT_EQ(now.syncedLabel, expected.syncedLabel);
    }

    // Answers upload request `index` with a 448-byte block of the Device table and more to come.
    void ServeBlock(std::size_t index, const DeviceTable& device) {
        // Ignores the asked length and always sends 448 bytes with the 0x80 more flag, so the last
        // block is left to ServeUpload, which clears the flag.
        const int offset = U16(Link().Requests()[index].payload, 0);
        Link().Reply(index, 0, UploadReply(offset, 448, ImageBytes(device, offset, 448)), 0x80);
    }

    bool StripShown() { return !W().pnlTransfer->isHidden(); }
    // format() is the text drawn on the bar, such as "Upload: block 1 of 6 (448 of 2,688 bytes)".
    QString StripText() { return W().pnlTransfer->pbTransfer->format(); }

    // The Device's table as the download has written it.
    DeviceTable written_{};

    // Where a message box's top-left corner is expected: 100 left of and 50 above the centre of
    // the window frame; a frame at (0,0) sized 800x600 gives (300,250).
    QPoint Placed() {
        const QRect frame = W().frameGeometry();
        return {frame.left() + frame.width() / 2 - 100, frame.top() + frame.height() / 2 - 50};
    }

    // Checks the only message shown: its kind, its text, the single OK button and its placement
    // over the window.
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
    // The first request goes out at once, before any reply.
    W().btnUploadClick();
    ASSERT_EQ(Link().Requests().size(), 1u);
    const FakeDeviceLink::Request& first = Link().Requests()[0];
    EXPECT_EQ(first.code, 0x0C00);
    EXPECT_EQ(first.target, 0xFFD8);
    EXPECT_EQ(first.flags, 2);
    EXPECT_EQ(first.address, kTestDevice);
    EXPECT_EQ(first.payload, (Bytes{0x00, 0x00, 0x80, 0x0A}));  // offset 0, 2688 bytes
    // While the transfer runs both boxes are disabled and synced is cleared.
    EXPECT_FALSE(ControlsEnabled());
    EXPECT_FALSE(W().IsSynced());

    // 2688 / 448 = 6 blocks, one request each.
    EXPECT_EQ(ServeUpload(device), 6);
    // Each request asks for the rest from where the last block ended.
    for (std::size_t i = 1; i < Link().Requests().size(); ++i) {
        const Bytes& payload = Link().Requests()[i].payload;
        // Request i asks from 448*i for the remaining 2688 - 448*i; request 2, for example, asks
        // from 896 for 1792.
        EXPECT_EQ(U16(payload, 0), 448 * i);
        EXPECT_EQ(U16(payload, 2), kAssignmentImageSize - 448 * i);
    }
    // DeviceWithUsed(12) fills slots 0-11, so without Show All the count stops at the first empty
    // slot, 12.
    EXPECT_EQ(T().count, 12);
    EXPECT_EQ(W().sgModuleList->rowCount(), 12);
    // The window's records now equal the Device's byte for byte, unused slots included.
    EXPECT_EQ(std::memcmp(T().records.data(), device.data(), kAssignmentImageSize), 0);
    EXPECT_TRUE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(AssignTransferTest, CountAfterUploadWithAndWithoutShowAll) {
    DeviceTable device = DeviceWithUsed(12);
    // Slot 20 is used while slots 12-19 between stay empty.
    device[20] = MakeRecord({88, 1, 4242});
    for (const bool showAll : {true, false}) {
        SCOPED_TRACE(showAll ? "Show All Records" : "used records only");
        W().cbxShowAll->setChecked(showAll);
        W().btnUploadClick();
        ServeUpload(device);
        // Show All counts up to the last used slot, 20 + 1 = 21; without it the count stops at the
        // first empty slot, 12.
        EXPECT_EQ(T().count, showAll ? 21 : 12);
        EXPECT_EQ(W().sgModuleList->rowCount(), showAll ? 21 : 12);
        if (showAll) {
            // Rows 13 and 20 are the empty slots 12 and 19, shown as 0; row 21 is slot 20, with
            // address 4242 in column 4.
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
    // Serves the rest in 448-byte blocks from offset 300, whatever the first reply announced.
    ServeUpload(device);
    EXPECT_EQ(T().count, 50);
    EXPECT_EQ(std::memcmp(T().records.data(), device.data(), kAssignmentImageSize), 0);
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignTransferTest, BytesBeyondImageAreDropped) {
    W().btnUploadClick();
    // Offset 2680 leaves room for only 8 of the 16 bytes: slot 335 takes them and the other 8 are
    // dropped.
    Bytes data(16, 0x11);
    // Flag 0 marks this reply as the last, so the upload ends here and the window is synced.
    Link().Reply(0, 0, UploadReply(2680, 16, data), 0);
    // Bytes 0-2 of a record hold the ZAV address and bytes 4-5 the point id, here all 0x11.
    EXPECT_EQ(T().records[335].ZAV_Address, 0x111111u);
    EXPECT_EQ(T().records[335].Point_ID, 0x1111);
    // Slot 335 is used but slot 0 is not: without Show All the table shows nothing.
    EXPECT_EQ(T().count, 0);
    EXPECT_TRUE(W().IsSynced());
}

// However an upload ends before its last block, the window's table is the one it had: records,
// count, descriptions, every grid cell and the synced state. The box says how far it got and
// shows before the buttons come back.
TEST_F(AssignTransferTest, UploadThatEndsEarlyLeavesTheWindowAsItWas) {
    // 200 used records, so the Device's table differs from the three loaded below in every block
    // served.
    const DeviceTable device = DeviceWithUsed(200);
    // 448 and 896 bytes are one and two full blocks.
    const QString arrived448 = "\n448 of 2,688 bytes had arrived; the table is unchanged.";
    const QString arrived896 = "\n896 of 2,688 bytes had arrived; the table is unchanged.";
    // blocksServed full blocks are answered, then end() is applied to the next request; requests
    // is how many requests must exist afterwards.
    struct Case {
        const char* name;
        int blocksServed;
        std::function<void(std::size_t next)> end;
        MessageKind kind;
        QString text;  // empty: nothing shown
        std::size_t requests;
    };
    const Case cases[] = {
        {"time-out at block 3", 2, [this](std::size_t i) { Link().NoReply(i); }, MessageKind::Error,
         "Device failed to respond" + arrived896, 3},
        {"error status at block 2", 1, [this](std::size_t i) { Link().Reply(i, 3, {}); },
         MessageKind::Warning, "Device responded with error status 3" + arrived448, 2},
        {"short reply at block 2", 1,
         [this](std::size_t i) {
             // Two bytes cannot hold the 4-byte offset and count header.
             Link().Reply(i, 0, {1, 0});
         },
         MessageKind::Error, "Upload failed: the device's reply was too short." + arrived448, 2},
        {"short reply at block 1", 0, [this](std::size_t i) { Link().Reply(i, 0, {}); },
         MessageKind::Error,
         "Upload failed: the device's reply was too short.\n0 of 2,688 bytes had arrived; the "
         "table is unchanged.",
         1},
        {"block 3 cannot be requested", 1,
         [this, &device](std::size_t i) {
             // With sends failing, serving block 2 makes the window's request for block 3 fail, so
             // the request count stays at 2.
             Link().SetSendsFail(true);
             ServeBlock(i, device);
             Link().SetSendsFail(false);
         },
         MessageKind::Error,
         "Upload incomplete: the rest of the table could not be requested from the device." +
             arrived896,
         2},
        {"cancelled at block 3, its reply late", 2,
         [this, &device](std::size_t i) {
             // Cancel closes the strip at once, before any reply comes.
             W().pnlTransfer->btnCancelTransfer->click();
             EXPECT_FALSE(StripShown());
             ServeBlock(i, device);  // ignored: no fourth request, no change
         },
         MessageKind::Information, "", 3},
    };
    for (const Case& c : cases) {
        // Each ending runs from both synced states, since the state before must come back either
        // way.
        for (const bool synced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (synced ? ", synced before" : ", not synced before"));
            Link().Clear();
            messages_.Clear();
            // Each run starts from the same three records, so before is taken from fresh state.
            Load({{8, 1, 1000}, {8, 2, 1001}, {18, 1, 1002}}, {"first", "second", "third"});
            W().SetSynced(synced);
            const WindowState before = State();
            // Installed after Load so only this transfer's messages are recorded; its destructor
            // restores the scripted handler at the end of each run.
            ControlsAtMessage controls([this] { return ControlsEnabled(); });

            W().btnUploadClick();
            for (int block = 0; block < c.blocksServed; ++block) {
                ServeBlock(static_cast<std::size_t>(block), device);
                ExpectState(before);  // nothing shows before the last block
            }
            // One request per served block, plus the one now waiting.
            ASSERT_EQ(Link().Requests().size(), static_cast<std::size_t>(c.blocksServed) + 1);
            c.end(static_cast<std::size_t>(c.blocksServed));

            EXPECT_EQ(Link().Requests().size(), c.requests);
            if (c.text.isEmpty()) {
                EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();
            } else {
                ExpectOneMessage(c.kind, c.text);
                // The box appeared while both group boxes were still disabled.
                EXPECT_EQ(controls.enabledWhenShown, std::vector<bool>{false});
            }
            ExpectState(before);
            EXPECT_TRUE(ControlsEnabled());
            EXPECT_FALSE(W().TransferRunning());
            EXPECT_FALSE(StripShown());
        }
    }
}

TEST_F(AssignTransferTest, UploadThatCannotStartKeepsTheTable) {
    Load({{8, 1, 5}}, {"kept"});
    W().SetSynced(true);
    const WindowState before = State();
    // Every send fails, so the first request never leaves.
    Link().SetSendsFail(true);
    W().btnUploadClick();
    ExpectState(before);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(StripShown());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Upload not sent: the request could not be sent");
}

// The strip counts blocks and bytes; the grid keeps showing the old table until the last block.
TEST_F(AssignTransferTest, UploadProgressCountsBlocksAndBytes) {
    const DeviceTable device = DeviceWithUsed(100);
    Load({{8, 1, 5}}, {"old"});
    const WindowState before = State();
    EXPECT_FALSE(StripShown());
    W().btnUploadClick();
    // A transfer that ends quickly never shows the strip; this one is still waiting after the
    // strip's delay.
    EXPECT_FALSE(StripShown());
    // Waits up to 5000 ms for the strip's delayed appearance while the first request is still
    // unanswered.
    EXPECT_TRUE(WaitUntil([&] { return StripShown(); }, 5000));
    // Before the first reply the strip shows no block total.
    EXPECT_EQ(StripText(), "Upload: block 0 (0 of 2,688 bytes)");
    const char* const after[] = {
        "Upload: block 1 of 6 (448 of 2,688 bytes)",
        "Upload: block 2 of 6 (896 of 2,688 bytes)",
        "Upload: block 3 of 6 (1,344 of 2,688 bytes)",
        "Upload: block 4 of 6 (1,792 of 2,688 bytes)",
        "Upload: block 5 of 6 (2,240 of 2,688 bytes)",
    };
    for (std::size_t block = 0; block < 5; ++block) {
        ServeBlock(block, device);
        EXPECT_EQ(StripText(), after[block]);
        // The bar counts bytes: 448 per block, against a maximum of 2688.
        EXPECT_EQ(W().pnlTransfer->pbTransfer->value(), 448 * static_cast<int>(block + 1));
        EXPECT_EQ(W().pnlTransfer->pbTransfer->maximum(), 2688);
        ExpectState(before);
    }
    // ServeUpload answers the sixth block, which ends at 2688 with no more flag.
    ServeUpload(device);
    EXPECT_FALSE(StripShown());
    EXPECT_EQ(T().count, 100);
    // The 100th row is slot 99, whose address is 1000 + 99 = 1099.
    EXPECT_EQ(W().CellText(4, 100), "1099");
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignTransferTest, DescriptionsReturnToTheirAddressesAfterUpload) {
    Load({{8, 1, 100}, {8, 2, 200}}, {"Hall", "Yard"});
    W().btnUploadClick();
    // Descriptions follow their ZAV address: Hall was on 100 and Yard on 200, so slot 0 (200) gets
    // Yard, slot 1 (300) none and slot 2 (100) Hall.
    ServeUpload(DeviceWith({{0, {8, 1, 200}}, {1, {18, 1, 300}}, {2, {18, 2, 100}}}));
    EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{"Yard", "", "Hall"}));
    // Column 6 of row 3 is slot 2's description.
    EXPECT_EQ(W().CellText(6, 3), "Hall");
}

TEST_F(AssignTransferTest, ShowingWindowDuringTransferKeepsButtonsDisabled) {
    W().btnUploadClick();
    ASSERT_FALSE(ControlsEnabled());
    // Showing the window must not re-enable the boxes while the upload runs.
    W().show();
    EXPECT_FALSE(ControlsEnabled());
    // Neither transfer starts a second one over the first's state.
    W().btnUploadClick();
    W().btnDownloadClick();
    // Only the first upload's request went out.
    EXPECT_EQ(Link().Requests().size(), 1u);
    ServeUpload(DeviceWithUsed(3));
    EXPECT_TRUE(ControlsEnabled());
    // After the transfer, hiding and showing the window again keeps both boxes enabled.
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
    // The whole 2688-byte image in 464-byte blocks: five full ones, 2320 bytes, then the remaining
    // 368.
    const std::vector<std::pair<int, int>> full = {{0, 464},    {464, 464},  {928, 464},
                                                   {1392, 464}, {1856, 464}, {2320, 368}};
    // Records are 8 bytes: 10 records plus the empty terminator make 88; 57 plus the terminator
    // fill 464 exactly; 58 need 472, spilling 8 into a second block; 336 records fill the image
    // and need no terminator; Show All sends the whole image whatever the count.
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
        // Puts a used address in the slot after the last record, so the terminator check below
        // passes only if the download overwrote it; with 336 records there is no such slot, and
        // slot 0 gets the 1000 it already has.
        T().records[c.count < 336 ? c.count : 0].ZAV_Address = c.count < 336 ? 77 : 1000;  // junk
        T().count = c.count;
        W().cbxShowAll->setChecked(c.showAll);
        W().SetSynced(false);
        // Cleared so that written_ holds only this case's download.
        written_ = DeviceTable{};

        W().btnDownloadClick();
        EXPECT_FALSE(ControlsEnabled());
        // The blocks sent must match the case exactly, in order.
        EXPECT_EQ(AcknowledgeDownload(), c.blocks);
        // The read-back asks for exactly what went out, and only its agreement makes it synced.
        const int total = c.blocks.back().first + c.blocks.back().second;
        const FakeDeviceLink::Request& readBack = Link().Requests().back();
        EXPECT_EQ(readBack.code, 0x0C00);
        EXPECT_EQ(readBack.target, 0xFFD8);
        EXPECT_EQ(U16(readBack.payload, 0), 0);
        EXPECT_EQ(U16(readBack.payload, 2), total);
        // Acknowledging every block is not enough: the window is synced only once the read-back
        // agrees.
        EXPECT_FALSE(W().IsSynced());
        EXPECT_FALSE(ControlsEnabled());
        // The read-back is answered from what the download wrote.
        ServeUpload(written_);

        if (c.count < 336 && !c.showAll) {
            // The slot after the last record went out as the empty record.
            const Bytes terminator(T().Image() + 8 * c.count, T().Image() + 8 * c.count + 8);
            EXPECT_EQ(terminator, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}));
        }
        ExpectOneMessage(MessageKind::Information,
                         "Table successfully downloaded\nDownload verified");
        EXPECT_TRUE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(StripShown());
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
        // Block 0 is acknowledged, so the window sends block 1.
        Link().Reply(0, 0, {});
        ASSERT_EQ(Link().Requests().size(), 2u);
        // Block 1 then gets the case's ending.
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
    // From here every send fails, so acknowledging block 0 leaves block 1 unsent.
    Link().SetSendsFail(true);
    Link().Reply(0, 0, {});
    ASSERT_EQ(messages_.Shown().size(), 1u);
    // A partial download must not report success.
    EXPECT_NE(messages_.LastText(), "Table successfully downloaded");
    EXPECT_TRUE(messages_.LastText().startsWith("Download incomplete"));
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(AssignTransferTest, DownloadStopsOnFailedCheckAndSendsRepairedTable) {
    Load({{8, 2, 0}});  // branch without address: the check stops the download
    W().btnDownloadClick();
    // Nothing goes out when the check stops the download, and the boxes stay usable.
    EXPECT_TRUE(Link().Requests().empty());
    EXPECT_TRUE(ControlsEnabled());

    // Out of order by point id: 18 comes before 8.
    Load({{18, 1, 5}, {8, 1, 6}});
    messages_.Clear();
    // The queued Yes lets the download go on with the table as repaired.
    messages_.QueueAnswer(kButtonYes);
    W().btnDownloadClick();
    ASSERT_EQ(Link().Requests().size(), 1u);
    const Bytes& payload = Link().Requests()[0].payload;
    EXPECT_EQ(U16(payload, 4), 6);      // address 6 first after the sort
    EXPECT_EQ(U16(payload, 4 + 4), 8);  // on point id 8
    AcknowledgeDownload();
    ServeUpload(written_);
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
    // A device address used only to take up request table entries.
    const DeviceAddr filler = MakeDeviceAddr(10, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({{8, 1, 5}});
        messages_.Clear();
        std::vector<std::uint16_t> fillers;
        // Registers handlers under transaction ids 0x7000, 0x7001 and so on until no entry is
        // free.
        while (RequestTableFreeCount() > 0) {
            fillers.push_back(static_cast<std::uint16_t>(0x7000 + fillers.size()));
            // A return of 0 means the entry was taken.
            ASSERT_EQ(RegisterReplyHandler(filler, nullptr, fillers.back()), 0);
        }
        (W().*(c.click))();
        // A reply dispatched to each filler frees its entry again, so the next case starts with
        // free entries.
        for (std::uint16_t transaction : fillers) DispatchReply(filler, transaction, nullptr);
        // No request reached the link.
        EXPECT_TRUE(Link().Requests().empty());
        ExpectOneMessage(MessageKind::Warning, c.text);
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(W().TransferRunning());
    }
}

// The read-back names the first record that differs as the grid shows it, and the field; only
// the bytes that went out are compared.
TEST_F(AssignTransferTest, DownloadReadBackThatDiffersNamesTheRecord) {
    struct Case {
        const char* name;
        int spoiltByte;  // inverted in the Device's table after the write
        QString text;    // empty: verified
    };
    // Three records plus the 8-byte terminator make one 32-byte block; byte n is byte n%8 of
    // record n/8 + 1. Byte 8 is record 2's low address byte: 1001 is 0x3E9, and inverting E9 gives
    // 0x316, 790. Byte 11 is its branch: ~2 = 253. Byte 20 is record 3's point id low byte: ~18 =
    // 237. Byte 7 is record 1's set level high byte: Not Set, 0x8000, becomes 0x7F00, listed as
    // 254.00. Byte 24 is the terminator's address: ~0 = 255. Byte 32 was never sent.
    const Case cases[] = {
        {"address of record 2", 8,
         "Download not verified: record 2 (ZAV address 1001, channel 1, branch 2) reads back with "
         "ZAV address 790 instead of 1001."},
        {"branch of record 2", 11,
         "Download not verified: record 2 (ZAV address 1001, channel 1, branch 2) reads back with "
         "branch 253 instead of 2."},
        {"point id of record 3", 12 + 8,
         "Download not verified: record 3 (ZAV address 1002, channel 2, branch 1) reads back with "
         "point id 237 (channel 24) instead of 18 (channel 2)."},
        {"set level of record 1", 7,
         "Download not verified: record 1 (ZAV address 1000, channel 1, branch 1) reads back with "
         "set level 254.00 instead of Not Set."},
        {"the empty record after the table", 24,
         "Download not verified: record 4 (unused, after the shown records) reads back with ZAV "
         "address 255 instead of 0."},
        {"a byte that was not sent", 32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        Load({{8, 1, 1000}, {8, 2, 1001}, {18, 1, 1002}}, {"a", "b", "c"});
        W().SetSynced(true);
        written_ = DeviceTable{};
        W().btnDownloadClick();
        // The three records and the terminator fit in one 32-byte block.
        EXPECT_EQ(AcknowledgeDownload(), (std::vector<std::pair<int, int>>{{0, 32}}));
        auto* image = reinterpret_cast<std::uint8_t*>(written_.data());
        // Inverts the chosen byte of what the Device holds, so the read-back differs there and
        // nowhere else.
        image[c.spoiltByte] = static_cast<std::uint8_t>(~image[c.spoiltByte]);
        ServeUpload(written_);

        if (c.text.isEmpty()) {
            ExpectOneMessage(MessageKind::Information,
                             "Table successfully downloaded\nDownload verified");
        } else {
            ExpectOneMessage(MessageKind::Error, c.text);
        }
        // Synced only when the read-back agrees.
        EXPECT_EQ(W().IsSynced(), c.text.isEmpty());
        // Whether or not the check fails, the window's own table, count and descriptions stay as
        // loaded.
        EXPECT_EQ(T().count, 3);
        EXPECT_EQ(W().CellText(6, 3), "c");
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(StripShown());
    }
}

// A table that cannot be read back is not verified, and not synced, however it was before.
TEST_F(AssignTransferTest, DownloadReadBackFailuresAreNotSynced) {
    const QString notReadBack =
        "Download not verified: the table could not be read back from the device.";
    struct Case {
        const char* name;
        std::function<void()> readBack;  // what happens to the read-back
        MessageKind kind;
        QString text;
    };
    // The read-back is always the newest request, so each ending answers Requests().size() - 1.
    const Case cases[] = {
        {"no reply", [this] { Link().NoReply(Link().Requests().size() - 1); }, MessageKind::Error,
         "Device failed to respond\n" + notReadBack},
        {"error status", [this] { Link().Reply(Link().Requests().size() - 1, 6, {}); },
         MessageKind::Warning, "Device responded with error status 6\n" + notReadBack},
        {"short reply",
         [this] {
             // Two bytes are too short for the offset and count header.
             Link().Reply(Link().Requests().size() - 1, 0, {0, 0});
         },
         MessageKind::Error, notReadBack},
        {"the Device stops short of what was asked",
         [this] {
             // Only 16 of the 32 bytes, with no more flag: the Device stops short.
             Link().Reply(Link().Requests().size() - 1, 0,
                          UploadReply(0, 16, ImageBytes(written_, 0, 16)), 0);
         },
         MessageKind::Error, notReadBack},
        {"the rest cannot be asked for",
         [this] {
             // The reply says more follows, but the request for the rest fails.
             Link().SetSendsFail(true);
             Link().Reply(Link().Requests().size() - 1, 0,
                          UploadReply(0, 16, ImageBytes(written_, 0, 16)), 0x80);
             Link().SetSendsFail(false);
         },
         MessageKind::Error, notReadBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        // Three records go out in one block, so after AcknowledgeDownload the read-back is the
        // last request.
        Load({{8, 1, 1000}, {8, 2, 1001}, {18, 1, 1002}});
        W().SetSynced(true);
        written_ = DeviceTable{};
        W().btnDownloadClick();
        AcknowledgeDownload();
        ASSERT_EQ(Link().Requests().back().code, 0x0C00);
        c.readBack();
        ExpectOneMessage(c.kind, c.text);
        EXPECT_FALSE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(W().TransferRunning());
        EXPECT_FALSE(StripShown());
    }

    // The read-back that cannot even start.
    Link().Clear();
    messages_.Clear();
    W().SetSynced(true);
    W().btnDownloadClick();
    Link().SetSendsFail(true);
    Link().Reply(0, 0, {});
    ExpectOneMessage(MessageKind::Error, notReadBack);
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(AssignTransferTest, DownloadProgressCountsBlocksThenTheReadBack) {
    FillTable(T(), {});
    // Show All sends the full image: 6 blocks of 464.
    W().cbxShowAll->setChecked(true);
    W().btnDownloadClick();
    EXPECT_TRUE(WaitUntil([&] { return StripShown(); }, 5000));
    // A download shows its block total from the start, unlike an upload.
    EXPECT_EQ(StripText(), "Download: block 0 of 6 (0 of 2,688 bytes)");
    const char* const afterAck[] = {
        "Download: block 1 of 6 (464 of 2,688 bytes)",
        "Download: block 2 of 6 (928 of 2,688 bytes)",
        "Download: block 3 of 6 (1,392 of 2,688 bytes)",
        "Download: block 4 of 6 (1,856 of 2,688 bytes)",
        "Download: block 5 of 6 (2,320 of 2,688 bytes)",
        "Verify: block 0 (0 of 2,688 bytes)",
    };
    // Each acknowledgement advances one block; the sixth switches the strip to the read-back,
    // whose count starts again at 0.
    for (std::size_t block = 0; block < 6; ++block) {
        Link().Reply(block, 0, {});
        EXPECT_EQ(StripText(), afterAck[block]);
    }
    // Request 6 is the read-back's first request; one 448-byte block makes it block 1 of 6.
    ServeBlock(6, DeviceTable{});
    EXPECT_EQ(StripText(), "Verify: block 1 of 6 (448 of 2,688 bytes)");
    ServeUpload(DeviceTable{});
    EXPECT_FALSE(StripShown());
    ExpectOneMessage(MessageKind::Information, "Table successfully downloaded\nDownload verified");
}

// Cancel stops sending; the Device may hold part of the new table, so the window is not synced.
// The reply still on its way changes nothing and sends nothing.
TEST_F(AssignTransferTest, CancelledDownloadSaysWhatTheDeviceMayHold) {
    struct Case {
        const char* name;
        std::size_t acknowledged;  // blocks answered before Cancel
        QString text;
    };
    // One acknowledged block leaves the download still writing; six leave only the read-back
    // waiting.
    const Case cases[] = {
        {"while writing", 1, "Download cancelled: the device's table may be partly written."},
        {"while reading back", 6,
         "Download cancelled before the table was read back: it is not verified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        messages_.Clear();
        FillTable(T(), {});
        W().cbxShowAll->setChecked(true);
        W().SetSynced(true);
        W().btnDownloadClick();
        for (std::size_t block = 0; block < c.acknowledged; ++block) Link().Reply(block, 0, {});
        // Requests so far, so the check below can show that the late reply sends nothing new.
        const std::size_t requests = Link().Requests().size();
        // Set up after the acknowledgements, so only the Cancel message is recorded.
        ControlsAtMessage controls([this] { return ControlsEnabled(); });

        W().pnlTransfer->btnCancelTransfer->click();
        ExpectOneMessage(MessageKind::Warning, c.text);
        EXPECT_EQ(controls.enabledWhenShown, std::vector<bool>{false});
        EXPECT_FALSE(W().IsSynced());
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(StripShown());

        // The last request is either the read-back upload (0x0C00) or a download block; it is
        // answered the way its kind expects, as a reply still on its way.
        if (Link().Requests().back().code == 0x0C00)
            ServeBlock(requests - 1, DeviceTable{});
        else
            Link().Reply(requests - 1, 0, {});
        EXPECT_EQ(Link().Requests().size(), requests);
        EXPECT_EQ(messages_.Shown().size(), 1u);
        EXPECT_FALSE(W().IsSynced());
    }
}

// An upload started straight after a Cancel is not fed by the cancelled one's late reply.
TEST_F(AssignTransferTest, LateReplyOfCancelledUploadDoesNotFeedTheNextOne) {
    const DeviceTable before = DeviceWithUsed(100);
    DeviceTable now = DeviceWithUsed(100);
    // Every record of now gets set level 640, so any byte from before that leaks into the new
    // upload shows up in the final comparison.
    for (AssignmentRecord& record : now) record.Set_Level = 640;
    W().btnUploadClick();
    ServeBlock(0, before);
    // Cancels while request 1, the second block, is still waiting.
    W().pnlTransfer->btnCancelTransfer->click();
    // A new upload starts at once; it is request 2, from offset 0.
    W().btnUploadClick();
    ASSERT_EQ(Link().Requests().size(), 3u);
    EXPECT_EQ(U16(Link().Requests()[2].payload, 0), 0);

    ServeBlock(1, before);  // the cancelled upload's second block, late
    EXPECT_EQ(Link().Requests().size(), 3u);
    // The new upload's strip has not moved.
    EXPECT_EQ(StripText(), "Upload: block 0 (0 of 2,688 bytes)");
    // ServeUpload answers only the newest request, request 2, and the ones after it.
    ServeUpload(now);
    EXPECT_EQ(std::memcmp(T().records.data(), now.data(), kAssignmentImageSize), 0);
    EXPECT_TRUE(W().IsSynced());
}

// What was typed into the grid during the transfer is not on the Device: verified, not synced.
TEST_F(AssignTransferTest, EditDuringDownloadIsNotSyncedAfterIt) {
    Load({{8, 1, 1000}, {8, 2, 1001}});
    W().btnDownloadClick();
    AcknowledgeDownload();
    Type(4, 2, "2002");  // while the table is read back
    ServeUpload(written_);
    ExpectOneMessage(MessageKind::Information, "Table successfully downloaded\nDownload verified");
    // The Device holds the address as it was sent.
    EXPECT_EQ(written_[1].ZAV_Address, 1001u);
    EXPECT_EQ(T().records[1].ZAV_Address, 2002u);
    // The grid's 2002 differs from the Device's 1001, so synced stays off even though the
    // read-back matched what was sent.
    EXPECT_FALSE(W().IsSynced());
}
