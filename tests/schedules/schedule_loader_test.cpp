// The schedule transfers over the real protocol layer and a fake transport: the full load in
// blocks, the reload of one record, the write of one record, and their failure messages.
#include "schedules/schedule_loader.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/core/schedules/schedule_fixtures.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"

namespace {

// Address the client reports to the loader; the read and write tests expect each request to carry
// it.
constexpr DeviceAddr kDevice = MakeDeviceAddr(10, 1, 2, 3);

// Stands in for the loader's client and records each callback in order, so that tests can check
// that a load reported exactly once and with which total.
class RecordingClient final : public ScheduleLoadClient {
public:
    // A fixed window geometry gives Placed() a known frame to compute the expected message
    // position from.
    RecordingClient() { window.setGeometry(100, 200, 300, 400); }
    DeviceAddr ScheduleDeviceAddress() const override { return kDevice; }
    QWidget* ScheduleMessageWindow() override { return &window; }
    void ScheduleTableLoaded(int tableBytes) override { loaded.push_back(tableBytes); }
    void ScheduleRecordReloaded(int offset, int count) override {
        reloaded.emplace_back(offset, count);
    }

    QWidget window;
    std::vector<int> loaded;
    std::vector<std::pair<int, int>> reloaded;
};

// Distinct non-zero bytes, longer than the table so that replies may reach beyond it.
std::vector<std::uint8_t> SourceBytes() {
    // 1024 bytes exceed the 720-byte table, so a reply placed at offset 720 with 36 bytes can
    // still be cut from here; i % 251 + 1 runs from 1 to 251 and is never zero, so every stored
    // byte differs from the zeroed table.
    std::vector<std::uint8_t> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return bytes;
}

class ScheduleLoaderTest : public ::testing::Test {
protected:
    // Replies are posted synchronously, so each test can check the loader's state right after a
    // Reply call.
    ScheduleLoaderTest() { FakeDeviceLink::UseSynchronousPoster(); }
    // Every test must leave all frames back in the pool; a load left pending or a leaked reply
    // fails here.
    ~ScheduleLoaderTest() override { EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize); }

    // Answers request `index` with `announced` bytes at `offset` of which `carried` are really
    // sent.
    void ReplyBlock(std::size_t index, int offset, int announced, int carried,
                    std::uint8_t flags = 0) {
        // Only `carried` bytes are copied, starting at `offset` in the source, so offset + carried
        // must stay within the 1024 source bytes.
        const std::vector<std::uint8_t> data(source.begin() + offset,
                                             source.begin() + offset + carried);
        // The reply header announces `announced` bytes while the data holds `carried`, which lets
        // tests send replies whose count and data disagree.
        link.Reply(index, 0,
                   BlockReply(static_cast<std::uint16_t>(offset),
                              static_cast<std::uint16_t>(announced), data),
                   flags);
    }

    // Expected top-left of a message box: the centre of the client window's frame moved `left`
    // pixels left and `up` pixels up.
    QPoint Placed(int left, int up) const {
        const QRect frame = client.window.frameGeometry();
        return {frame.left() + frame.width() / 2 - left, frame.top() + frame.height() / 2 - up};
    }

    const std::vector<std::uint8_t> source = SourceBytes();
    ScriptedMessages messages;
    FakeDeviceLink link;
    RecordingClient client;
    // Declared after client, so the client exists when the loader is built and is destroyed after
    // it.
    ScheduleLoader loader{client};
};

TEST_F(ScheduleLoaderTest, BlockReadAsksTheScheduleTargetForTheWholeTable) {
    // Filling with 0x5A makes the zeroing done by LoadAll visible below.
    std::memset(loader.Table().Bytes(), 0x5A, kScheduleTableBytes);
    ASSERT_TRUE(loader.LoadAll());
    ASSERT_EQ(link.Requests().size(), 1u);
    const FakeDeviceLink::Request& request = link.Last();
    EXPECT_EQ(request.code, 0x0C00);
    EXPECT_EQ(request.target, 0xFFD2);
    EXPECT_EQ(request.flags, 2);
    EXPECT_EQ(request.param, 0);
    EXPECT_EQ(request.address, kDevice);
    // The payload holds the offset and the count as little-endian 16-bit words; 720 is 0x02D0,
    // which gives bytes 0xD0, 0x02.
    EXPECT_EQ(request.payload, (std::vector<std::uint8_t>{0, 0, 0xD0, 0x02}));  // 0, 720
    EXPECT_TRUE(loader.Loading());
    // The table is zeroed before anything arrives.
    for (int i = 0; i < kScheduleTableBytes; ++i) ASSERT_EQ(loader.Table().Bytes()[i], 0) << i;
    link.Reply(0, 0, {0, 0, 0, 0});  // offset 0, count 0: ends the load
}

