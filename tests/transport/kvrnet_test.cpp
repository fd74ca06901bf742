// The transport against raw UDP peers on 127.0.0.10 - 127.0.0.19: what goes on the wire, how
// replies are matched, time-outs, malformed input, concurrency and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/transport/hook_recorder.h"
#include "tests/transport/udp_peer.h"
#include "transport/kvrnet.h"
#include "transport/wire.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A reply record with its buffer, as a caller of KvrNetSendWithReply provides it.
struct ReplySlot {
    // The buffer has capacity+8 bytes, all set to 0xEE. The 8 bytes past the capacity are checked
    // in the tests to show the link never writes beyond dataCapacity.
    explicit ReplySlot(std::uint16_t capacity = 470) : buffer(capacity + 8, 0xEE) {
        record.dataCapacity = capacity;
        record.data = buffer.data();
    }
    ReplySlot(const ReplySlot&) = delete;  // the record points into its own buffer
    Bytes buffer;                          // 8 guard bytes beyond the capacity
    TransportMessage record{};
};

// The request refers to `data`, which must outlive the send call.
TransportRequest Request(std::uint32_t address, std::uint16_t code, const Bytes&& data) = delete;
// Only protocol, code, data and address are set. Because the rvalue overload is deleted, a
// temporary Bytes cannot leave request.data dangling.
TransportRequest Request(std::uint32_t address, std::uint16_t code, const Bytes& data) {
    TransportRequest request{};
    request.protocol = 0xFF00;
    request.code = code;
    request.dataLength = static_cast<std::uint16_t>(data.size());
    request.data = data.data();
    request.addressKind = kKvrNetAddressIpv4;
    request.address = address;
    return request;
}

// A datagram built field by field, for peers to send.
Bytes Datagram(wire::Type type, std::uint16_t code, std::uint32_t transaction, const Bytes& data,
               std::uint16_t protocol = 0xFF00) {
    // Encodes into a buffer of wire::kMaxDatagram bytes, then trims it to the length Encode
    // returns.
    wire::Datagram d;
    d.type = type;
    d.protocol = protocol;
    d.code = code;
    d.transaction = transaction;
    d.data = data;
    Bytes out(wire::kMaxDatagram);
    out.resize(wire::Encode(d, out));
    return out;
}

const Bytes kEmpty;
const Bytes kFlagsOnly = {0x00, 0x02};
const Bytes kStatusOnly = {0x00};

// The header is 16 bytes: signature, type at byte 4, protocol at 6, code at 8, transaction at 10
// (32-bit little-endian) and data length at 14. In "1100 01000000 1200", the transaction is 1 and
// the length is 18.
std::uint32_t TransactionOf(const Bytes& datagram) { return le::ReadU32(datagram.data() + 10); }

// A plain message sent after the datagrams under test: the receive thread handles a peer's
// datagrams in order, so once the sentinel reached the receive hook, all before it were handled.
constexpr std::uint16_t kSentinelTransaction = 0x5E47;
// This transaction number is distinct from the ones the tests send, so the sentinel can be
// recognised among the receive hook's calls.
Bytes Sentinel() { return Datagram(wire::Type::Message, 0x0011, kSentinelTransaction, Hex("5E")); }

class KvrNetTest : public ::testing::Test {
protected:
    // The recorders persist across tests, so they are cleared here. ReceiveHook is registered for
    // protocol 0xFF00 with link type 1.
    void SetUp() override {
        received.Clear();
        completed.Clear();
        handle = KvrNetOpen();
        ASSERT_GE(handle, 0);
        ASSERT_GE(KvrNetRegisterReceiver(handle, 0xFF00, ReceiveHook, 1), 0);
    }
    void TearDown() override { KvrNetClose(handle); }

    std::int32_t handle = -1;
};

