// A soak against the simulator losing 30 % of its replies: ten requests in flight for 12 s.
// Every request must end exactly once, with its reply or with its time-out, and nothing may stay
// taken afterwards.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/sim_process.h"
#include "tests/transport/request_ledger.h"

namespace {

using namespace std::chrono_literals;

constexpr DeviceAddr kDevice = MakeDeviceAddr(127, 0, 0, 112);
constexpr std::uint16_t kReadResults = 0x0C0A;
constexpr std::uint16_t kTargetTests = 0xFFDD;
constexpr std::uint16_t kPing = 0x0010;

class LossSoakTest : public DeviceLinkE2eTest {};

TEST_F(LossSoakTest, TenInFlightUnderThirtyPercentLossEachEndOnce) {
    SimProcess sim({"--address", "127.0.0.112", "--drop", "0.3", "--seed", "7"});
    ASSERT_TRUE(sim.Start()) << sim.Output();

    const auto stopSending = std::chrono::steady_clock::now() + 12s;
    int sent = 0;
    while (std::chrono::steady_clock::now() < stopSending) {
        // Top up outside the handlers: a handler's own entry is still taken while it runs.
        while (ledger.InFlight() < kRequestTableSize) {
            const bool ping = sent % 2 == 0;
            ASSERT_TRUE(
                ledger.Send(kDevice, ping ? 0x0000 : kTargetTests, ping ? kPing : kReadResults))
                << "request " << sent << " refused";
            ++sent;
        }
        window->ProcessOne(5ms);
    }
    // The last ones end by the 3 s time-out at the latest.
    ASSERT_TRUE(window->ProcessUntil([&] { return ledger.InFlight() == 0; }, 5s))
        << ledger.InFlight() << " requests never ended";
    window->ProcessUntil([] { return false; }, 50ms);  // a stray late reply, if any

    EXPECT_EQ(static_cast<int>(ledger.Ends().size()), sent);
    ledger.ExpectEachEndedOnce();
    EXPECT_GT(ledger.Replies(), 0);
    EXPECT_GT(ledger.NoReplies(), 0);
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
    EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
    RecordProperty("requests", sent);
    RecordProperty("timeouts", ledger.NoReplies());
}

}  // namespace
