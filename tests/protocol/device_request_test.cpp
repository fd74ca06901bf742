// The request door over the real protocol core and FakeDeviceLink: what is sent, what is refused
// with nothing on the wire, what each handler is given, and that forgotten owners hear nothing.
// Every test ends (fixture) with the frame pool and the request table full again.
#include <functional>
#include <string>
#include <vector>

#include "protocol/device_request.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the door handed a handler, copied while the frame was still valid.
struct Seen {
    // Holds each field of the reply by value, so the checks can run after the handler has
    // returned.
    ReplyOutcome outcome = ReplyOutcome::Ok;
    bool hadFrame = false;
    std::uint8_t status = 0;
    bool moreFollows = false;
    Bytes payload;
    std::optional<std::string> failure;
};

// The payload span is copied into a vector. The failure text is whatever ReplyFailureMessage
// returns: nullopt for Ok and Short in the cases below, and a sentence for ErrorStatus and
// NoReply.
Seen SeenOf(const DeviceReply& reply) {
    return {reply.outcome,
            reply.frame != nullptr,
            reply.status,
            reply.moreFollows,
            Bytes(reply.payload.begin(), reply.payload.end()),
            ReplyFailureMessage(reply)};
}

// The fixture's base checks at the end of each test that the frame pool and request table are full
// again. Every request a test sends must therefore be answered or ended.
class DeviceRequestTest : public ProtocolTest {
public:
    std::vector<Seen> seen;

protected:
    // Every handler run appends one entry, so the size of seen counts handler runs.
    ReplyCallback Recorder() {
        return [this](const DeviceReply& reply) { seen.push_back(SeenOf(reply)); };
    }
    // Four zero bytes are accepted for kReadResults; the six-byte filter below is also accepted,
    // but seven bytes are refused as too long.
    std::uint16_t SendReadResults(RequestOwner owner = nullptr) {
        const Bytes filter = {0, 0, 0, 0};
        return SendAndAwait(kTestDevice, kReadResults, filter, owner, Recorder());
    }
};

TEST_F(DeviceRequestTest, SentRequestCarriesTheCommandAndAwaitsItsReply) {
    const Bytes filter = {0, 0, 7, 0, 3, 2};
    const std::uint16_t transaction =
        SendAndAwait(kTestDevice, kReadResults, filter, nullptr, Recorder());
    // kNotSent is the only failure value, and a returned transaction means the request is both on
    // the wire and pending.
    ASSERT_NE(transaction, kNotSent);
    ASSERT_EQ(link.Requests().size(), 1u);
    const FakeDeviceLink::Request& request = link.Last();
    EXPECT_EQ(request.code, kCodeReadResults);
    EXPECT_EQ(request.target, kTargetTests);
    // An awaited command goes out with the reply-expected flag; SendOnly's commands go out with
    // flags 0.
    EXPECT_EQ(request.flags, kFlagReplyExpected);
    EXPECT_EQ(request.payload, filter);
    EXPECT_EQ(PendingRequestCount(), 1);

    // Reply takes the recorded request's index, then a status, then the payload, optionally
    // followed by flags and nodes.
    link.Reply(0, 0, {9});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, Bytes{9});
}