TEST_F(KvrNetTest, SendsExactlyTheseBytes) {
    UdpPeer device(Loopback(10));
    ASSERT_TRUE(device.Bound());
    const Bytes block = Hex("00 02 0000 FFFF DDFF 0000 7481 0000 01020304");
    ReplySlot slot;
    // The request wanting a reply is still waiting when the test ends: the link must complete it
    // (closing) while `slot` is still there, not in TearDown after it is gone.
    struct CloseBeforeSlotGoes {
        std::int32_t handle;
        // The first close happens here; TearDown's later KvrNetClose on the same handle is then
        // harmless, as closing twice is.
        ~CloseBeforeSlotGoes() { KvrNetClose(handle); }
    } closeFirst{handle};

    struct Row {
        const char* name;
        std::function<std::int32_t()> send;
        std::string expected;  // transaction numbers count from 1 on a new link
    };
    // A record for KvrNetSendMessage. It goes out with these fields as they stand, including
    // transaction 0x1234, and dataLength 2 sends only the first two bytes of the block.
    TransportMessage asIs{};
    asIs.kind = 0;
    asIs.protocol = 0xFF00;
    asIs.code = 0x8010;
    asIs.transaction = 0x1234;
    asIs.dataLength = 2;
    asIs.data = const_cast<std::uint8_t*>(block.data());
    asIs.addressKind = kKvrNetAddressIpv4;
    asIs.address = Loopback(10);
    TransportMessage plain = asIs;
    plain.code = 0x0011;
    // In the plain message: type 01, protocol 00FF (0xFF00), code 1100 (0x0011), transaction 1,
    // length 1200 (18), then the block. The send wanting a reply is type 02 with transaction 2. A
    // record sent as is takes type 03 when its code has the top bit set (0x8010) and type 01
    // otherwise.
    const Row rows[] = {
        {"plain message",
         [&] {
             const TransportRequest r = Request(Loopback(10), 0x0011, block);
             return KvrNetSend(handle, 0, &r, 0);
         },
         "4B564E31 01 00 00FF 1100 01000000 1200 0002 0000 FFFF DDFF 0000 7481 0000 01020304"},
        {"request wanting a reply",
         [&] {
             const TransportRequest r = Request(Loopback(10), 0x0C0A, block);
             return KvrNetSendWithReply(handle, 5000, &r, &slot.record, CompletionHook, 1);
         },
         "4B564E31 02 00 00FF 0A0C 02000000 1200 0002 0000 FFFF DDFF 0000 7481 0000 01020304"},
        {"empty data block",
         [&] {
             const TransportRequest r = Request(Loopback(10), 0x0C0B, kEmpty);
             return KvrNetSend(handle, 0, &r, 0);
         },
         "4B564E31 01 00 00FF 0B0C 03000000 0000"},
        {"reply sent as is", [&] { return KvrNetSendMessage(handle, &asIs); },
         "4B564E31 03 00 00FF 1080 34120000 0200 0002"},
        {"message sent as is", [&] { return KvrNetSendMessage(handle, &plain); },
         "4B564E31 01 00 00FF 1100 34120000 0200 0002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows must run in this order, because the expected transaction numbers follow the
        // sends made so far.
        ASSERT_GE(row.send(), 0);
        const auto bytes = device.Receive();
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, Hex(row.expected));
    }
}

