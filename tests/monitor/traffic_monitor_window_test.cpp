// The Traffic Monitor over a ring the test fills itself: rows, matching, filters, pause, pcap.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "monitor/traffic_monitor_window.h"
#include "protocol/device_commands.h"
#include "tests/support/scripted_messages.h"
#include "transport/little_endian.h"
#include "transport/pcap_writer.h"
#include "transport/wire.h"

namespace {

constexpr std::uint32_t kPeer = 0x7F000005;  // 127.0.0.5
// The Peer column shows this port as 65280, which the first test checks.
constexpr std::uint16_t kPeerPort = wire::kDefaultDevicePort;
constexpr std::uint16_t kLocalPort = 40000;

// Puts the target little-endian at offset 6 of a zeroed 14-byte data area and encodes into a
// buffer of the largest datagram size. The buffer is then shrunk to the length Encode returns, so
// every datagram built here has the same length.
std::vector<std::uint8_t> Encoded(wire::Type type, std::uint16_t code, std::uint16_t target,
                                  std::uint32_t transaction) {
    std::uint8_t data[14] = {};
    le::WriteU16(data + 6, target);
    std::vector<std::uint8_t> out(wire::kMaxDatagram);
    out.resize(wire::Encode({type, wire::kDeviceProtocol, code, transaction, data}, out));
    return out;
}

// The ring is shared: the test adds records as if they had been captured, and the window reads
// them on Poll. The window's second argument sets when an unanswered request times out. 60000
// keeps requests pending for these tests, while the timeout test rebuilds the window with 0.
class TrafficMonitorTest : public ::testing::Test {
protected:
    void Add(CaptureDirection direction, const std::vector<std::uint8_t>& bytes,
             std::uint32_t peer = kPeer) {
        // The captured length equals the byte count, so no record is marked truncated.
        ring_->Add({direction, bytes, bytes.size(), peer, kPeerPort, kLocalPort, false});
    }
    void SendRequest(std::uint16_t code, std::uint16_t target, std::uint32_t transaction) {
        Add(CaptureDirection::Sent, Encoded(wire::Type::Request, code, target, transaction));
    }
    void ReceiveReply(std::uint16_t code, std::uint16_t target, std::uint32_t transaction,
                      std::uint32_t peer = kPeer) {
        // A reply carries its request's code with the reply bit set, so the monitor names it after
        // the request.
        Add(CaptureDirection::Received,
            Encoded(wire::Type::Reply, code | wire::kReplyBit, target, transaction), peer);
    }
    // Reads the unfiltered model, so rows hidden by the filters still count here.
    QString Cell(int row, int column) const {
        const TrafficModel& model = window_->Model();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }

    // Supplies queued file names to save dialogs and records every message shown; the pcap test
    // checks both through it.
    ScriptedMessages messages_;
    // 64 records: the timeout test overfills it by five to make records lost.
    std::shared_ptr<CaptureRing> ring_ = std::make_shared<CaptureRing>(64);
    std::unique_ptr<TrafficMonitorWindow> window_ =
        std::make_unique<TrafficMonitorWindow>(ring_, 60'000);
};

TEST_F(TrafficMonitorTest, RepliesAreMatchedToTheirRequestsByTransactionAndPeer) {
    SendRequest(kCodeReadProperties, kTargetDevice, 7);
    SendRequest(kCodeReadBlock, kTargetSchedules, 8);
    ReceiveReply(kCodeReadProperties, kTargetDevice, 7);
    ReceiveReply(kCodeReadBlock, kTargetSchedules, 8, 0x7F000009);  // same transaction, other peer
    // Nothing reaches the model until Poll drains the ring.
    window_->Poll();

    ASSERT_EQ(window_->Model().rowCount(), 4);
    struct Expected {
        const char* direction;
        const char* command;
        const char* transaction;
        const char* status;
        bool roundTrip;
    };
    // Matching needs both transaction and peer. Request 7 and its reply pair up, so only that
    // reply shows a round-trip time, and the request turns "answered". Request 8 stays "sent", and
    // the reply from the other peer stays an unmatched "received" row.
    const Expected expected[] = {
        {"sent", "Ping", "7", "answered", false},
        {"sent", "Read schedules", "8", "sent", false},
        {"received", "Ping", "7", "answered", true},
        {"received", "Read schedules", "8", "received", false},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, TrafficModel::Direction), expected[row].direction);
        EXPECT_EQ(Cell(row, TrafficModel::Command), expected[row].command);
        EXPECT_EQ(Cell(row, TrafficModel::Transaction), expected[row].transaction);
        EXPECT_EQ(Cell(row, TrafficModel::Status), expected[row].status);
        EXPECT_EQ(!Cell(row, TrafficModel::RoundTrip).isEmpty(), expected[row].roundTrip);
    }
    EXPECT_EQ(Cell(0, TrafficModel::Peer), "127.0.0.5:65280");
    EXPECT_EQ(Cell(1, TrafficModel::Target), "0xFFD2");
    // startsWith, because the counters line may continue after the lost count.
    EXPECT_TRUE(window_->CountersLine()->text().startsWith(
        "sent 2   received 2   timed out 0   malformed 0   lost 0"))
        << window_->CountersLine()->text().toStdString();
}