// One full load answered block by block.
struct LoadStep {
    int offset;
    int announced;
    int carried;
    std::uint8_t flags;
};
struct LoadCase {
    const char* name;
    std::vector<LoadStep> replies;
    std::vector<int> requestOffsets;  // every block read sent, in order
    // Expected final running total, which is also the only value the client should be told.
    int runningTotal;
    int storedFrom, storedTo;  // table bytes expected to hold the source bytes; the rest zero
};

TEST_F(ScheduleLoaderTest, FullLoadFollowsTheDevicesBlocks) {
    // Traces: "400 announced, 300 carried" stores 300 at 0, so the next request starts at 300 and
    // the second reply fills 300..720. "offset 700" has 36 bytes cut to the 20 that fit before
    // 720. "placed by the reply's own offset" stores 72 bytes at 36..108 but asks next at 72; the
    // reply at 0 fills 0..36, for a total of 108. "more flagged with the table full" stops at 720
    // without a third request.
    const LoadCase cases[] = {
        {"no schedules", {{0, 0, 0, 0}}, {0}, 0, 0, 0},
        {"720 bytes in two replies",
         {{0, 432, 432, 0x80}, {432, 288, 288, 0}},
         {0, 432},
         720,
         0,
         720},
        // A reply that carries less than it announces counts as one with more to follow.
        {"400 announced, 300 carried",
         {{0, 400, 300, 0}, {300, 420, 420, 0}},
         {0, 300},
         720,
         0,
         720},
        {"offset 700 stores only 20 bytes", {{700, 36, 36, 0}}, {0}, 20, 700, 720},
        {"a block beyond the table places nothing", {{720, 36, 36, 0}}, {0}, 0, 0, 0},
        {"running total 700", {{0, 432, 432, 0x80}, {432, 268, 268, 0}}, {0, 432}, 700, 0, 700},
        // The reply's offset places the data; the running total alone starts the next block.
        {"placed by the reply's own offset",
         {{36, 72, 72, 0x80}, {0, 36, 36, 0}},
         {0, 72},
         108,
         0,
         108},
        // A Device that keeps flagging more without sending any is not asked forever.
        {"more flagged with nothing carried", {{0, 0, 0, 0x80}}, {0}, 0, 0, 0},
        {"more flagged with the table full",
         {{0, 432, 432, 0x80}, {432, 288, 288, 0x80}},
         {0, 432},
         720,
         0,
         720},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the link and client are reset; the same loader runs every case, so each LoadAll
        // must restart its total and zero its table.
        link.Clear();
        client.loaded.clear();
        ASSERT_TRUE(loader.LoadAll());
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            const LoadStep& step = c.replies[i];
            // A reply can only answer a request the loader has already sent.
            ASSERT_LT(i, link.Requests().size());
            ReplyBlock(i, step.offset, step.announced, step.carried, step.flags);
        }
        std::vector<int> offsets;
        for (const auto& request : link.Requests()) {
            // Every block read asks for the whole 720 bytes, whatever offset it starts at.
            EXPECT_EQ(RequestCount(request.payload), kScheduleTableBytes);
            offsets.push_back(RequestOffset(request.payload));
        }
        EXPECT_EQ(offsets, c.requestOffsets);
        EXPECT_EQ(loader.RunningTotal(), c.runningTotal);
        EXPECT_FALSE(loader.Loading());
        // Each load reports once, with its running total.
        EXPECT_EQ(client.loaded, std::vector<int>{c.runningTotal});
        for (int i = 0; i < kScheduleTableBytes; ++i) {
            const bool stored = i >= c.storedFrom && i < c.storedTo;
            ASSERT_EQ(loader.Table().Bytes()[i], stored ? source[static_cast<std::size_t>(i)] : 0)
                << "table byte " << i;
        }
        EXPECT_TRUE(messages.Shown().empty());
    }
}