TEST_F(KvrNetTest, ReplyIsMatchedByTransactionAndSenderAddress) {
    UdpPeer device(Loopback(11));
    UdpPeer impostor(Loopback(12));
    ASSERT_TRUE(device.Bound() && impostor.Bound());
    ReplySlot slot;
    const TransportRequest request = Request(Loopback(11), 0x0C0A, kFlagsOnly);
    const std::int32_t transaction =
        KvrNetSendWithReply(handle, 5000, &request, &slot.record, CompletionHook, 7);
    ASSERT_GT(transaction, 0);
    const auto sent = device.Receive();
    ASSERT_TRUE(sent.has_value());
    // The value KvrNetSendWithReply returns is the transaction put on the wire.
    ASSERT_EQ(TransactionOf(*sent), static_cast<std::uint32_t>(transaction));

    const auto tx = static_cast<std::uint32_t>(transaction);
    const Bytes answer = Hex("00 00 0000 FFFF 0A00");
    // Right transaction but the wrong sender. The link hands this one to the receive hook, with
    // address .12.
    ASSERT_TRUE(impostor.SendTo(device, Datagram(wire::Type::Reply, 0x8C0A, tx, answer)));
    // Right sender, but the transaction is one off.
    ASSERT_TRUE(device.SendBack(Datagram(wire::Type::Reply, 0x8C0A, tx + 1, answer)));
    // The only datagram matching both transaction and sender; it completes the request.
    ASSERT_TRUE(device.SendBack(Datagram(wire::Type::Reply, 0x8C0A, tx, answer)));
    ASSERT_TRUE(device.SendBack(Datagram(wire::Type::Reply, 0x8C0A, tx, answer)));  // duplicate
    ASSERT_TRUE(device.SendBack(Sentinel()));

    ASSERT_TRUE(completed.WaitFor(1));
    // Four receptions are expected: the impostor's datagram, tx+1, the duplicate and the sentinel.
    ASSERT_TRUE(received.WaitFor(4));
    const auto completions = completed.Calls();
    ASSERT_EQ(completions.size(), 1u);
    const HookCall& done = completions[0];
    // The completion hook gets the caller's own record, filled in, and the link type passed to the
    // send (7) rather than the receiver's 1.
    EXPECT_EQ(done.record, &slot.record);
    EXPECT_EQ(done.linkType, 7);
    EXPECT_EQ(done.kind, kKvrNetKindReply);
    EXPECT_EQ(done.protocol, 0xFF00);
    EXPECT_EQ(done.code, 0x8C0A);
    // The record's transaction is 16 bits, so the 32-bit number is compared after truncation.
    EXPECT_EQ(done.transaction, static_cast<std::uint16_t>(transaction));
    EXPECT_EQ(done.address, Loopback(11));
    EXPECT_EQ(done.data, answer);
    // The byte right after the 6 answer bytes still holds 0xEE, so only dataLength bytes were
    // written.
    EXPECT_EQ(slot.buffer[answer.size()], 0xEE);

    // Everything that completed nothing went to the receive hook as an ordinary message.
    auto others = received.Calls();
    ASSERT_EQ(others.size(), 4u);
    EXPECT_EQ(others[3].transaction, kSentinelTransaction);
    others.pop_back();
    EXPECT_EQ(others[0].address, Loopback(12));
    EXPECT_EQ(others[1].transaction, static_cast<std::uint16_t>(tx + 1));
    EXPECT_EQ(others[2].transaction, static_cast<std::uint16_t>(tx));
    for (const HookCall& call : others) {
        EXPECT_EQ(call.kind, kKvrNetKindReceived);
        EXPECT_EQ(call.linkType, 1);
        EXPECT_EQ(call.data, answer);
    }
}

TEST_F(KvrNetTest, TimeOutCompletesOnceWithKind5AndALateReplyIsOrdinary) {
    UdpPeer device(Loopback(13));
    ASSERT_TRUE(device.Bound());
    ReplySlot slot;
    const TransportRequest request = Request(Loopback(13), 0x0010, kFlagsOnly);
    const auto start = Clock::now();
    const std::int32_t transaction =
        KvrNetSendWithReply(handle, 150, &request, &slot.record, CompletionHook, 1);
    ASSERT_GT(transaction, 0);
    ASSERT_TRUE(device.Receive().has_value());

    ASSERT_TRUE(completed.WaitFor(1));
    // The completion comes no earlier than the time-out.
    EXPECT_GE(Clock::now() - start, 150ms);
    const HookCall done = completed.Calls()[0];
    EXPECT_EQ(done.kind, kKvrNetKindNoReply);
    EXPECT_EQ(done.dataLength, 0);
    EXPECT_EQ(done.transaction, static_cast<std::uint16_t>(transaction));
    EXPECT_EQ(done.protocol, 0xFF00);
    // The top two bits of code are masked off, so the check passes whether or not the link sets
    // them on the no-reply record.
    EXPECT_EQ(done.code & 0x3FFF, 0x0010);
    EXPECT_EQ(done.address, Loopback(13));

    // After the time-out, a reply with the same transaction no longer completes anything. It
    // reaches the receive hook as an ordinary message, ahead of the sentinel.
    ASSERT_TRUE(device.SendBack(
        Datagram(wire::Type::Reply, 0x8010, static_cast<std::uint32_t>(transaction), Hex("00"))));
    ASSERT_TRUE(device.SendBack(Sentinel()));
    ASSERT_TRUE(received.WaitFor(2));
    EXPECT_EQ(received.Calls()[0].transaction, static_cast<std::uint16_t>(transaction));
    EXPECT_EQ(completed.Calls().size(), 1u);
}