TEST_F(TrafficMonitorTest, MalformedDatagramsShowTheirReason) {
    // Three bytes are too short for any header, so decoding fails before the signature is looked
    // at.
    Add(CaptureDirection::Received, {'K', 'V', 'N'});
    std::vector<std::uint8_t> wrongSignature = Encoded(wire::Type::Reply, 0x8010, 0, 1);
    // The length stays valid, so the decoder gets as far as the signature and reports that.
    wrongSignature[3] = '2';
    Add(CaptureDirection::Received, wrongSignature);
    window_->Poll();

    ASSERT_EQ(window_->Model().rowCount(), 2);
    EXPECT_EQ(Cell(0, TrafficModel::Command), "malformed: too short");
    EXPECT_EQ(Cell(1, TrafficModel::Command), "malformed: wrong signature");
    EXPECT_EQ(Cell(1, TrafficModel::Status), "malformed");
    EXPECT_TRUE(window_->CountersLine()->text().contains("malformed 2"));
}

TEST_F(TrafficMonitorTest, UnansweredRequestTimesOutAndLostRecordsAreCounted) {
    // With a zero timeout the request is still unanswered at the second Poll and is reported as
    // timed out.
    window_ = std::make_unique<TrafficMonitorWindow>(ring_, 0);
    SendRequest(kCodeReadProperties, kTargetDevice, 1);
    window_->Poll();
    window_->Poll();
    EXPECT_EQ(Cell(0, TrafficModel::Status), "timed out");
    EXPECT_TRUE(window_->CountersLine()->text().contains("timed out 1"));

    // 69 requests between two polls overrun the 64-record ring, and the window counts the five
    // overwritten records as lost.
    for (std::uint32_t i = 0; i < 64 + 5; ++i)
        SendRequest(kCodeReadProperties, kTargetDevice, 100 + i);
    window_->Poll();
    EXPECT_TRUE(window_->CountersLine()->text().contains("lost 5"))
        << window_->CountersLine()->text().toStdString();
}

