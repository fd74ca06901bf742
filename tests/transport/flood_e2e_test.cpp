// Another host floods the console with 50,000 well-formed datagrams while pings go to the
// simulator: the flood may take only the frames beyond the reserve, so every ping still ends
// with its reply or its time-out, and nothing stays taken afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "protocol/frame_pool.h"
#include "tests/support/sim_process.h"
#include "tests/transport/request_ledger.h"
#include "tests/transport/udp_peer.h"
#include "transport/wire.h"

namespace {

using namespace std::chrono_literals;

constexpr DeviceAddr kDevice = MakeDeviceAddr(127, 0, 0, 110);
constexpr DeviceAddr kFlooder = MakeDeviceAddr(127, 0, 0, 111);
constexpr int kFloodDatagrams = 50'000;
constexpr int kPingsInFlight = 5;

// A message as a Device sends one unasked, or a reply nobody waits for.
Bytes FloodDatagram(int n) {
    const Bytes block = Hex("00 00 0000 FFFF DDFF 0000 0202 0000 01020304");
    wire::Datagram d;
    d.type = n % 2 == 0 ? wire::Type::Message : wire::Type::Reply;
    d.code = n % 2 == 0 ? 0x0C0A : 0x8C0A;
    d.transaction = static_cast<std::uint32_t>(n) | 0x10000u;
    d.data = block;
    Bytes out(wire::kMaxDatagram);
    out.resize(wire::Encode(d, out));
    return out;
}

class FloodTest : public DeviceLinkE2eTest {};

TEST_F(FloodTest, PingsEndWhileAnotherHostFloods) {
    SimProcess sim({"--address", "127.0.0.110"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    UdpPeer flooder(Loopback(111));
    ASSERT_TRUE(flooder.Bound());
    // One message to the flooder tells it where the console listens.
    ASSERT_NE(SendDeviceRequest(0, 0, 0x0C0B, 0, kFlooder, 0, nullptr), 0);
    ASSERT_TRUE(flooder.Receive().has_value());

    std::atomic<int> flooded{0};
    std::atomic<int> windowRounds{0};
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        // Bursts of 100, each after the window has taken another turn: the flood overlaps the
        // pings throughout and always outpaces a window that handles one frame a turn.
        for (int n = 0; n < kFloodDatagrams && !stop.load(); ++n) {
            flooder.SendBack(FloodDatagram(n));
            flooded.store(n + 1);
            if (n % 100 != 99 || n + 1 == kFloodDatagrams) continue;
            // Bounded: a window that stopped turning (its loop gave up) must not hold the flood.
            const int seen = windowRounds.load();
            const auto wakeUp = std::chrono::steady_clock::now() + 1s;
            while (windowRounds.load() == seen && !stop.load() &&
                   std::chrono::steady_clock::now() < wakeUp)
                std::this_thread::yield();
        }
    });
    // A failed assertion returns early: the flood stops and is joined all the same.
    struct Joiner {
        std::thread& thread;
        std::atomic<bool>& stop;
        ~Joiner() {
            stop.store(true);
            if (thread.joinable()) thread.join();
        }
    } joiner{flood, stop};

    const auto giveUp = std::chrono::steady_clock::now() + 15s;
    int sent = 0;
    while (flooded.load() < kFloodDatagrams && std::chrono::steady_clock::now() < giveUp) {
        while (ledger.InFlight() < kPingsInFlight) {
            ASSERT_TRUE(ledger.Send(kDevice, 0x0000, 0x0010)) << "ping " << sent << " refused";
            ++sent;
        }
        // A slow window: one frame a turn, while the flood sends 100 a turn and fills the frames
        // it may take.
        window->ProcessOne(5ms);
        windowRounds.fetch_add(1);
    }
    flood.join();
    EXPECT_EQ(flooded.load(), kFloodDatagrams);
    ASSERT_TRUE(window->ProcessUntil([&] { return ledger.InFlight() == 0; }, 4s))
        << ledger.InFlight() << " pings never ended";
    window->ProcessUntil([] { return false; }, 100ms);  // what the flood left queued

    EXPECT_EQ(static_cast<int>(ledger.Ends().size()), sent);
    ledger.ExpectEachEndedOnce();
    EXPECT_GT(ledger.Replies(), 0);
    // The flood did reach the reserve and was refused frames there.
    const ItemPool pool = PoolSnapshot(FramePool());
    EXPECT_LE(pool.lowWater, kFrameReserve);
    EXPECT_GT(pool.failedTakes, 0u);
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
    EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
    RecordProperty("pings", sent);
    RecordProperty("timeouts", ledger.NoReplies());
}

}  // namespace
