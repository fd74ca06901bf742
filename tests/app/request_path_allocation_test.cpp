// The console's request path allocates nothing: from the door sending a ping, a results page
// request or an assignment table block request, through the transport's completion, the frame
// pool and the bridge to the window thread, to the reply handler's first line. Runs the real
// protocol core and bridge over FakeDeviceLink, in a binary of its own because the allocation
// counter replaces the C allocator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "app/frame_bridge.h"
#include "app/ping_report.h"
#include "core/assign/assignment_transfer.h"
#include "protocol/device_request.h"
#include "core/results/device_requests.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_device_link.h"
#include "transport/capture.h"
#include "transport/capture_pcap.h"

namespace {

constexpr DeviceAddr kDevice = MakeDeviceAddr(10, 0, 0, 9);
constexpr int kRequestsPerKind = 1000;
constexpr int kWarmUpRequests = 50;

// Stands in for the main window: takes each frame event and runs ProcessFrame, as its event
// filter does.
class FrameReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != FrameEvent::EventType()) return QObject::event(event);
        ProcessFrame(static_cast<FrameEvent*>(event)->Take());
        return true;
    }
};

struct HandlerEntry {
    bool ran = false;
    bool ok = false;
    long allocations = -1;  // counted from the send to this handler's first line
};

using Bytes = std::vector<std::uint8_t>;

struct RequestKind {
    const char* name;
    std::uint16_t target;
    Bytes replyPayload;
    std::uint8_t replyFlags;
    // Builds its payload and sends through the door; returns the transaction number.
    std::uint16_t (*send)(HandlerEntry* entry);
};

void PrintTo(const RequestKind& kind, std::ostream* out) { *out << kind.name; }

ReplyCallback CountingHandler(HandlerEntry* entry) {
    return [entry](const DeviceReply& reply) {
        entry->allocations = allocation_counter::Stop();
        entry->ran = true;
        entry->ok = reply.Ok();
    };
}

std::uint16_t SendPing(HandlerEntry* entry) {
    return SendAndAwait(kDevice, kPing, PingRequestPayload(), entry, CountingHandler(entry));
}

std::uint16_t SendResultsPage(HandlerEntry* entry) {
    std::uint8_t filter[6];
    const int length = BuildResultsFilter(3, 2, filter);
    return SendAndAwait(kDevice, kReadResults,
                        std::span<const std::uint8_t>(filter, static_cast<std::size_t>(length)),
                        entry, CountingHandler(entry));
}

std::uint16_t SendTableBlock(HandlerEntry* entry) {
    UploadState upload;
    BeginUpload(upload);
    return SendAndAwait(kDevice, kReadAssignmentBlock, UploadRequestPayload(upload), entry,
                        CountingHandler(entry));
}

Bytes PingReplyPayload() {
    Bytes payload = {1, 0, 0x02, 0xC0, 8};
    for (char c : std::string("ZAV-SIM")) payload.push_back(static_cast<std::uint8_t>(c));
    payload.push_back(0);
    return payload;
}

Bytes ResultsPageReplyPayload() {
    Bytes payload(10 + 31 * 14, 0);
    payload[8] = 31;  // records in this page
    return payload;
}

Bytes TableBlockReplyPayload() {
    Bytes payload(4 + kMaxReadBlockBytes, 0x5A);
    payload[0] = 0;
    payload[1] = 0;
    payload[2] = static_cast<std::uint8_t>(kMaxReadBlockBytes);
    payload[3] = static_cast<std::uint8_t>(kMaxReadBlockBytes >> 8);
    return payload;
}

class RequestPathAllocationTest : public ::testing::TestWithParam<RequestKind> {
protected:
    void SetUp() override {
        link_.SetRecycleRequests(true);
        SetWindowPoster(PostFrameToWindow);
        SetFrameEventTarget(&window_);
    }
    void TearDown() override {
        SetFrameEventTarget(nullptr);
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        EXPECT_EQ(PendingRequestCount(), 0);
    }