TEST_F(KvrNetTest, ReplyLongerThanTheCapacityIsCutAndReportedAsKind4) {
    UdpPeer device(Loopback(14));
    ASSERT_TRUE(device.Bound());
    // A capacity of 8 against a 20-byte answer.
    ReplySlot slot(8);
    const TransportRequest request = Request(Loopback(14), 0x0C00, kFlagsOnly);
    const std::int32_t transaction =
        KvrNetSendWithReply(handle, 5000, &request, &slot.record, CompletionHook, 1);
    ASSERT_GT(transaction, 0);
    ASSERT_TRUE(device.Receive().has_value());
    Bytes answer(20);
    for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(device.SendBack(
        Datagram(wire::Type::Reply, 0x8C00, static_cast<std::uint32_t>(transaction), answer)));

    ASSERT_TRUE(completed.WaitFor(1));
    const HookCall done = completed.Calls()[0];
    EXPECT_EQ(done.kind, kKvrNetKindReplyCut);
    // dataLength reports all 20 bytes while only 8 are copied. The guard bytes after them stay
    // 0xEE.
    EXPECT_EQ(done.dataLength, 20);
    EXPECT_EQ(done.data, Bytes(answer.begin(), answer.begin() + 8));
    EXPECT_EQ(Bytes(slot.buffer.begin() + 8, slot.buffer.end()), Bytes(8, 0xEE));
}

TEST_F(KvrNetTest, MalformedDatagramsAreDroppedAndTheLinkKeepsWorking) {
    UdpPeer device(Loopback(15));
    ASSERT_TRUE(device.Bound());
    ReplySlot slot;
    const TransportRequest request = Request(Loopback(15), 0x0C0A, kFlagsOnly);
    const std::int32_t transaction =
        KvrNetSendWithReply(handle, 5000, &request, &slot.record, CompletionHook, 1);
    ASSERT_GT(transaction, 0);
    ASSERT_TRUE(device.Receive().has_value());
    const auto tx = static_cast<std::uint32_t>(transaction);
    const Bytes reply = Datagram(wire::Type::Reply, 0x8C0A, tx, Hex("00 00"));

    Bytes huge = reply;
    huge.resize(3000, 0x41);  // larger than any datagram the transport reads
    // The reply's first 14 header bytes, then length 1025 at byte 14, then 1025 zero bytes. The
    // length field and the datagram's size agree, but both exceed 1024.
    Bytes overlong(16 + 1025, 0);
    std::copy(reply.begin(), reply.begin() + 14, overlong.begin());
    le::WriteU16(overlong.data() + 14, 1025);
    Bytes garbage(300);
    // A fixed pattern (i*37 truncated to a byte), so the test is repeatable.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37);
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"empty datagram", Bytes{}},
        {"short", Bytes(reply.begin(), reply.begin() + 15)},
        {"one byte long",
         [&] {
             Bytes b = reply;
             b.push_back(0);
             return b;
         }()},
        {"wrong signature",
         [&] {
             Bytes b = reply;
             // Byte 3 is the signature's last byte.
             b[3] = '2';
             return b;
         }()},
        {"type 0",
         [&] {
             Bytes b = reply;
             // Byte 4 is the type. Types 0 and 9 lie outside the types 1 to 3 used in this file.
             b[4] = 0;
             return b;
         }()},
        {"type 9",
         [&] {
             Bytes b = reply;
             b[4] = 9;
             return b;
         }()},
        {"length field says more",
         [&] {
             Bytes b = reply;
             // The length field's low byte says 3, while the reply carries 2 data bytes.
             b[14] = 3;
             return b;
         }()},
        {"n over 1024", overlong},
        {"larger than a datagram may be", huge},
        {"garbage", garbage},
        {"protocol nobody registered", Datagram(wire::Type::Message, 0x0011, 9, {}, 0x1234)},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(device.SendBack(row.bytes)) << row.name;
    }
    // One valid message after the garbage proves the receive thread is still at work.
    ASSERT_TRUE(device.SendBack(Datagram(wire::Type::Message, 0x0011, 77, Hex("AB"))));
    // Waiting for the valid message first makes sure all the malformed datagrams were handled
    // before the real reply is sent. The reply then shows that the pending request survived them.
    ASSERT_TRUE(received.WaitFor(1));
    ASSERT_TRUE(device.SendBack(reply));
    ASSERT_TRUE(device.SendBack(Sentinel()));
    ASSERT_TRUE(completed.WaitFor(1));
    ASSERT_TRUE(received.WaitFor(2));

    auto others = received.Calls();
    // Only two receptions arrive: none of the eleven malformed datagrams, including the one for an
    // unregistered protocol, reached the hook.
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[1].transaction, kSentinelTransaction);
    others.pop_back();
    EXPECT_EQ(others[0].transaction, 77);
    EXPECT_EQ(others[0].data, Hex("AB"));
    const auto completions = completed.Calls();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].kind, kKvrNetKindReply);
}