// Each way a request cannot be sent: nothing goes on the wire, nothing is pending, and the
// condition's own leftovers are cleaned up by the case.
TEST_F(DeviceRequestTest, NothingGoesOutWhenTheReplyCouldNotBeAwaited) {
    // arrange creates the failure condition and returns a function that undoes it. It runs after
    // each check, so the next case starts clean and the fixture's final checks hold.
    struct Case {
        const char* name;
        std::function<std::function<void()>()> arrange;  // returns the clean-up
        const DeviceCommand* command;
        Bytes payload;
    };
    std::vector<DeviceFrame*> held;
    // Allocates until exactly `left` frames stay free. With 0 not even the request frame can be
    // had. With 1 the request gets its frame, but none is left to lend as the reply buffer.
    const auto holdFramesLeaving = [&](int left) {
        return [&held, left] {
            while (FramePoolFreeCount() > left) held.push_back(AllocFrame());
            return std::function<void()>([&held] {
                for (DeviceFrame* frame : held) ReleaseFrame(frame);
                held.clear();
            });
        };
    };
    const Case cases[] = {
        {"frame pool empty", holdFramesLeaving(0), &kReadResults, {0, 0, 0, 0}},
        {"no frame for the reply", holdFramesLeaving(1), &kReadResults, {0, 0, 0, 0}},
        {"request table full",
         [] {
             // Takes every table slot with a handlerless entry on transactions from 0x7000, a
             // range none of the test's own requests use. Each registration returns 0 for success.
             for (int i = 0; i < kRequestTableSize; ++i)
                 EXPECT_EQ(RegisterReplyHandler(kTestDevice, nullptr,
                                                static_cast<std::uint16_t>(0x7000 + i)),
                           0);
             return std::function<void()>([] {
                 // Dispatching with no frame ends each entry and frees its slot; with no handler
                 // registered, nothing is recorded.
                 for (int i = 0; i < kRequestTableSize; ++i)
                     DispatchReply(kTestDevice, static_cast<std::uint16_t>(0x7000 + i), nullptr);
             });
         },
         &kReadResults,
         {0, 0, 0, 0}},
        {"transport refuses",
         [this] {
             link.SetSendsFail(true);
             return std::function<void()>([this] { link.SetSendsFail(false); });
         },
         &kReadResults,
         {0, 0, 0, 0}},
        {"payload too short for the command", [] { return std::function<void()>([] {}); }, &kPing,
         Bytes(13, 0)},
        {"payload too long for the command", [] { return std::function<void()>([] {}); },
         &kReadResults, Bytes(7, 0)},
        {"command expects no reply",
         [] { return std::function<void()>([] {}); },
         &kResetResults,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pending count is taken after arranging, because the table-full case has its own
        // entries pending; the count must not change from that baseline.
        const std::function<void()> cleanUp = c.arrange();
        const int pendingBefore = PendingRequestCount();
        EXPECT_EQ(SendAndAwait(kTestDevice, *c.command, c.payload, nullptr, Recorder()), kNotSent);
        EXPECT_TRUE(link.Requests().empty());
        EXPECT_EQ(PendingRequestCount(), pendingBefore);
        cleanUp();
    }
    // A refused request never runs its handler, not even with a failure outcome.
    EXPECT_TRUE(seen.empty());
}

TEST_F(DeviceRequestTest, HandlerRunsOnceWithTheDecodedOutcome) {
    struct Case {
        const char* name;
        const DeviceCommand* command;
        std::function<void(FakeDeviceLink&)> answer;
        ReplyOutcome outcome;
        std::uint8_t status;
        bool moreFollows;
        Bytes payload;
        std::optional<std::string> failure;
    };
    // Each case answers the request once; the stray copy sent after it must not run the handler a
    // second time.
    const Case cases[] = {
        {"reply",
         &kReadResults,
         [](FakeDeviceLink& l) {
             // 0x80 in the flags argument is what moreFollows reports, as this case expects true.
             l.Reply(0, 0, {1, 2, 3}, 0x80);
         },
         ReplyOutcome::Ok,
         0,
         true,
         {1, 2, 3},
         std::nullopt},
        {"error status",
         &kReadResults,
         [](FakeDeviceLink& l) { l.Reply(0, 7, {1}); },
         ReplyOutcome::ErrorStatus,
         7,
         false,
         {1},
         "Device responded with error status 7"},
        {"no reply",
         &kReadResults,
         [](FakeDeviceLink& l) { l.NoReply(0); },
         ReplyOutcome::NoReply,
         0,
         false,
         {},
         "Device failed to respond"},
        {"short block reply",
         &kReadSchedules,
         [](FakeDeviceLink& l) {
             // For kReadSchedules three payload bytes decode as Short and four as Ok. Short still
             // hands over the payload and gives no failure text.
             l.Reply(0, 0, {0, 0, 36});
         },
         ReplyOutcome::Short,
         0,
         false,
         {0, 0, 36},
         std::nullopt},
        {"block reply just long enough",
         &kReadSchedules,
         [](FakeDeviceLink& l) {
             l.Reply(0, 0, {0, 0, 0, 0});
         },
         ReplyOutcome::Ok,
         0,
         false,
         {0, 0, 0, 0},
         std::nullopt},
        {"error status wins over short",
         &kReadSchedules,
         [](FakeDeviceLink& l) { l.Reply(0, 2, {}); },
         ReplyOutcome::ErrorStatus,
         2,
         false,
         {},
         "Device responded with error status 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        link.Clear();
        const std::uint16_t transaction = SendAndAwait(
            kTestDevice, *c.command, Bytes(c.command->minPayload, 0), nullptr, Recorder());
        ASSERT_NE(transaction, kNotSent);
        c.answer(link);
        // A late copy of the answer finds no pending request.
        link.Receive(kTestDevice, static_cast<std::uint16_t>(c.command->code | kCodeClassReply),
                     transaction,
                     FakeDeviceLink::DeviceDataBlock(0, 0, 0xFFFF, c.command->target, 1, {}));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].outcome, c.outcome);
        // Only NoReply comes without a frame; error-status and short replies still carry theirs.
        EXPECT_EQ(seen[0].hadFrame, c.outcome != ReplyOutcome::NoReply);
        EXPECT_EQ(seen[0].status, c.status);
        EXPECT_EQ(seen[0].moreFollows, c.moreFollows);
        EXPECT_EQ(seen[0].payload, c.payload);
        EXPECT_EQ(seen[0].failure, c.failure);
    }
}