TEST_F(ScheduleLoaderTest, CancelRestoresTheTableAndLaterRepliesOfThatLoadAreIgnored) {
    // A finished load of 432 bytes is what Cancel must bring back.
    ASSERT_TRUE(loader.LoadAll());
    ReplyBlock(0, 0, 432, 432);
    ASSERT_EQ(client.loaded, (std::vector<int>{432}));
    std::vector<std::uint8_t> before(loader.Table().Bytes(),
                                     loader.Table().Bytes() + kScheduleTableBytes);

    // The next load gets one block, with more to follow, and is cancelled.
    ASSERT_TRUE(loader.LoadAll());
    // Reply 1 answers the second load's request at 100 with more to follow, which causes a third
    // request before the cancel.
    ReplyBlock(1, 100, 36, 36, kFlagMoreFollows);
    ASSERT_EQ(link.Requests().size(), 3u);
    EXPECT_EQ(loader.Progress().blocksReceived, 1);
    EXPECT_EQ(loader.Progress().bytesReceived, 36);
    EXPECT_TRUE(loader.CancelLoad());
    EXPECT_FALSE(loader.Loading());
    EXPECT_FALSE(loader.CancelLoad()) << "nothing left to cancel";
    // Cancel restores the total and table of the last finished load, 432 bytes here.
    EXPECT_EQ(loader.RunningTotal(), 432);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), loader.Table().Bytes()));

    // A third load starts; the cancelled one's answer arrives in the middle of it.
    ASSERT_TRUE(loader.LoadAll());
    // Request 2 was sent by the cancelled load; its reply must not move the third load's total,
    // trigger a request or store byte 500.
    ReplyBlock(2, 500, 36, 36);  // the cancelled load's second request
    EXPECT_EQ(loader.RunningTotal(), 0);
    EXPECT_EQ(link.Requests().size(), 4u) << "no request follows an ignored reply";
    // Request 3 is the third load's own, so this reply is accepted.
    ReplyBlock(3, 0, 72, 72);
    EXPECT_EQ(loader.RunningTotal(), 72);
    EXPECT_EQ(client.loaded, (std::vector<int>{432, 72})) << "the cancelled load ends unheard";
    EXPECT_EQ(loader.Table().Bytes()[500], 0);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ScheduleLoaderTest, RecordsLoadedIgnoresAPartialRecord) {
    ASSERT_TRUE(loader.LoadAll());
    ReplyBlock(0, 0, 432, 432, 0x80);
    ReplyBlock(1, 432, 268, 268);
    EXPECT_EQ(loader.RunningTotal(), 700);
    // 700 bytes hold 19 whole 36-byte records (684 bytes); the last 16 bytes are a partial record
    // and are not counted.
    EXPECT_EQ(loader.RecordsLoaded(), 19);
}

// A 24-character name fills its field with no terminating zero and must still be read back whole.
TEST_F(ScheduleLoaderTest, AFullNameOf24CharactersReadsBackWhole) {
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const std::vector<std::uint8_t> table =
        TableBytes({MakeSchedule(8, name, 7), MakeSchedule(9, "Next")});
    ASSERT_TRUE(loader.LoadAll());
    // Two 36-byte records, 72 bytes, sent in one reply with no more flag.
    link.Reply(0, 0, TableSlice(table, 0, 72));
    EXPECT_EQ(ScheduleName(loader.Table().records[0]), name);
    EXPECT_EQ(loader.Table().records[0].active, 7);
    EXPECT_EQ(ScheduleName(loader.Table().records[1]), "Next");
}