    // One request and its reply; the handler has run (or the round failed) when this returns.
    HandlerEntry Round(const RequestKind& kind, const Bytes& replyBlock) {
        HandlerEntry entry;
        allocation_counter::Start();
        const std::uint16_t transaction = kind.send(&entry);
        if (transaction == kNotSent) {
            allocation_counter::Stop();
            ADD_FAILURE() << kind.name << ": not sent";
            return entry;
        }
        link_.ReplyWithDataBlock(0, replyBlock);
        // The reply crosses to the window thread through the event loop; bounded.
        for (int i = 0; i < 1000 && !entry.ran; ++i) QCoreApplication::processEvents();
        allocation_counter::Stop();
        return entry;
    }

    FakeDeviceLink link_;
    FrameReceiver window_;
};

TEST_P(RequestPathAllocationTest, NothingIsAllocatedBetweenSendingAndTheHandler) {
    const RequestKind& kind = GetParam();
    const Bytes replyBlock = FakeDeviceLink::DeviceDataBlock(
        0, kind.replyFlags, 0xFFFF, kind.target, 0x0101, kind.replyPayload);
    for (int i = 0; i < kWarmUpRequests; ++i) {
        const HandlerEntry entry = Round(kind, replyBlock);
        ASSERT_TRUE(entry.ran && entry.ok) << kind.name << " warm-up " << i;
    }
    long total = 0;
    int worst = -1;
    for (int i = 0; i < kRequestsPerKind; ++i) {
        const HandlerEntry entry = Round(kind, replyBlock);
        ASSERT_TRUE(entry.ran) << kind.name << " request " << i << ": handler did not run";
        ASSERT_TRUE(entry.ok) << kind.name << " request " << i;
        total += entry.allocations;
        if (entry.allocations > 0 && worst < 0) worst = i;
    }
    EXPECT_EQ(total, 0) << kind.name << ": allocations over " << kRequestsPerKind
                        << " requests, the first at request " << worst;
}

// The counter itself: a sanity check that it sees an allocation at all, else a zero above
// would prove nothing.
TEST(AllocationCounterTest, CountsAHeapAllocationOnThisThread) {
    allocation_counter::Start();
    auto* volatile block = new std::vector<int>(100);
    const long counted = allocation_counter::Stop();
    delete block;
    EXPECT_GE(counted, 2);
}

// With the traffic monitor open and a pcap file being written, every datagram a link sends or
// receives also goes through the capture tap: into the ring, through the pcap sink, and out to
// the monitor's reader. None of that may allocate either.
TEST(CaptureTapAllocationTest, NothingIsAllocatedPerCapturedDatagram) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "zav_capture_allocation_test.pcap";
    auto writer = std::make_shared<PcapWriter>();
    ASSERT_TRUE(writer->Open(file.string())) << writer->Error();
    auto ring = std::make_shared<CaptureRing>();
    ring->SetSink(PcapCaptureSink(writer));
    EnableCapture(ring);

    std::vector<CaptureRecord> drained(64);  // the monitor's reusable drain buffer
    std::uint64_t next = 0;
    const Bytes request(wire::kHeaderSize + 30, 0x11);
    const Bytes reply(wire::kHeaderSize + 10 + 31 * 14, 0x22);
    auto exchange = [&] {
        CaptureDatagram(
            {CaptureDirection::Sent, request, request.size(), 0x0A000009, 65280, 40000});
        CaptureDatagram(
            {CaptureDirection::Received, reply, reply.size(), 0x0A000009, 65280, 40000});
        next = ring->Read(next, drained.data(), drained.size()).next;
    };
    for (int i = 0; i < kWarmUpRequests; ++i) exchange();
    allocation_counter::Start();
    for (int i = 0; i < kRequestsPerKind; ++i) exchange();
    const long allocations = allocation_counter::Stop();
    DisableCapture();
    writer->Close();

    EXPECT_EQ(allocations, 0) << "over " << kRequestsPerKind << " captured exchanges";
    EXPECT_EQ(next, static_cast<std::uint64_t>(2 * (kWarmUpRequests + kRequestsPerKind)));
    EXPECT_TRUE(writer->Error().empty()) << writer->Error();
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleRequests, RequestPathAllocationTest,
    ::testing::Values(RequestKind{"ping", kTargetDevice, PingReplyPayload(), 0, SendPing},
                      RequestKind{"results page", kTargetTests, ResultsPageReplyPayload(), 0x80,
                                  SendResultsPage},
                      RequestKind{"table block", kTargetAssignments, TableBlockReplyPayload(), 0x80,
                                  SendTableBlock}),
    [](const ::testing::TestParamInfo<RequestKind>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