TEST_F(KvrNetTest, RefusesBadArgumentsAndUnknownHandles) {
    ReplySlot slot;
    const Bytes data(10);
    TransportRequest request = Request(Loopback(10), 0x0C0A, data);
    // No link is open under handle+100 or -1, so both calls are refused with kKvrNetBadHandle.
    EXPECT_EQ(KvrNetSend(handle + 100, 0, &request, 0), kKvrNetBadHandle);
    EXPECT_EQ(KvrNetSend(-1, 0, &request, 0), kKvrNetBadHandle);
    EXPECT_EQ(KvrNetSendWithReply(handle, 100, &request, nullptr, CompletionHook, 1),
              kKvrNetBadArgument);
    EXPECT_EQ(KvrNetSendWithReply(handle, 100, &request, &slot.record, nullptr, 1),
              kKvrNetBadArgument);
    EXPECT_EQ(KvrNetRegisterReceiver(-5, 0xFF00, ReceiveHook, 1), kKvrNetBadHandle);
    EXPECT_EQ(KvrNetRegisterReceiver(handle, 0xFF00, nullptr, 1), kKvrNetBadArgument);
    EXPECT_EQ(KvrNetSend(handle, 0, nullptr, 0), kKvrNetBadArgument);
    EXPECT_EQ(KvrNetSendMessage(handle, nullptr), kKvrNetBadArgument);

    const TransportRequest noData = [&] {
        TransportRequest r = request;
        r.data = nullptr;
        return r;
    }();
    const TransportRequest otherKind = [&] {
        TransportRequest r = request;
        // An address kind other than kKvrNetAddressIpv4, which the link refuses.
        r.addressKind = 4;
        return r;
    }();
    // 1025 bytes, one more than the 1024 that the malformed-datagram test treats as the limit.
    const Bytes tooMuch(1025);
    const TransportRequest oversized = Request(Loopback(10), 0x0C0A, tooMuch);
    for (const TransportRequest* bad : {&noData, &otherKind, &oversized}) {
        EXPECT_EQ(KvrNetSend(handle, 0, bad, 0), kKvrNetBadArgument);
        EXPECT_EQ(KvrNetSendWithReply(handle, 100, bad, &slot.record, CompletionHook, 1),
                  kKvrNetBadArgument);
    }
    // Sentinel: a send that times out after any refused one would have; once it completed, a
    // refused send that had been taken would have completed before it. Nobody answers on
    // 127.0.0.17:65280 (the port test there uses a port of its own).
    UdpPeer silent(Loopback(17));
    ASSERT_TRUE(silent.Bound());
    ReplySlot sentinel;
    const TransportRequest last = Request(Loopback(17), 0x0C0A, kFlagsOnly);
    // A 200 ms wait at a peer that never answers; its time-out is the only completion expected.
    ASSERT_GT(KvrNetSendWithReply(handle, 200, &last, &sentinel.record, CompletionHook, 1), 0);
    ASSERT_TRUE(completed.WaitFor(1));
    const auto completions = completed.Calls();
    ASSERT_EQ(completions.size(), 1u) << "a refused send must never complete";
    EXPECT_EQ(completions[0].record, &sentinel.record);
    EXPECT_EQ(completions[0].kind, kKvrNetKindNoReply);
}

