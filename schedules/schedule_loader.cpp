#include "schedules/schedule_loader.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "app/user_messages.h"
#include "core/schedules/schedule_blocks.h"

namespace {

// The loader the reply handlers serve; the handlers carry no context of their own.
ScheduleLoader* activeLoader = nullptr;

// Failure messages sit left of the window's centre by these amounts and 60 pixels above it.
constexpr int kNoReplyLeft = 110;
constexpr int kErrorStatusLeft = 124;
constexpr int kMessageUp = 60;

using ReplyBlock = ScheduleReplyBlock;

// False when the reply is too short to hold the offset and count.
bool ReadReplyBlock(const DeviceFrame& frame, int maxCount, ReplyBlock& block) {
    return ReadScheduleReplyBlock(frame.payload,
                                  static_cast<int>(frame.frameLength) - kMessageHeaderSize,
                                  maxCount, block);
}

QString ErrorStatusText(const DeviceFrame& frame, const char* what) {
    return QString("Device responded with error status %1\n while attempting to load %2")
        .arg(static_cast<unsigned>(frame.status))
        .arg(what);
}

QString NoReplyText(const char* what) {
    return QString("Device failed to respond while\n attempting to load %1").arg(what);
}

}  // namespace

ScheduleLoader::ScheduleLoader(ScheduleLoadClient& client) : client_(client) {
    previous_ = activeLoader;
    activeLoader = this;
}

ScheduleLoader::~ScheduleLoader() {
    if (activeLoader == this) activeLoader = previous_;
}

bool ScheduleLoader::SendBlockRead(std::uint16_t offset, std::uint16_t count,
                                   ReplyHandler handler) {
    request_.offset = offset;
    request_.count = count;
    const std::uint16_t transaction =
        SendDeviceRequest(kScheduleTarget, 0, kCodeReadTableBlock, kFlagReplyExpected,
                          client_.ScheduleDeviceAddress(), 4, &request_);
    if (transaction == 0) return false;
    // With the request table full the reply would find no handler; treat it as not sent so
    // that nobody waits for it.
    return RegisterReplyHandler(client_.ScheduleDeviceAddress(), handler, transaction) == 0;
}

bool ScheduleLoader::LoadAll() {
    table_.Clear();
    runningTotal_ = 0;
    loading_ = SendBlockRead(0, kScheduleTableBytes, &ScheduleLoader::OnSchedulesReply);
    return loading_;
}

bool ScheduleLoader::ReloadRecord(int slot) {
    if (slot < 0 || slot >= kScheduleSlots) return false;
    return SendBlockRead(static_cast<std::uint16_t>(slot * kScheduleRecordSize),
                         kScheduleRecordSize, &ScheduleLoader::OnScheduleRecordReply);
}

void ScheduleLoader::WriteRecord(int slot, const ScheduleRecord& record) {
    if (slot < 0 || slot >= kScheduleSlots) return;
    request_.offset = static_cast<std::uint16_t>(slot * kScheduleRecordSize);
    request_.count = kScheduleRecordSize;
    request_.record = record;
    SendDeviceRequest(kScheduleTarget, 0, kCodeWriteTableBlock, 0, client_.ScheduleDeviceAddress(),
                      sizeof request_, &request_);
}

void ScheduleLoader::OnSchedulesReply(DeviceFrame* frame, ReplyContext&) {
    if (activeLoader) activeLoader->HandleSchedules(frame);
}

void ScheduleLoader::OnScheduleRecordReply(DeviceFrame* frame, ReplyContext&) {
    if (activeLoader) activeLoader->HandleRecord(frame);
}

void ScheduleLoader::HandleSchedules(DeviceFrame* frame) {
    QWidget* window = client_.ScheduleMessageWindow();
    if (!frame) {
        ShowMessageAt(window, MessageKind::Error, NoReplyText("schedules"), kButtonOk, kNoReplyLeft,
                      kMessageUp);
        return FinishLoad();
    }
    if (frame->status != 0) {
        ShowMessageAt(window, MessageKind::Warning, ErrorStatusText(*frame, "schedules"), kButtonOk,
                      kErrorStatusLeft, kMessageUp);
        return FinishLoad();
    }
    ReplyBlock block;
    if (!ReadReplyBlock(*frame, kScheduleTableBytes, block)) return FinishLoad();
    if (block.count > 0)
        std::memcpy(table_.Bytes() + block.offset, frame->payload + 4, block.count);
    // Replies that overlap (a Device resending a block) must not push the total past the table.
    runningTotal_ =
        static_cast<std::uint16_t>(std::min(runningTotal_ + block.count, kScheduleTableBytes));

    // A reply that carries less than it announces counts as one with more to follow. The next
    // block is asked for only while the table is not full and the last reply moved the load on;
    // otherwise a Device that keeps flagging more without sending any would be asked forever.
    const bool more = (frame->flags & kFlagMoreFollows) || block.announcedMore;
    if (more && block.count > 0 && runningTotal_ < kScheduleTableBytes &&
        SendBlockRead(runningTotal_, kScheduleTableBytes, &ScheduleLoader::OnSchedulesReply))
        return;
    FinishLoad();
}

void ScheduleLoader::FinishLoad() {
    loading_ = false;
    client_.ScheduleTableLoaded(runningTotal_);
}

void ScheduleLoader::HandleRecord(DeviceFrame* frame) {
    QWidget* window = client_.ScheduleMessageWindow();
    if (!frame) {
        ShowMessageAt(window, MessageKind::Error, NoReplyText("schedule"), kButtonOk, kNoReplyLeft,
                      kMessageUp);
        return;
    }
    if (frame->status != 0) {
        ShowMessageAt(window, MessageKind::Warning, ErrorStatusText(*frame, "schedule"), kButtonOk,
                      kErrorStatusLeft, kMessageUp);
        return;
    }
    ReplyBlock block;
    if (!ReadReplyBlock(*frame, kScheduleRecordSize, block)) return;
    if (block.count > 0)
        std::memcpy(table_.Bytes() + block.offset, frame->payload + 4, block.count);
    client_.ScheduleRecordReloaded(block.offset, block.count);
}
