// The capture tap: what a real link records of its traffic with raw UDP peers on
// 127.0.0.90 - 127.0.0.93, malformed datagrams with their reason, the ring's bounds and the sink.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/transport/hook_recorder.h"
#include "tests/transport/udp_peer.h"
#include "transport/capture.h"
#include "transport/kvrnet.h"
#include "transport/wire.h"

namespace {

// The buffer holds one more record than the count from `from` up to NextSequence, so a single Read
// can return all of them; resize then trims it to the count Read reports. With from 0 and
// NextSequence 3, it holds 4 and is cut to 3.
std::vector<CaptureRecord> Drain(const CaptureRing& ring, std::uint64_t from = 0) {
    std::vector<CaptureRecord> records(ring.NextSequence() - from + 1);
    records.resize(ring.Read(from, records.data(), records.size()).count);
    return records;
}

// Captured() can be shorter than the datagram's length: for the oversize case, only
// wire::kMaxDatagram bytes are kept.
Bytes BytesOf(const CaptureRecord& record) {
    return Bytes(record.Captured().begin(), record.Captured().end());
}

// A well-formed type 1 datagram: what the link hands to its receive hook.
const Bytes kSentinel = Hex("4B564E31 01 00 00FF 1100 77000000 0100 5A");

// A link with a receive hook, capturing into a fresh ring for the test's duration.
class CaptureTest : public ::testing::Test {
protected:
    // The recorders are global, so each test clears them. Capture is on before the link opens, so
    // the link's first datagram is already recorded.
    void SetUp() override {
        received.Clear();
        completed.Clear();
        EnableCapture(ring);
        handle = KvrNetOpen();
        ASSERT_GE(handle, 0);
        ASSERT_GE(KvrNetRegisterReceiver(handle, 0xFF00, ReceiveHook, 1), 0);
    }
    // DisableCapture also runs after tests that switched capture off and on again themselves.
    void TearDown() override {
        KvrNetClose(handle);
        DisableCapture();
    }

    // Sends a message to device so that it learns the link's port.
    void Introduce(UdpPeer& device) {
        // A two-byte block sent as a plain message; the peer's Receive then confirms that it
        // arrived.
        const Bytes block = Hex("00 00");
        const TransportRequest request{0xFF00,       0x0010, 2, block.data(), kKvrNetAddressIpv4,
                                       deviceAddress};
        ASSERT_GE(KvrNetSend(handle, 0, &request, 0), 0);
        ASSERT_TRUE(device.Receive().has_value());
    }