TEST_F(ScheduleLoaderTest, FailuresAreReportedAndListWhatArrived) {
    const struct {
        const char* name;
        bool noReply;
        std::uint8_t status;
        MessageKind kind;
        // Horizontal offset passed to Placed(); the upward offset is 60 in every case.
        int left;
        const char* text;
    } cases[] = {
        {"no reply", true, 0, MessageKind::Error, 110,
         "Device failed to respond while\n attempting to load schedules"},
        {"error status 5", false, 5, MessageKind::Warning, 124,
         "Device responded with error status 5\n while attempting to load schedules"},
        {"error status 200", false, 200, MessageKind::Warning, 124,
         "Device responded with error status 200\n while attempting to load schedules"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        messages.Clear();
        client.loaded.clear();
        ASSERT_TRUE(loader.LoadAll());
        // The first block arrives with more flagged, so the failure hits the follow-up request.
        ReplyBlock(0, 0, 432, 432, 0x80);
        ASSERT_EQ(link.Requests().size(), 2u);
        if (c.noReply)
            link.NoReply(1);
        else
            link.Reply(1, c.status, BlockReply(432, 288, std::vector<std::uint8_t>(288, 0xEE)));
        ASSERT_EQ(messages.Shown().size(), 1u);
        const MessageRequest& shown = messages.Shown()[0];
        EXPECT_EQ(shown.text.toStdString(), c.text);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.buttons, kButtonOk);
        EXPECT_TRUE(shown.placed);
        EXPECT_EQ(shown.topLeft, Placed(c.left, 60));
        // Nothing is retried; the editor lists what had arrived.
        EXPECT_EQ(link.Requests().size(), 2u);
        // The client is still told the 432 bytes that arrived before the failure.
        EXPECT_EQ(client.loaded, std::vector<int>{432});
        // Byte 500 falls in the failed block's range 432..720, so it stays zero.
        EXPECT_EQ(loader.Table().Bytes()[500], 0) << "an error reply's data is not stored";
    }
}

TEST_F(ScheduleLoaderTest, ATooShortReplyEndsTheLoad) {
    ASSERT_TRUE(loader.LoadAll());
    // Two bytes cannot hold the 4-byte offset and count, so the load ends quietly with a total of
    // 0.
    link.Reply(0, 0, {0x00, 0x00});  // no room for offset and count
    EXPECT_EQ(client.loaded, std::vector<int>{0});
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ScheduleLoaderTest, RequestsThatCannotBeSent) {
    // A failed first send returns false, records no request, leaves no pending request and does
    // not notify the client.
    link.SetSendsFail(true);
    EXPECT_FALSE(loader.LoadAll());
    EXPECT_FALSE(loader.Loading());
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_TRUE(client.loaded.empty()) << "a first request that was not sent stays silent";
    EXPECT_EQ(PendingRequestCount(), 0);

    link.SetSendsFail(false);
    ASSERT_TRUE(loader.LoadAll());
    // Only the follow-up send fails; the load then ends and reports the 432 bytes it already had.
    link.SetSendsFail(true);
    ReplyBlock(0, 0, 432, 432, 0x80);
    EXPECT_EQ(client.loaded, std::vector<int>{432}) << "a follow-up not sent lists what arrived";
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ScheduleLoaderTest, ReloadReadsOneRecordIntoItsSlot) {
    ASSERT_TRUE(loader.ReloadRecord(3));
    ASSERT_EQ(link.Requests().size(), 1u);
    EXPECT_EQ(link.Last().code, 0x0C00);
    EXPECT_EQ(link.Last().target, 0xFFD2);
    EXPECT_EQ(link.Last().flags, 2);
    // Record 3 starts at 3 × 36 = 108, and a reload asks for one 36-byte record.
    EXPECT_EQ(RequestOffset(link.Last().payload), 108);
    EXPECT_EQ(RequestCount(link.Last().payload), 36);

    // A Device answering with more than one record: only 36 bytes are taken.
    ReplyBlock(0, 108, 72, 72);
    // The reply offers 72 bytes, but only 108..144 is stored and reported.
    EXPECT_EQ(client.reloaded, (std::vector<std::pair<int, int>>{{108, 36}}));
    for (int i = 0; i < kScheduleTableBytes; ++i) {
        const bool stored = i >= 108 && i < 144;
        ASSERT_EQ(loader.Table().Bytes()[i], stored ? source[static_cast<std::size_t>(i)] : 0) << i;
    }

    // The last slot's reply placed near the table's end is cut at the end.
    client.reloaded.clear();
    // Slot 19 is the last of 20 (720 / 36); the reply here names offset 700, so only the 20 bytes
    // up to 720 are placed.
    ASSERT_TRUE(loader.ReloadRecord(19));
    ReplyBlock(1, 700, 36, 36);
    EXPECT_EQ(client.reloaded, (std::vector<std::pair<int, int>>{{700, 20}}));
    // Slot 20 would start at 720, past the table, so no reload is sent.
    EXPECT_FALSE(loader.ReloadRecord(20));
}

