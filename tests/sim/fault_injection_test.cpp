// Fault injection: forced statuses, lost replies and late replies.
#include <algorithm>
#include <string>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

class FaultInjectionTest : public SimFixture {
protected:
    // Reads results from offset 0 with count 0 and takes the word at byte 6, which these tests
    // treat as the number of test runs.
    std::uint16_t TestsRan() { return Ask(kTargetTests, 0x0C0A, Words({0, 0})).Word(6); }

    // Which of count pings lose their replies, as a string of '.' (answered) and 'x' (lost).
    std::string DropPattern(sim::DeviceSimulator& device, int count) {
        std::string pattern;
        for (int i = 0; i < count; ++i) {
            // Each call is a ping asking for zero tags, and each one faces the drop decision, so
            // the pattern follows the seed the device was built with.
            const sim::ServeOutcome outcome = device.Serve(EncodeRequest({0, 0x0010, Words({0})}));
            // A dropped outcome must carry no reply bytes and an answered one must carry some.
            EXPECT_EQ(outcome.dropped, outcome.reply.empty());
            pattern += outcome.dropped ? 'x' : '.';
        }
        return pattern;
    }
};

TEST_F(FaultInjectionTest, ForcedStatusAnswersWithoutPayloadAndSkipsTheCommand) {
    config.errorStatus[0x0C0B] = 9;
    config.errorStatus[0x0C0A] = 7;
    // A zero test time lets the started run finish at once, so one run is on record before the
    // forced statuses are tried.
    config.testMs = 0;
    Ask(kTargetTests, 0x0C01, Words({0x0100, 8}));

    const Reply results = Ask(kTargetTests, 0x0C0A, Words({0, 0}));
    EXPECT_EQ(results.status, 7);
    EXPECT_TRUE(results.payload.empty());
    EXPECT_EQ(Ask(kTargetTests, 0x0C0B).status, 9);
    EXPECT_EQ(Ask(0, 0x0010, Words({0})).status, 0);  // other codes answer as usual

    // The reset was answered with status 9 but not carried out, so the earlier run still counts.
    EXPECT_EQ(Device().Tests().TestsRan(), 1);  // the refused reset cleared nothing
}

TEST_F(FaultInjectionTest, ForcedStatusCoversEveryTargetOfTheCode) {
    config.errorStatus[0x0C01] = 5;
    // Snapshot taken to show that the refused block write below changes nothing.
    const sim::AssignmentImage before = Device().State().assignments;
    EXPECT_EQ(Ask(kTargetTests, 0x0C01, Words({0x0100, 8})).status, 5);
    EXPECT_EQ(Ask(kTargetAssignments, 0x0C01, Words({0, 8, 1, 2, 3, 4})).status, 5);
    EXPECT_FALSE(Device().Tests().TestInProgress());
    EXPECT_EQ(Device().State().assignments, before);
}

TEST_F(FaultInjectionTest, DroppedCodeLosesTheReplyButTheDeviceStillActs) {
    config.dropCodes = {0x0C01};
    const sim::ServeOutcome start = Serve({kTargetTests, 0x0C01, Words({0x0100, 8})});
    EXPECT_TRUE(start.dropped);
    EXPECT_TRUE(start.reply.empty());
    EXPECT_TRUE(Device().Tests().TestInProgress());
    // The drop loses only the reply: advancing by the test time finishes the run that the request
    // started.
    clock.AdvanceMs(config.testMs);
    EXPECT_EQ(TestsRan(), 1);
}

TEST_F(FaultInjectionTest, DropShareIsReproducibleWithTheSeed) {
    config.dropShare = 0.5;
    config.seed = 42;
    sim::DeviceSimulator first(config, sim::DeviceState{}, clock);
    sim::DeviceSimulator again(config, sim::DeviceState{}, clock);
    config.seed = 43;
    // first and again are both built while the seed is 42; only otherSeed is built after the
    // change to 43.
    sim::DeviceSimulator otherSeed(config, sim::DeviceState{}, clock);

    const std::string pattern = DropPattern(first, 1000);
    EXPECT_EQ(DropPattern(again, 1000), pattern);
    EXPECT_NE(DropPattern(otherSeed, 1000), pattern);
    const auto lost = std::count(pattern.begin(), pattern.end(), 'x');
    // With 1000 draws at share 0.5 about 500 are lost, with a spread of about 16; the bounds 430
    // and 570 sit roughly four and a half spreads away, so a passing simulator almost never trips
    // them.
    EXPECT_GT(lost, 430);
    EXPECT_LT(lost, 570);
}

TEST_F(FaultInjectionTest, DropShareExtremes) {
    for (const double share : {0.0, 1.0}) {
        config.dropShare = share;
        sim::DeviceSimulator device(config, sim::DeviceState{}, clock);
        // The ends must be exact: share 0 loses none of the 50 pings and share 1 loses all 50.
        EXPECT_EQ(DropPattern(device, 50), std::string(50, share == 0.0 ? '.' : 'x'));
    }
}

TEST_F(FaultInjectionTest, MessagesHaveNoReplyToLose) {
    config.dropShare = 1.0;
    const sim::ServeOutcome outcome = Serve({kTargetTests, 0x0C0B, {}, wire::Type::Message});
    // Even at share 1 nothing is dropped, because a message expects no reply.
    EXPECT_FALSE(outcome.dropped);
    // 0xFFDD is kTargetTests as printed, and 74565 is the transaction used when the request fields
    // name none.
    EXPECT_EQ(sim::DescribeOutcome(outcome),
              "code 0x0C0B target 0xFFDD transaction 74565 status 0 no reply wanted");
}

