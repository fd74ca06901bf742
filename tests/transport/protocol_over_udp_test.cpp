// The protocol core over the real UDP transport (its default backend), with the test's thread in
// the role of the window thread: frames posted by the transport's thread are queued and
// processed here, as the main window's message hook would.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"
#include "tests/transport/udp_peer.h"
#include "transport/wire.h"

namespace {

using namespace std::chrono_literals;

// Becomes LocalNodeId and shows up little-endian as 1380 in request blocks and in the echoed
// message that must be dropped.
constexpr std::uint16_t kNodeId = 0x8013;
constexpr DeviceAddr kDevice = MakeDeviceAddr(127, 0, 0, 19);

// Shared between the transport's thread, which pushes in QueuePoster, and the test thread, which
// pops in ProcessPostedUntil; the mutex guards postedFrames and each push wakes the waiter.
std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<DeviceFrame*> postedFrames;

// Runs on the transport's thread, so it only queues the frame; ProcessFrame runs later on the test
// thread.
void QueuePoster(DeviceFrame* frame) {
    std::lock_guard lock(queueMutex);
    postedFrames.push_back(frame);
    queueChanged.notify_all();
}

// Processes posted frames until done() holds or the time is up; returns done().
template <typename Done>
bool ProcessPostedUntil(Done done, std::chrono::milliseconds limit = 3000ms) {
    // One deadline for the whole loop, so a stream of frames that never satisfy done() cannot
    // stretch the wait.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        DeviceFrame* frame = nullptr;
        {
            std::unique_lock lock(queueMutex);
            // Wakes only for a frame; if the deadline passes with the queue still empty, the
            // result is done() as it then stands.
            if (!queueChanged.wait_until(lock, giveUp, [] { return !postedFrames.empty(); })) {
                return done();
            }
            frame = postedFrames.front();
            postedFrames.pop_front();
        }
        // Processed outside the lock so the transport's thread can keep queueing meanwhile.
        ProcessFrame(frame);
    }
    return true;
}

// hadFrame false records a handler call with no frame, which is how a time-out or an unusable
// reply ends a request.
struct Answer {
    bool hadFrame = false;
    std::uint8_t status = 0;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> payload;
};
// Handlers run from ProcessFrame on the test thread only, so this needs no lock; SetUp clears it.
std::vector<Answer> answers;

void RecordAnswer(DeviceFrame* frame, ReplyContext&) {
    Answer answer;
    if (frame != nullptr) {
        answer.hadFrame = true;
        answer.status = frame->status;
        answer.flags = frame->flags;
        answer.payload.assign(frame->payload, frame->payload + PayloadLength(*frame));
    }
    answers.push_back(answer);
}

Bytes DeviceDatagram(wire::Type type, std::uint16_t code, std::uint32_t transaction,
                     const Bytes& block) {
    wire::Datagram d;
    d.type = type;
    d.code = code;
    d.transaction = transaction;
    d.data = block;
    // Encodes into a buffer of the largest datagram size, then shrinks it to the length Encode
    // returns.
    Bytes out(wire::kMaxDatagram);
    out.resize(wire::Encode(d, out));
    return out;
}

class ProtocolOverUdpTest : public ::testing::Test {
protected:
    void SetUp() override {
        answers.clear();
        SetTransportBackend(nullptr);
        LocalNodeId = kNodeId;
        // Table, pool and poster are set up before OpenDeviceLink, so frames from the link find
        // them ready.
        InitRequestTable();
        InitFramePool(ForwardToWindow);
        SetWindowPoster(QueuePoster);
        OpenDeviceLink(1, 0);
        ASSERT_GE(DeviceLinkHandle(), 0);
    }
    void TearDown() override {
        CloseDeviceLink();
        // Drains frames posted before the close so they go back to the pool, then checks every
        // frame is free and no request is pending.
        ProcessPostedUntil([] { return postedFrames.empty(); }, 100ms);
        SetWindowPoster(nullptr);
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        EXPECT_EQ(PendingRequestCount(), 0);
    }
};

