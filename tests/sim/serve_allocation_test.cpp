// The simulator serves a ping, a results page and a table block with no allocation once its
// reply storage is warm: the socket loop calls Serve with outcomes it keeps. A binary of its own,
// because the allocation counter replaces the C allocator.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_support.h"
#include "tests/support/allocation_counter.h"

namespace {

using simtest::Bytes;

struct ServedRequest {
    const char* name;
    simtest::RequestFields request;
};

void PrintTo(const ServedRequest& served, std::ostream* out) { *out << served.name; }

class ServeAllocationTest : public ::testing::TestWithParam<ServedRequest> {};

TEST_P(ServeAllocationTest, ServingAllocatesNothingOnceWarm) {
    simtest::ManualClock clock;
    sim::SimConfig config;
    sim::DeviceState initial;
    initial.assignments = sim::DefaultAssignments(config);
    initial.schedules = sim::DefaultSchedules();
    sim::DeviceSimulator device(config, initial, clock);
    const Bytes datagram = simtest::EncodeRequest(GetParam().request);
    sim::ServeOutcome outcome;
    for (int i = 0; i < 10; ++i) device.Serve(datagram, outcome);
    ASSERT_FALSE(outcome.reply.empty());
    ASSERT_EQ(outcome.status, 0);

    allocation_counter::Start();
    for (int i = 0; i < 1000; ++i) {
        device.Serve(datagram, outcome);
        clock.AdvanceMs(7);
    }
    EXPECT_EQ(allocation_counter::Stop(), 0) << GetParam().name;
    EXPECT_FALSE(outcome.reply.empty());
}

// Without this a zero above would prove nothing: the counter sees allocations in this build
// (plain, or through the sanitizer's hooks).
TEST(ServeAllocationCounterTest, SeesAnAllocation) {
    allocation_counter::Start();
    auto* volatile block = new Bytes(64);
    const long counted = allocation_counter::Stop();
    delete block;
    EXPECT_GE(counted, 2);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRequests, ServeAllocationTest,
    ::testing::Values(
        ServedRequest{
            "ping",
            {0x0000, 0x0010, simtest::Words({6, 0x0002, 0x000C, 0x0821, 0x0822, 0x0C34, 0x0865})}},
        ServedRequest{"results_page", {0xFFDD, 0x0C0A, simtest::Words({0, 0})}},
        ServedRequest{"table_block", {0xFFD8, 0x0C00, simtest::Words({0, 2688})}}),
    [](const ::testing::TestParamInfo<ServedRequest>& info) {
        return std::string(info.param.name);
    });

}  // namespace