    // 64 records are more than any test here produces, so no record is overwritten.
    std::shared_ptr<CaptureRing> ring = std::make_shared<CaptureRing>(64);
    std::int32_t handle = -1;
    std::uint32_t deviceAddress = 0;
};

TEST_F(CaptureTest, RecordsARequestItsReplyAndAMessageInOrderWithTheirBytes) {
    deviceAddress = Loopback(90);
    UdpPeer device(deviceAddress);
    ASSERT_TRUE(device.Bound());
    const Bytes block = Hex("00 02 0000 FFFF DDFF 0000 7481 0000 01020304");
    TransportRequest request{0xFF00,
                             0x0C0A,
                             static_cast<std::uint16_t>(block.size()),
                             block.data(),
                             kKvrNetAddressIpv4,
                             deviceAddress};
    std::vector<std::uint8_t> buffer(470);
    TransportMessage reply{};
    reply.dataCapacity = 470;
    reply.data = buffer.data();
    const std::int32_t transaction =
        KvrNetSendWithReply(handle, 3000, &request, &reply, CompletionHook, 1);
    ASSERT_GT(transaction, 0);
    const auto sent = device.Receive();
    ASSERT_TRUE(sent.has_value());
    // A type 3 reply with code 0x8C0A and two data bytes. Its transaction field at byte 10 is
    // patched below to the number the send returned.
    Bytes answer = Hex("4B564E31 03 00 00FF 0A8C 00000000 0200 0000");
    le::WriteU32(answer.data() + 10, static_cast<std::uint32_t>(transaction));
    ASSERT_TRUE(device.SendBack(answer));
    ASSERT_TRUE(completed.WaitFor(1));
    // The sentinel goes out only after the completion, so the ring holds exactly the request, the
    // reply and the message, in that order.
    ASSERT_TRUE(device.SendBack(kSentinel));
    ASSERT_TRUE(received.WaitFor(1));

    const std::vector<CaptureRecord> records = Drain(*ring);
    ASSERT_EQ(records.size(), 3u);
    const struct {
        CaptureDirection direction;
        Bytes bytes;
    } expected[] = {{CaptureDirection::Sent, *sent},
                    {CaptureDirection::Received, answer},
                    {CaptureDirection::Received, kSentinel}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const CaptureRecord& r = records[i];
        EXPECT_EQ(r.sequence, i);
        EXPECT_EQ(r.direction, expected[i].direction);
        EXPECT_EQ(r.verdict, CaptureVerdict::Ok);
        EXPECT_EQ(BytesOf(r), expected[i].bytes);
        EXPECT_EQ(r.length, expected[i].bytes.size());
        EXPECT_EQ(r.peerAddress, deviceAddress);
        // Every record names the device peer's address and port 65280, and the link's own port as
        // the peer saw it arrive.
        EXPECT_EQ(r.peerPort, 65280);
        EXPECT_EQ(r.localPort, device.SenderPort());
        if (i > 0) {
            // steadyNs never goes backwards from one record to the next.
            EXPECT_GE(r.steadyNs, records[i - 1].steadyNs);
        }
    }
}

TEST_F(CaptureTest, MalformedDatagramsAreRecordedWithWhyTheLinkDroppedThem) {
    deviceAddress = Loopback(91);
    UdpPeer device(deviceAddress);
    ASSERT_TRUE(device.Bound());
    Introduce(device);
    // n 1025 announced; a datagram that long would not fit the receive buffer at all.
    const Bytes nTooLarge = Hex("4B564E31 01 00 00FF 1100 01000000 0104 EEEE");
    // The datagram is padded to 2000 bytes. Its record keeps only the first wire::kMaxDatagram of
    // them, while its length says 2000.
    Bytes oversize = Hex("4B564E31 01 00 00FF 1100 01000000 0004");
    oversize.resize(2000, 0xCC);
    const struct {
        const char* name;
        Bytes bytes;
        CaptureVerdict verdict;
    } cases[] = {
        {"too short", Hex("4B564E31 01 00 00FF"), CaptureVerdict::TooShort},
        {"wrong signature", Hex("4B564E32 01 00 00FF 1100 07000000 0000"),
         CaptureVerdict::BadSignature},
        {"bad type", Hex("4B564E31 04 00 00FF 1100 07000000 0000"), CaptureVerdict::BadType},
        {"n too large", nTooLarge, CaptureVerdict::DataTooLong},
        {"length mismatch", Hex("4B564E31 01 00 00FF 1100 07000000 0300 AABB"),
         CaptureVerdict::LengthMismatch},
        {"oversize", oversize, CaptureVerdict::Oversize},
    };
    // All six go out before the sentinel. Since the link handles them in order, once the sentinel
    // reaches the hook every malformed datagram has been judged and recorded.
    for (const auto& c : cases) ASSERT_TRUE(device.SendBack(c.bytes)) << c.name;
    ASSERT_TRUE(device.SendBack(kSentinel));
    ASSERT_TRUE(received.WaitFor(1));  // the link handles datagrams in order
    EXPECT_EQ(received.Calls().size(), 1u) << "a malformed datagram reached the hook";

    // Sequence 0 is the introduction's Sent record, so reading from 1 yields the six cases and
    // then the sentinel.
    const std::vector<CaptureRecord> records = Drain(*ring, 1);  // after the introduction
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CaptureRecord& r = records[i];
        EXPECT_EQ(r.direction, CaptureDirection::Received);
        EXPECT_EQ(r.verdict, cases[i].verdict);
        EXPECT_EQ(r.length, cases[i].bytes.size());
        const std::size_t kept = std::min(cases[i].bytes.size(), wire::kMaxDatagram);
        EXPECT_EQ(BytesOf(r), Bytes(cases[i].bytes.begin(), cases[i].bytes.begin() + kept));
    }
    EXPECT_EQ(records.back().verdict, CaptureVerdict::Ok);
    // Each verdict's text matches the case name used in the table above.
    EXPECT_STREQ(CaptureVerdictText(CaptureVerdict::DataTooLong), "n too large");
}

