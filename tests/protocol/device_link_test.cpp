// Opening and closing the link: which transport calls are made, with what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"

namespace {

// Each backend call appends one line here, in call order; SetUp clears it so each test sees only
// its own calls.
std::vector<std::string> calls;
// Returned by the open callback; each test sets it before opening.
std::int32_t openResult = 0;

// Entries are positional. Open, register, unregister and close log their arguments, while the
// three send-style entries only return -1. Register always returns 7, so a later unregister must
// hand that registration back.
const TransportBackend recordingBackend = {
    [] {
        calls.push_back("open");
        return openResult;
    },
    [](std::int32_t handle, std::uint16_t protocol, KvrNetHook hook, std::int32_t linkType) {
        // The hook is compared by identity with OnTransportReceive, so any other function logs as
        // "?".
        calls.push_back("register " + std::to_string(handle) + " " + std::to_string(protocol) +
                        (hook == OnTransportReceive ? " receive-hook " : " ? ") +
                        std::to_string(linkType));
        return 7;
    },
    [](std::int32_t handle, std::int32_t registration) {
        calls.push_back("unregister " + std::to_string(handle) + " " +
                        std::to_string(registration));
    },
    [](std::int32_t, std::int32_t, const TransportRequest*, std::int32_t) { return -1; },
    [](std::int32_t, std::int32_t, const TransportRequest*, TransportMessage*, KvrNetHook,
       std::int32_t) { return -1; },
    [](std::int32_t, const TransportMessage*) { return -1; },
    [](std::int32_t handle) { calls.push_back("close " + std::to_string(handle)); },
};

class DeviceLinkTest : public ::testing::Test {
protected:
    // Closes whatever an earlier test left open before the recorder is installed. Then it clears
    // the log, so those calls are not counted.
    void SetUp() override {
        CloseDeviceLink();
        SetTransportBackend(&recordingBackend);
        calls.clear();
    }
    // Closes while the recorder is still installed; only then is the backend removed.
    void TearDown() override {
        CloseDeviceLink();
        SetTransportBackend(nullptr);
    }
};

TEST_F(DeviceLinkTest, OpensOnceAndRegistersTheReceiveHook) {
    openResult = 3;
    OpenDeviceLink(1, 0);
    // A second open while the link is open makes no transport call.
    OpenDeviceLink(1, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "register 3 65280 receive-hook 1"}));
    EXPECT_EQ(DeviceLinkHandle(), 3);

    calls.clear();
    CloseDeviceLink();
    // A second close is a no-op, and the handle returns to -1.
    CloseDeviceLink();
    EXPECT_EQ(calls, (std::vector<std::string>{"unregister 3 7", "close 3"}));
    EXPECT_EQ(DeviceLinkHandle(), -1);
}

TEST_F(DeviceLinkTest, RegistersEvenWhenTheOpenFailed) {
    openResult = -5;
    OpenDeviceLink(1, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "register -5 65280 receive-hook 1"}));
    // The failed handle is not kept: DeviceLinkHandle reports a negative value even though the
    // register went out with -5.
    EXPECT_LT(DeviceLinkHandle(), 0);

    // The registration is held, the failed handle is not: only the unregister goes out.
    calls.clear();
    CloseDeviceLink();
    EXPECT_EQ(calls, (std::vector<std::string>{"unregister -5 7"}));
}

TEST_F(DeviceLinkTest, OtherSelectorsDoNothing) {
    // Only selector (1, 0) opens a link; another type, another subtype or type 0 makes no call at
    // all.
    for (const auto& [type, sub] : {std::pair{2, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
        OpenDeviceLink(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(sub));
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(DeviceLinkHandle(), -1);
}

}  // namespace