TEST_F(FaultInjectionTest, DelayIsHandedToTheSocketWithTheReply) {
    config.delayMs = 1500;
    const sim::ServeOutcome outcome = Serve({0, 0x0010, Words({0})});
    EXPECT_FALSE(outcome.reply.empty());
    // Serve still returns the reply bytes at once; the wait travels only in delayMs, for the
    // socket loop to apply.
    EXPECT_EQ(outcome.delayMs, 1500);
    EXPECT_NE(sim::DescribeOutcome(outcome).find("delayed 1500 ms"), std::string::npos);
}

TEST_F(FaultInjectionTest, StopAfterAnswersThatManyRequestsThenNeitherActsNorAnswers) {
    config.stopAfter = 2;
    // A one-record write of address `address`, branch 1, point id 8 into slot 0.
    const auto write = [](std::uint8_t address) {
        Bytes payload = Words({0, 8});
        payload.insert(payload.end(), {address, 0, 0, 1, 8, 0, 0, 0});
        return payload;
    };

    EXPECT_EQ(Ask(0, 0x0010, Words({0})).status, 0);
    // A message wants no reply: carried out, not counted.
    Serve({kTargetAssignments, 0x0C01, write(7), wire::Type::Message});
    EXPECT_EQ(Device().State().assignments[0], 7);
    // This is the second and last answer; from here on requests are neither carried out nor
    // answered.
    EXPECT_EQ(Ask(kTargetAssignments, 0x0C00, Words({0, 8})).Word(4), 7);

    for (const RequestFields& late : {RequestFields{kTargetAssignments, 0x0C01, write(9)},
                                      RequestFields{0, 0x0010, Words({0})}}) {
        const sim::ServeOutcome outcome = Serve(late);
        // Late requests still count as served datagrams, only without a reply.
        EXPECT_EQ(outcome.kind, sim::ServeOutcome::Kind::Served);
        EXPECT_TRUE(outcome.dropped);
        EXPECT_TRUE(outcome.reply.empty());
    }
    Serve({kTargetAssignments, 0x0C01, write(11), wire::Type::Message});
    EXPECT_EQ(Device().State().assignments[0], 7);  // nothing carried out after the second answer
}

TEST_F(FaultInjectionTest, StopAfterZeroIsSilentFromTheStart) {
    config.stopAfter = 0;
    // A limit of zero leaves even the very first request unanswered.
    EXPECT_TRUE(Serve({0, 0x0010, Words({0})}).reply.empty());
}

TEST_F(FaultInjectionTest, CorruptWriteByteSpoilsOnlyWritesCoveringIt) {
    const struct {
        const char* name;
        int corruptByte;
        std::uint16_t offset;
        std::uint16_t count;
        bool spoilt;
    } cases[] = {
        {"first byte of the block", 8, 8, 16, true},
        {"last byte of the block", 23, 8, 16, true},
        {"just before the block", 7, 8, 16, false},
        {"just after the block", 24, 8, 16, false},
        {"last byte of the table", 2687, 2680, 8, true},
    };
    // corruptByte indexes the whole assignment table, not the write: a block at offset 8 of 16
    // bytes covers indexes 8 through 23, and 2680 plus 8 ends at index 2687, the table's last
    // byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.corruptWriteByte = c.corruptByte;
        sim::DeviceSimulator device(config, sim::DeviceState{}, clock);
        Bytes write = Words({c.offset, c.count});
        // Distinct data bytes 0x40, 0x41 and so on make a complemented byte easy to tell apart.
        for (int i = 0; i < c.count; ++i) write.push_back(static_cast<std::uint8_t>(0x40 + i));
        const auto reply =
            DecodeReply(device.Serve(EncodeRequest({kTargetAssignments, 0x0C01, write})).reply);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 0);  // the write itself is acknowledged

        sim::AssignmentImage expected = sim::DeviceState{}.assignments;
        // Skip the four bytes of offset and count and lay the data over the default table.
        std::copy(write.begin() + 4, write.end(), expected.begin() + c.offset);
        // The spoilt byte is stored as the complement of what was sent: at index 8, 0x40 becomes
        // 0xBF.
        if (c.spoilt) expected[c.corruptByte] = static_cast<std::uint8_t>(~expected[c.corruptByte]);
        EXPECT_EQ(device.State().assignments, expected);
    }
}

TEST_F(FaultInjectionTest, CorruptWriteByteLeavesTheSchedulesAndRefusedWritesAlone) {
    config.corruptWriteByte = 8;
    const sim::DeviceState before = Device().State();
    Bytes write = Words({0, 16});
    // Sixteen data bytes of 0x5A follow offset 0 and count 16, so byte 8 of the schedules is
    // written but must come out unspoilt.
    write.resize(4 + 16, 0x5A);
    EXPECT_EQ(Ask(kTargetSchedules, 0x0C01, write).status, 0);
    Bytes expected = Bytes(before.schedules.begin(), before.schedules.end());
    std::fill_n(expected.begin(), 16, 0x5A);
    EXPECT_EQ(Bytes(Device().State().schedules.begin(), Device().State().schedules.end()),
              expected);

    write.pop_back();  // one byte short of its count: refused, nothing stored or spoilt
    EXPECT_NE(Ask(kTargetAssignments, 0x0C01, write).status, 0);
    EXPECT_EQ(Device().State().assignments, before.assignments);
}

}  // namespace
}  // namespace simtest