TEST_F(CaptureTest, NothingIsRecordedWhileCaptureIsOff) {
    deviceAddress = Loopback(92);
    UdpPeer device(deviceAddress);
    ASSERT_TRUE(device.Bound());
    // Capture is off before the introduction, so neither its send nor the two receptions after it
    // are recorded.
    DisableCapture();
    Introduce(device);
    ASSERT_TRUE(device.SendBack(Hex("4B564E31 01")));  // malformed: not recorded either
    ASSERT_TRUE(device.SendBack(kSentinel));
    ASSERT_TRUE(received.WaitFor(1));
    EXPECT_EQ(ring->NextSequence(), 0u);

    // Switched on again, the same link records from its next datagram.
    EnableCapture(ring);
    ASSERT_TRUE(device.SendBack(kSentinel));
    ASSERT_TRUE(received.WaitFor(2));
    // Exactly one record: the ring continued from sequence 0, so nothing sent earlier was kept.
    EXPECT_EQ(ring->NextSequence(), 1u);
}

TEST_F(CaptureTest, ASendTheSocketRefusesIsRecordedAsSentThenAsFailed) {
    // Broadcast without SO_BROADCAST: the socket refuses it.
    const Bytes block = Hex("00 00");
    // 0xFFFFFFFF is the broadcast address. The send fails locally, so no peer is needed.
    const TransportRequest request{0xFF00, 0x0010, 2, block.data(), kKvrNetAddressIpv4, 0xFFFFFFFF};
    ASSERT_EQ(KvrNetSend(handle, 0, &request, 0), kKvrNetSendFailed);
    const std::vector<CaptureRecord> records = Drain(*ring);
    // The Sent record with verdict Ok is written before the attempt; a second Sent record with
    // SendFailed follows when the socket refuses. Both hold the same bytes.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].verdict, CaptureVerdict::Ok);
    EXPECT_EQ(records[1].verdict, CaptureVerdict::SendFailed);
    for (const CaptureRecord& r : records) {
        EXPECT_EQ(r.direction, CaptureDirection::Sent);
        EXPECT_EQ(r.peerAddress, 0xFFFFFFFFu);
        EXPECT_EQ(BytesOf(r), BytesOf(records[0]));
    }
}

// Both the peer address and the peer port carry n, so a record read back shows which Add produced
// it. No verdict is given: the ring judges the bytes itself.
CapturedDatagram Numbered(std::uint8_t n, const Bytes& bytes) {
    return {CaptureDirection::Received, bytes, bytes.size(), Loopback(n), n, 1000};
}