// Two threads send with reply at once while the peer answers each request with its own data;
// every accepted send completes exactly once, with its own answer.
TEST_F(KvrNetTest, ConcurrentSendsEachCompleteOnceWithTheirOwnReply) {
    UdpPeer device(Loopback(16));
    ASSERT_TRUE(device.Bound());
    constexpr int kPerThread = 150;
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        while (!stop.load()) {
            // The 50 ms receive lets the loop recheck stop regularly.
            const auto bytes = device.Receive(50);
            wire::Datagram d;
            if (!bytes || !wire::Decode(*bytes, d) || d.type != wire::Type::Request) continue;
            const Bytes echo(d.data.begin(), d.data.end());
            // The reply code is the request's code with the top bit set. Echoing each request's
            // two bytes lets each slot's contents be checked against its index.
            device.SendBack(Datagram(wire::Type::Reply, d.code | 0x8000, d.transaction, echo));
        }
    });

    std::vector<std::unique_ptr<ReplySlot>> slots;
    // Each slot lives on the heap, because ReplySlot cannot be copied and its record must stay in
    // place while the link may write into it.
    for (int i = 0; i < 2 * kPerThread; ++i) slots.push_back(std::make_unique<ReplySlot>(16));
    std::vector<std::int32_t> transactions(2 * kPerThread, -1);
    auto sender = [&](int first) {
        for (int i = first; i < first + kPerThread; ++i) {
            // The two data bytes encode i, so each reply carries its own request's index back.
            const Bytes data = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
            const TransportRequest request = Request(Loopback(16), 0x0C0A, data);
            const auto giveUp = Clock::now() + 5s;
            std::int32_t result;
            for (;;) {
                // Every waiting send taken: try again once another one has completed.
                const std::size_t done = completed.Calls().size();
                result = KvrNetSendWithReply(handle, 4000, &request, &slots[i]->record,
                                             CompletionHook, 1);
                // kKvrNetBusy means every waiting entry is taken. After 5 s of retries the last
                // result is kept and checked below.
                if (result != kKvrNetBusy || Clock::now() >= giveUp) break;
                completed.WaitFor(done + 1, 100);
            }
            transactions[i] = result;
        }
    };
    std::thread a(sender, 0);
    std::thread b(sender, kPerThread);
    a.join();
    b.join();
    const bool allDone = completed.WaitFor(2 * kPerThread, 10000);
    // The answering thread stops only after every completion has arrived or the 10 s wait has run
    // out.
    stop = true;
    answering.join();
    ASSERT_TRUE(allDone) << completed.Calls().size() << " completions";

    std::map<const TransportMessage*, int> completionsPerRecord;
    for (const HookCall& call : completed.Calls()) ++completionsPerRecord[call.record];
    std::map<std::int32_t, int> seen;
    for (int i = 0; i < 2 * kPerThread; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(transactions[i], 0);
        // The low 16 bits, which the record's transaction carries, are never 0.
        EXPECT_NE(transactions[i] & 0xFFFF, 0);
        EXPECT_EQ(++seen[transactions[i]], 1) << "transaction handed out twice";
        EXPECT_EQ(completionsPerRecord[&slots[i]->record], 1);
        EXPECT_EQ(slots[i]->record.kind, kKvrNetKindReply);
        // The first two buffer bytes are the echo of request i's data.
        EXPECT_EQ(slots[i]->buffer[0], static_cast<std::uint8_t>(i));
        EXPECT_EQ(slots[i]->buffer[1], static_cast<std::uint8_t>(i >> 8));
    }
}

// The peer binds a port of its own. The variable is read at open, so unsetting it right after does
// not change this link.
TEST(KvrNetPort, DevicePortComesFromTheEnvironmentAtOpen) {
    UdpPeer device(Loopback(17), 0);
    ASSERT_TRUE(device.Bound());
    ASSERT_EQ(setenv("KVRNET_DEVICE_PORT", std::to_string(device.Port()).c_str(), 1), 0);
    const std::int32_t handle = KvrNetOpen();
    unsetenv("KVRNET_DEVICE_PORT");
    ASSERT_GE(handle, 0);
    const TransportRequest request = Request(Loopback(17), 0x0011, kStatusOnly);
    EXPECT_GT(KvrNetSend(handle, 0, &request, 0), 0);
    EXPECT_TRUE(device.Receive().has_value());
    KvrNetClose(handle);
}