TEST_F(ProtocolOverUdpTest, RequestReplyTimeOutAndStrayMessages) {
    UdpPeer device(Loopback(19));
    ASSERT_TRUE(device.Bound());

    // A request wanting a reply: the Device sees exactly the header fields and payload.
    const std::uint8_t payload[4] = {0x00, 0x00, 0xFF, 0xFF};
    // The returned number equals the low 16 bits of the wire transaction, as checked below; zero
    // means the send failed.
    const std::uint16_t transaction =
        SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kDevice, 4, payload);
    ASSERT_NE(transaction, 0);
    ASSERT_EQ(RegisterReplyHandler(kDevice, RecordAnswer, transaction), 0);
    const auto request = device.Receive();
    ASSERT_TRUE(request.has_value());
    wire::Datagram sent;
    ASSERT_TRUE(wire::Decode(*request, sent));
    EXPECT_EQ(sent.type, wire::Type::Request);
    EXPECT_EQ(sent.code, 0x0C0A);
    EXPECT_EQ(sent.transaction & 0xFFFF, transaction);
    // The block carries header fields before the payload: target 0xFFDD and node 0x8013 appear
    // little-endian as DDFF and 1380, followed by the four payload bytes.
    EXPECT_EQ(Bytes(sent.data.begin(), sent.data.end()),
              Hex("00 02 0000 FFFF DDFF 0000 1380 0000 0000FFFF"));

    // The reply echoes the header with flags 0x80 and adds 0A0B0C; the handler gets that flags
    // byte and only the three payload bytes.
    const Bytes block = Hex("00 80 0000 1380 DDFF 0000 3412 0000 0A0B0C");
    ASSERT_TRUE(
        device.SendBack(DeviceDatagram(wire::Type::Reply, 0x8C0A, sent.transaction, block)));
    ASSERT_TRUE(ProcessPostedUntil([] { return answers.size() == 1; }));
    EXPECT_TRUE(answers[0].hadFrame);
    EXPECT_EQ(answers[0].flags, 0x80);
    EXPECT_EQ(answers[0].payload, Hex("0A0B0C"));

    // A reply nobody waits for, and this station's own message echoed back: both dropped.
    ASSERT_TRUE(device.SendBack(DeviceDatagram(wire::Type::Reply, 0x8C0A, 0x4242, block)));
    // The source node 1380 is this station's own kNodeId; like the unmatched 0x4242 reply it must
    // not reach a handler, which the final answers.size() of 2 confirms.
    const Bytes own = Hex("00 00 0000 FFFF DDFF 0000 1380 0000");
    ASSERT_TRUE(device.SendBack(DeviceDatagram(wire::Type::Message, 0x0C0A, 0x4343, own)));

    // A plain message goes out as type 1.
    ASSERT_NE(SendDeviceRequest(0xFFDD, 0, 0x0C0B, 0, kDevice, 0, nullptr), 0);
    const auto plain = device.Receive();
    ASSERT_TRUE(plain.has_value());
    // Byte 4 holds the type; a send without kFlagReplyExpected goes out as type 1.
    EXPECT_EQ((*plain)[4], 1);

    // No answer: after the 3000 ms time-out the handler runs once without a frame.
    const std::uint16_t unanswered =
        SendDeviceRequest(0x0000, 0, 0x0010, kFlagReplyExpected, kDevice, 0, nullptr);
    ASSERT_NE(unanswered, 0);
    ASSERT_EQ(RegisterReplyHandler(kDevice, RecordAnswer, unanswered), 0);
    // 6000 ms leaves room past the 3000 ms time-out; the following 100 ms wait checks that the
    // handler does not run a second time.
    ASSERT_TRUE(ProcessPostedUntil([] { return answers.size() == 2; }, 6000ms));
    EXPECT_FALSE(answers[1].hadFrame);
    ProcessPostedUntil([] { return false; }, 100ms);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(ProtocolOverUdpTest, ReplyThatCannotBeTheAnswerEndsTheRequestAtOnce) {
    // An address of its own: ctest runs the tests of this file side by side.
    constexpr DeviceAddr kAnswering = MakeDeviceAddr(127, 0, 0, 113);
    UdpPeer device(Loopback(113));
    ASSERT_TRUE(device.Bound());
    const Bytes block = Hex("00 00 0000 FFFF DDFF 0000 3412 0000");
    const struct {
        const char* name;
        std::uint16_t code;
        Bytes block;
    } cases[] = {{"another command's code", 0x8C0B, block},
                 {"block of two bytes", 0x8C0A, Hex("0000")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        const std::uint16_t transaction =
            SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kAnswering, 0, nullptr);
        ASSERT_NE(transaction, 0);
        ASSERT_EQ(RegisterReplyHandler(kAnswering, RecordAnswer, transaction), 0);
        const auto request = device.Receive();
        ASSERT_TRUE(request.has_value());
        wire::Datagram sent;
        ASSERT_TRUE(wire::Decode(*request, sent));
        ASSERT_TRUE(
            device.SendBack(DeviceDatagram(wire::Type::Reply, c.code, sent.transaction, c.block)));
        // Well before the 3000 ms time-out.
        ASSERT_TRUE(ProcessPostedUntil([] { return answers.size() == 1; }, 1000ms));
        EXPECT_FALSE(answers[0].hadFrame);
        EXPECT_EQ(PendingRequestCount(), 0);
    }
}

TEST_F(ProtocolOverUdpTest, SendsFailWithoutAnOpenLinkAndLoseNoFrame) {
    CloseDeviceLink();
    // Five more sends than there are frames: if a failed send kept its frame, the free count
    // checked below would fall short.
    for (int i = 0; i < kFramePoolSize + 5; ++i) {
        EXPECT_EQ(SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kDevice, 0, nullptr), 0);
    }
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
}

}  // namespace