// Ten adds into four slots overwrite sequences 0 to 5. A read from 0 therefore reports lost 6 and
// starts at 6; with room for 3, count is 3 and next is 9.
TEST(CaptureRing, WrapAroundDropsTheOldestAndCountsThemAsLost) {
    CaptureRing ring(4);
    std::vector<Bytes> datagrams;
    for (std::uint8_t i = 0; i < 10; ++i) datagrams.push_back(Bytes(16 + i, i));
    for (std::uint8_t i = 0; i < 10; ++i) ring.Add(Numbered(i, datagrams[i]));

    std::vector<CaptureRecord> out(8);
    const CaptureRing::ReadResult first = ring.Read(0, out.data(), 3);
    EXPECT_EQ(first.lost, 6u);
    EXPECT_EQ(first.count, 3u);
    EXPECT_EQ(first.next, 9u);
    for (std::size_t i = 0; i < first.count; ++i) {
        EXPECT_EQ(out[i].sequence, 6 + i);
        EXPECT_EQ(BytesOf(out[i]), datagrams[6 + i]);
        EXPECT_EQ(out[i].peerAddress, Loopback(static_cast<std::uint8_t>(6 + i)));
    }
    // From 9 nothing is lost, and only sequence 9 remains.
    const CaptureRing::ReadResult rest = ring.Read(first.next, out.data(), out.size());
    EXPECT_EQ(rest.lost, 0u);
    ASSERT_EQ(rest.count, 1u);
    EXPECT_EQ(out[0].sequence, 9u);
    // When the reader has caught up, count is 0 and next is the sequence the next Add gets, here
    // 10.
    const CaptureRing::ReadResult none = ring.Read(rest.next, out.data(), out.size());
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.next, 10u);
}

TEST(CaptureRing, SinkSeesEveryRecordInSequenceOrder) {
    // The capacity of 2 is smaller than the three adds, yet the sink sees all three, because it is
    // called on each Add.
    CaptureRing ring(2);
    std::vector<std::uint64_t> seen;
    std::vector<CaptureVerdict> verdicts;
    ring.SetSink([&](const CaptureRecord& r) {
        seen.push_back(r.sequence);
        verdicts.push_back(r.verdict);
    });
    ring.Add(Numbered(1, kSentinel));
    // A one-byte datagram, which the ring judges TooShort on its own.
    ring.Add(Numbered(2, Hex("00")));
    ring.Add(Numbered(3, kSentinel));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(verdicts, (std::vector<CaptureVerdict>{CaptureVerdict::Ok, CaptureVerdict::TooShort,
                                                     CaptureVerdict::Ok}));
}

TEST(CaptureRing, ConcurrentWritersAndAReaderLoseNothingWithinCapacity) {
    constexpr int kWriters = 3;
    constexpr int kEach = 500;
    // The capacity equals the total number of adds, so nothing can be overwritten and lost must
    // stay 0.
    CaptureRing ring(kWriters * kEach);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&ring, w] {
            // Each writer's bytes are 16+w long and all equal to w, so a record mixed from two
            // writers fails the comparison below.
            const Bytes bytes(16 + w, static_cast<std::uint8_t>(w));
            for (int i = 0; i < kEach; ++i) ring.Add(Numbered(static_cast<std::uint8_t>(w), bytes));
        });
    }
    std::vector<CaptureRecord> out(64);
    std::uint64_t next = 0;
    std::vector<int> perWriter(kWriters, 0);
    std::uint64_t lost = 0;
    auto drain = [&] {
        const CaptureRing::ReadResult r = ring.Read(next, out.data(), out.size());
        for (std::size_t i = 0; i < r.count; ++i) {
            EXPECT_EQ(out[i].sequence, next + i);
            // Numbered puts the writer's index into peerPort.
            const int w = out[i].peerPort;
            ASSERT_LT(w, kWriters);
            EXPECT_EQ(BytesOf(out[i]), Bytes(16 + w, static_cast<std::uint8_t>(w)));
            ++perWriter[w];
        }
        lost += r.lost;
        next = r.next;
    };
    while (next < kWriters * kEach) drain();
    for (std::thread& t : writers) t.join();
    // This read runs after the writers are joined. It finds nothing more to read but adds any last
    // lost count.
    drain();
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(perWriter, std::vector<int>(kWriters, kEach));
}

}  // namespace