TEST_F(TrafficMonitorTest, FiltersPauseAndClear) {
    SendRequest(kCodeReadProperties, kTargetDevice, 1);
    SendRequest(kCodeReadBlock, kTargetSchedules, 2);
    ReceiveReply(kCodeReadProperties, kTargetDevice, 1);
    window_->Poll();

    // Filters act on the proxy only. "Ping" keeps request 1 and its reply, adding Received leaves
    // only the reply, and index 0 of each combo shows all three rows again.
    window_->CommandFilter()->setCurrentText("Ping");
    EXPECT_EQ(window_->Filter().rowCount(), 2);
    window_->DirectionFilter()->setCurrentText("Received");
    EXPECT_EQ(window_->Filter().rowCount(), 1);
    window_->CommandFilter()->setCurrentIndex(0);
    window_->DirectionFilter()->setCurrentIndex(0);
    EXPECT_EQ(window_->Filter().rowCount(), 3);

    // While paused, Poll still counts the new request ("sent 3") but adds no row. That request is
    // not added after unpausing either, since only one row is added: the one sent afterwards.
    window_->PauseButton()->setChecked(true);
    SendRequest(kCodeReadProperties, kTargetDevice, 3);
    window_->Poll();
    EXPECT_EQ(window_->Model().rowCount(), 3);
    EXPECT_TRUE(window_->CountersLine()->text().startsWith("sent 3 "));
    window_->PauseButton()->setChecked(false);
    SendRequest(kCodeReadProperties, kTargetDevice, 4);
    window_->Poll();
    EXPECT_EQ(window_->Model().rowCount(), 4);

    window_->ClearRows();
    EXPECT_EQ(window_->Model().rowCount(), 0);
}

TEST_F(TrafficMonitorTest, SelectingARowShowsItsHeaderAndBytes) {
    // 0x1234 prints as transaction 4660 in the details, and the hex dump starts at offset 0000
    // with the datagram's own first bytes.
    SendRequest(kCodeReadBlock, kTargetSchedules, 0x1234);
    window_->Poll();
    window_->Table()->selectRow(0);
    const QString details = window_->Details()->toPlainText();
    EXPECT_TRUE(details.contains("code 0x0c00")) << details.toStdString();
    EXPECT_TRUE(details.contains("transaction 4660"));
    EXPECT_TRUE(details.contains("0000  4B 56 4E 31 02")) << details.toStdString();
}

// An unreadable or missing file yields an empty vector, which the size assertion then catches.
std::vector<std::uint8_t> ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(TrafficMonitorTest, SaveAsPcapWritesTheKeptRows) {
    // Built with target 0 so its length is known to the test. The reply comes from the same
    // encoder with the same data size, so both records have equal length.
    const std::vector<std::uint8_t> request =
        Encoded(wire::Type::Request, kCodeReadProperties, 0, 9);
    Add(CaptureDirection::Sent, request);
    ReceiveReply(kCodeReadProperties, kTargetDevice, 9);
    window_->Poll();

    QTemporaryDir dir;
    const QString path = dir.filePath("traffic.pcap");
    messages_.QueueFileName(path);
    window_->SaveAsPcap();
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();

    const std::vector<std::uint8_t> file = ReadFile(path);
    // 24-byte pcap global header, 16-byte record header, and 28 bytes of headers the writer puts
    // before each datagram.
    constexpr std::size_t kGlobal = 24, kRecordHeader = 16, kHeaders = 28;
    ASSERT_GE(file.size(), kGlobal + kRecordHeader + kHeaders + request.size());
    // The magic is read little-endian; offset 20 of the global header holds the link type, and
    // offset 8 of a record header holds incl_len.
    EXPECT_EQ(le::ReadU32(file.data()), 0xA1B2C3D4u);
    EXPECT_EQ(le::ReadU32(file.data() + 20), PcapWriter::kLinkTypeRaw);
    EXPECT_EQ(le::ReadU32(file.data() + kGlobal + 8), kHeaders + request.size());  // incl_len
    const auto* payload = file.data() + kGlobal + kRecordHeader + kHeaders;
    EXPECT_TRUE(std::equal(request.begin(), request.end(), payload));
    // Second record follows: both rows were written.
    EXPECT_EQ(file.size(), kGlobal + 2 * (kRecordHeader + kHeaders + request.size()));

    // The "missing" directory does not exist, so the open fails. The window must then show exactly
    // one error, and its text must start with "Could not save".
    messages_.QueueFileName(dir.filePath("missing/traffic.pcap"));
    window_->SaveAsPcap();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages_.LastText().startsWith("Could not save"))
        << messages_.LastText().toStdString();
}

}  // namespace
