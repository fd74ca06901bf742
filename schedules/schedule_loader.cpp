#include "schedules/schedule_loader.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "app/user_messages.h"
#include "core/schedules/schedule_blocks.h"

namespace {

// Failure messages sit left of the window's centre by these amounts and 60 pixels above it.
constexpr int kNoReplyLeft = 110;
constexpr int kErrorStatusLeft = 124;
constexpr int kMessageUp = 60;

using ReplyBlock = ScheduleReplyBlock;

// Of a reply that holds at least the offset and count (the door has refused shorter ones).
ReplyBlock ReadReplyBlock(std::span<const std::uint8_t> payload, int maxCount) {
    ReplyBlock block;
    ReadScheduleReplyBlock(payload.data(), static_cast<int>(payload.size()), maxCount, block);
    return block;
}

QString ErrorStatusText(std::uint8_t status, const char* what) {
    return QString("Device responded with error status %1\n while attempting to load %2")
        .arg(static_cast<unsigned>(status))
        .arg(what);
}

QString NoReplyText(const char* what) {
    return QString("Device failed to respond while\n attempting to load %1").arg(what);
}

}  // namespace

ScheduleLoader::ScheduleLoader(ScheduleLoadClient& client) : client_(client) {}

ScheduleLoader::~ScheduleLoader() { ForgetRequestsOf(this); }

bool ScheduleLoader::SendBlockRead(std::uint16_t offset, std::uint16_t count,
                                   ReplyCallback handler) {
    request_.offset = offset;
    request_.count = count;
    // Not sent when the reply could reach no handler, so that nobody waits for it.
    return SendAndAwait(client_.ScheduleDeviceAddress(), kReadSchedules,
                        std::span(reinterpret_cast<const std::uint8_t*>(&request_), 4), this,
                        handler) != kNotSent;
}

bool ScheduleLoader::SendNextBlockRead() {
    const unsigned load = load_;
    return SendBlockRead(runningTotal_, kScheduleTableBytes,
                         [this, load](const DeviceReply& reply) { HandleSchedules(reply, load); });
}

bool ScheduleLoader::LoadAll() {
    // A load asked for while another runs starts over; the older one's replies are ignored.
    if (!loading_) {
        before_ = table_;
        runningTotalBefore_ = runningTotal_;
    }
    ++load_;
    table_.Clear();
    runningTotal_ = 0;
    progress_ = {};
    loading_ = SendNextBlockRead();
    return loading_;
}

bool ScheduleLoader::CancelLoad() {
    if (!loading_) return false;
    ++load_;
    loading_ = false;
    table_ = before_;
    runningTotal_ = runningTotalBefore_;
    return true;
}

bool ScheduleLoader::ReloadRecord(int slot) {
    if (slot < 0 || slot >= kScheduleSlots) return false;
    return SendBlockRead(static_cast<std::uint16_t>(slot * kScheduleRecordSize),
                         kScheduleRecordSize, Member<&ScheduleLoader::HandleRecord>(this));
}

bool ScheduleLoader::WriteRecord(int slot, const ScheduleRecord& record) {
    if (slot < 0 || slot >= kScheduleSlots) return false;
    request_.offset = static_cast<std::uint16_t>(slot * kScheduleRecordSize);
    request_.count = kScheduleRecordSize;
    request_.record = record;
    return SendOnly(client_.ScheduleDeviceAddress(), kWriteSchedule,
                    std::span(reinterpret_cast<const std::uint8_t*>(&request_), sizeof request_)) !=
           kNotSent;
}

void ScheduleLoader::HandleSchedules(const DeviceReply& reply, unsigned load) {
    if (load != load_ || !loading_) return;
    QWidget* window = client_.ScheduleMessageWindow();
    switch (reply.outcome) {
        case ReplyOutcome::NoReply:
            ShowMessageAt(window, MessageKind::Error, NoReplyText("schedules"), kButtonOk,
                          kNoReplyLeft, kMessageUp);
            return FinishLoad();
        case ReplyOutcome::ErrorStatus:
            ShowMessageAt(window, MessageKind::Warning, ErrorStatusText(reply.status, "schedules"),
                          kButtonOk, kErrorStatusLeft, kMessageUp);
            return FinishLoad();
        case ReplyOutcome::Short: return FinishLoad();
        case ReplyOutcome::Ok: break;
    }
    const ReplyBlock block = ReadReplyBlock(reply.payload, kScheduleTableBytes);
    if (block.count > 0)
        std::memcpy(table_.Bytes() + block.offset, reply.payload.data() + kBlockHeaderSize,
                    static_cast<std::size_t>(block.count));
    // Replies that overlap (a Device resending a block) must not push the total past the table.
    runningTotal_ =
        static_cast<std::uint16_t>(std::min(runningTotal_ + block.count, kScheduleTableBytes));
    ++progress_.blocksReceived;
    progress_.bytesReceived = runningTotal_;
    progress_.lastBlockBytes = block.count;

    // A reply that carries less than it announces counts as one with more to follow. The next
    // block is asked for only while the table is not full and the last reply moved the load on;
    // otherwise a Device that keeps flagging more without sending any would be asked forever.
    const bool more = reply.moreFollows || block.announcedMore;
    if (more && block.count > 0 && runningTotal_ < kScheduleTableBytes && SendNextBlockRead()) {
        client_.ScheduleLoadAdvanced(progress_);
        return;
    }
    FinishLoad();
}

void ScheduleLoader::FinishLoad() {
    loading_ = false;
    client_.ScheduleTableLoaded(runningTotal_);
}

void ScheduleLoader::HandleRecord(const DeviceReply& reply) {
    QWidget* window = client_.ScheduleMessageWindow();
    switch (reply.outcome) {
        case ReplyOutcome::NoReply:
            ShowMessageAt(window, MessageKind::Error, NoReplyText("schedule"), kButtonOk,
                          kNoReplyLeft, kMessageUp);
            return;
        case ReplyOutcome::ErrorStatus:
            ShowMessageAt(window, MessageKind::Warning, ErrorStatusText(reply.status, "schedule"),
                          kButtonOk, kErrorStatusLeft, kMessageUp);
            return;
        case ReplyOutcome::Short: return;
        case ReplyOutcome::Ok: break;
    }
    const ReplyBlock block = ReadReplyBlock(reply.payload, kScheduleRecordSize);
    if (block.count > 0)
        std::memcpy(table_.Bytes() + block.offset, reply.payload.data() + kBlockHeaderSize,
                    static_cast<std::size_t>(block.count));
    client_.ScheduleRecordReloaded(block.offset, block.count);
}