TEST_F(ScheduleLoaderTest, ReloadFailuresAreReportedAndChangeNothing) {
    const struct {
        const char* name;
        bool noReply;
        std::vector<std::uint8_t> payload;
        std::uint8_t status;
        const char* text;  // nullptr: silent
        int left;
    } cases[] = {
        {"no reply",
         true,
         {},
         0,
         "Device failed to respond while\n attempting to load schedule",
         110},
        {"error status 5", false, BlockReply(36, 36, std::vector<std::uint8_t>(36, 9)), 5,
         "Device responded with error status 5\n while attempting to load schedule", 124},
        {"too short", false, {0x24, 0x00, 0x24}, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        messages.Clear();
        ASSERT_TRUE(loader.ReloadRecord(1));
        if (c.noReply)
            link.NoReply(0);
        else
            link.Reply(0, c.status, c.payload);
        EXPECT_TRUE(client.reloaded.empty());
        // Byte 36 is slot 1's first byte; it stays zero after every failure.
        EXPECT_EQ(loader.Table().Bytes()[36], 0);
        if (!c.text) {
            EXPECT_TRUE(messages.Shown().empty());
            continue;
        }
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.LastText().toStdString(), c.text);
        EXPECT_EQ(messages.Shown()[0].topLeft, Placed(c.left, 60));
    }
}

TEST_F(ScheduleLoaderTest, WriteSendsOneRecordWithoutWaiting) {
    const ScheduleRecord record =
        MakeSchedule(0x1234, "Weekly", 1, kSunday | kSaturday, 0x8001, 100, 200, 300);
    loader.WriteRecord(5, record);
    ASSERT_EQ(link.Requests().size(), 1u);
    const FakeDeviceLink::Request& request = link.Last();
    EXPECT_EQ(request.code, 0x0C01);
    EXPECT_EQ(request.target, 0xFFD2);
    // A write uses flags 0 and wants no reply, whereas a read uses flags 2.
    EXPECT_EQ(request.flags, 0);
    EXPECT_FALSE(request.wantsReply);
    EXPECT_EQ(request.address, kDevice);
    // The payload is the 4-byte offset and count followed by the 36-byte record as raw bytes.
    ASSERT_EQ(request.payload.size(), 40u);
    EXPECT_EQ(RequestOffset(request.payload), 180);
    EXPECT_EQ(RequestCount(request.payload), 36);
    EXPECT_EQ(std::memcmp(request.payload.data() + 4, &record, sizeof record), 0);
    // Because no reply is awaited, no request is left pending.
    EXPECT_EQ(PendingRequestCount(), 0);
}

}  // namespace

namespace {

// Each loader hears its own replies only; a destroyed loader's late reply reaches nobody.
TEST_F(ScheduleLoaderTest, RepliesReachTheLoaderThatAskedWhileItLives) {
    RecordingClient otherClient;
    // A second loader with its own client asks for slot 1 (request 0) before the fixture loader
    // asks for slot 2 (request 1).
    auto other = std::make_unique<ScheduleLoader>(otherClient);
    ASSERT_TRUE(other->ReloadRecord(1));
    ASSERT_TRUE(loader.ReloadRecord(2));
    other.reset();

    // Reply 0 belongs to the destroyed loader and reaches no client.
    ReplyBlock(0, 36, 36, 36);
    ReplyBlock(1, 72, 36, 36);
    EXPECT_TRUE(otherClient.reloaded.empty());
    EXPECT_EQ(client.reloaded, (std::vector<std::pair<int, int>>{{72, 36}}));
    EXPECT_TRUE(messages.Shown().empty());
    // The destroyed loader's request entry is released as well.
    EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
}

}  // namespace