TEST(KvrNetClose, CompletesWhatWaitsExactlyOnceAndNothingAfterwards) {
    received.Clear();
    completed.Clear();
    UdpPeer device(Loopback(18));
    ASSERT_TRUE(device.Bound());
    const std::int32_t handle = KvrNetOpen();
    ASSERT_GE(handle, 0);
    const std::int32_t registration = KvrNetRegisterReceiver(handle, 0xFF00, ReceiveHook, 1);
    ASSERT_GE(registration, 0);

    // Three requests with 60 s time-outs, so only the close can complete them.
    ReplySlot slots[3];
    std::int32_t transactions[3];
    for (int i = 0; i < 3; ++i) {
        const TransportRequest request = Request(Loopback(18), 0x0C0A, kFlagsOnly);
        transactions[i] =
            KvrNetSendWithReply(handle, 60000, &request, &slots[i].record, CompletionHook, 1);
        ASSERT_GT(transactions[i], 0);
        ASSERT_TRUE(device.Receive().has_value());
    }

    // Unregistered: an unsolicited message reaches nobody.
    KvrNetUnregisterReceiver(handle, registration);
    ASSERT_TRUE(device.SendBack(Datagram(wire::Type::Message, 0x0011, 5, {})));

    const auto start = Clock::now();
    KvrNetClose(handle);
    // Closing does not wait out the 60 s time-outs.
    EXPECT_LT(Clock::now() - start, 2s);
    const auto completions = completed.Calls();
    ASSERT_EQ(completions.size(), 3u);
    for (const HookCall& call : completions) EXPECT_EQ(call.kind, kKvrNetKindNoReply);

    // A late reply to the closed link's first request; it must complete nothing. The result of
    // SendBack is ignored.
    device.SendBack(
        Datagram(wire::Type::Reply, 0x8C0A, static_cast<std::uint32_t>(transactions[0]), {}));
    // Sentinel: a message that reaches the receive hook through a second link, sent after the
    // late reply; by then the closed link would have handled that reply.
    const std::int32_t second = KvrNetOpen();
    ASSERT_GE(second, 0);
    ASSERT_GE(KvrNetRegisterReceiver(second, 0xFF00, ReceiveHook, 1), 0);
    const TransportRequest hello = Request(Loopback(18), 0x0011, kStatusOnly);
    // Sending from the second link first, so the peer has this link to answer; it then receives
    // the sentinel.
    ASSERT_GT(KvrNetSend(second, 0, &hello, 0), 0);
    ASSERT_TRUE(device.Receive().has_value());
    ASSERT_TRUE(device.SendBack(Sentinel()));
    const bool sentinelArrived = received.WaitFor(1);
    KvrNetClose(second);
    ASSERT_TRUE(sentinelArrived);
    EXPECT_EQ(completed.Calls().size(), 3u);
    const auto receptions = received.Calls();
    ASSERT_EQ(receptions.size(), 1u) << "the closed link still delivered";
    EXPECT_EQ(receptions[0].transaction, kSentinelTransaction);

    const TransportRequest request = Request(Loopback(18), 0x0C0A, kEmpty);
    // The closed handle is unknown from now on.
    EXPECT_EQ(KvrNetSend(handle, 0, &request, 0), kKvrNetBadHandle);
    KvrNetClose(handle);  // closing twice is harmless
}

// Atomic because the test thread sets it while the hook reads it on the transport's thread.
std::atomic<std::int32_t> selfClosingHandle{-1};
void ClosingHook(std::int32_t linkType, TransportMessage* message) {
    KvrNetClose(selfClosingHandle.load());  // its own link: must neither block nor crash
    completed.Record(linkType, message);
}

TEST(KvrNetClose, AHookClosingItsOwnLinkDoesNotWaitForItself) {
    completed.Clear();
    // Its own port on .18, so the other test on that address never sees these datagrams.
    UdpPeer sink(Loopback(18), 0);
    ASSERT_TRUE(sink.Bound());
    ASSERT_EQ(setenv("KVRNET_DEVICE_PORT", std::to_string(sink.Port()).c_str(), 1), 0);
    selfClosingHandle = KvrNetOpen();
    unsetenv("KVRNET_DEVICE_PORT");
    ASSERT_GE(selfClosingHandle.load(), 0);
    ReplySlot slot;
    const TransportRequest request = Request(Loopback(18), 0x0C0A, kFlagsOnly);
    // A 20 ms time-out: the sink receives the request but never answers, so ClosingHook runs when
    // the time-out completes the request.
    ASSERT_GT(KvrNetSendWithReply(selfClosingHandle, 20, &request, &slot.record, ClosingHook, 1),
              0);
    ASSERT_TRUE(completed.WaitFor(1));
    // The link is still usable, and closes normally from outside.
    EXPECT_GT(KvrNetSend(selfClosingHandle, 0, &request, 0), 0);
    KvrNetClose(selfClosingHandle);
    // After the outside close, the handle is refused like any unknown one.
    EXPECT_EQ(KvrNetSend(selfClosingHandle, 0, &request, 0), kKvrNetBadHandle);
}

}  // namespace