// The transactions go to link requests 0, 1 and 2 in send order, so requests 0 and 2 belong to
// owner and request 1 to other.
TEST_F(DeviceRequestTest, ForgottenOwnerHearsNothingAndItsEntryIsFreedByTheAnswer) {
    int owner = 0;
    int other = 0;
    ASSERT_NE(SendReadResults(&owner), kNotSent);
    ASSERT_NE(SendReadResults(&other), kNotSent);
    ASSERT_NE(SendReadResults(&owner), kNotSent);

    // Forgetting the owner only silences its two handlers; other's request is untouched.
    ForgetRequestsOf(&owner);
    // The table's accounting is untouched until the answers come.
    EXPECT_EQ(PendingRequestCount(), 3);
    // The answers to requests 0 and 2 reach no handler, yet they still free the table entries.
    // That is why the free count is back to the full size afterwards.
    link.Reply(0, 0, {});
    link.Reply(1, 0, {5});
    link.NoReply(2);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, Bytes{5});
    EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
}

// Member<&Window::OnReply> binds this method to a Window object, so a plain member function can
// serve as a reply handler.
struct Window {
    int replies = 0;
    ReplyOutcome last = ReplyOutcome::Ok;
    void OnReply(const DeviceReply& reply) {
        ++replies;
        last = reply.outcome;
    }
};

TEST_F(DeviceRequestTest, MemberFunctionsAndCapturingLambdasBothServe) {
    Window window;
    std::uint32_t runSeen = 0;
    std::uint32_t run = 41;  // not a constant: the lambda must carry it
    ASSERT_NE(SendAndAwait(kTestDevice, kMakePermanent, Bytes{0xA5, 0x5A}, &window,
                           Member<&Window::OnReply>(&window)),
              kNotSent);
    // kResetResultsAwaited is the form of reset that expects a reply. Request 1 is ended with
    // NoReply, so the lambda also runs and last ends as NoReply.
    ASSERT_NE(SendAndAwait(kTestDevice, kResetResultsAwaited, {}, &window,
                           [&runSeen, &window, run](const DeviceReply& reply) {
                               runSeen = run + 1;
                               window.OnReply(reply);
                           }),
              kNotSent);
    link.Reply(0, 0, {});
    link.NoReply(1);
    EXPECT_EQ(window.replies, 2);
    EXPECT_EQ(window.last, ReplyOutcome::NoReply);
    EXPECT_EQ(runSeen, 42u);
}

// A paged transfer asks for the next page from inside the handler, while the answered entry is
// still held: each page's handler runs once, in order.
TEST_F(DeviceRequestTest, HandlerMaySendItsSuccessor) {
    // OnPage records each page, then sends the next request from inside the handler, until three
    // pages have arrived.
    struct Pager {
        DeviceRequestTest* test;
        int pages = 0;
        void OnPage(const DeviceReply& reply) {
            test->seen.push_back(SeenOf(reply));
            if (++pages < 3) Next();
        }
        void Next() {
            const Bytes block = {0, 0, 36, 0};
            EXPECT_NE(SendAndAwait(kTestDevice, kReadSchedules, block, this,
                                   Member<&Pager::OnPage>(this)),
                      kNotSent);
        }
    } pager{this};
    // Only the first request goes out here. Requests 1 and 2 are sent by OnPage as each reply
    // arrives, so Reply(i) always finds request i recorded.
    pager.Next();
    for (std::size_t i = 0; i < 3; ++i)
        link.Reply(i, 0, {0, 0, 0, 0, static_cast<std::uint8_t>(i)});
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(seen[i].payload.back(), i);
    EXPECT_EQ(link.Requests().size(), 3u);
}

TEST_F(DeviceRequestTest, SendOnlyGoesOutWithoutAwaitingAndRefusesReplyCommands) {
    // Ten bytes are accepted for kSetDateTime; nine are refused below.
    const Bytes time(10, 1);
    EXPECT_NE(SendOnly(kTestDevice, kSetDateTime, time), kNotSent);
    EXPECT_NE(SendOnly(kTestDevice, kResetResults, {}), kNotSent);
    // SendOnly refuses commands that await a reply, wrong payload lengths, and a transport that
    // fails. Only the first two calls reach the link.
    EXPECT_EQ(SendOnly(kTestDevice, kResetResultsAwaited, {}), kNotSent);
    EXPECT_EQ(SendOnly(kTestDevice, kSetDateTime, Bytes(9, 0)), kNotSent);
    link.SetSendsFail(true);
    EXPECT_EQ(SendOnly(kTestDevice, kResetResults, {}), kNotSent);
    link.SetSendsFail(false);

    ASSERT_EQ(link.Requests().size(), 2u);
    // kSetDateTime goes out under the write-properties code, with no reply flag.
    EXPECT_EQ(link.Requests()[0].code, kCodeWriteProperties);
    EXPECT_EQ(link.Requests()[0].flags, 0);
    EXPECT_FALSE(link.Requests()[1].wantsReply);
    // SendOnly never leaves an entry pending, even for the requests that went out.
    EXPECT_EQ(PendingRequestCount(), 0);
}

// The same code names different commands at different targets, and a reply code takes its
// request's name. A pair that is not known gives an empty name, even when the code is known at
// another target.
TEST(DeviceCommands, NameLookupTellsSameCodesAtDifferentTargetsApart) {
    struct Case {
        std::uint16_t code, target;
        std::string_view name;
    };
    const Case cases[] = {
        {0x0010, 0x0000, "Ping"},
        {0x0C01, 0xFFDD, "Start test, all channels"},
        {0x0C01, 0xFFD8, "Write assignment block"},
        {0x0C01, 0xFFD2, "Write schedule"},
        {0x0C00, 0xFFD2, "Read schedules"},
        {0x8C0A, 0xFFDD, "Read results"},  // a reply names its request
        {0x0C0B, 0xFFDD, "Reset results"},
        {0x0C0A, 0xFFD8, ""},
        {0x1234, 0x0000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceCommandName(c.code, c.target), c.name)
            << std::hex << c.code << " " << c.target;
}

}  // namespace
