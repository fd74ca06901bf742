// Moves schedule records between the Device and the editor's table: the full load in blocks,
// the reload of one record and the write of one record, all with the Device's table-block
// commands at the schedule target. Reply handlers run on the window thread.
#pragma once

#include <cstdint>

#include "core/schedules/schedule_load_progress.h"
#include "core/schedules/schedule_table.h"
#include "protocol/device_protocol.h"
#include "protocol/device_request.h"

class QWidget;

// Every request payload is sent from this buffer: a read uses the first four bytes, a write all
// forty.
#pragma pack(push, 1)
struct ScheduleBlockRequest {
    std::uint16_t offset;
    std::uint16_t count;
    ScheduleRecord record;
};
#pragma pack(pop)
static_assert(sizeof(ScheduleBlockRequest) == 40);

// The editor's side of the transfers.
class ScheduleLoadClient {
public:
    virtual ~ScheduleLoadClient() = default;
    // The Device every request goes to.
    virtual DeviceAddr ScheduleDeviceAddress() const = 0;
    // The window failure messages are placed against.
    virtual QWidget* ScheduleMessageWindow() = 0;
    // A full load ended, completely or not: `tableBytes` bytes arrived.
    virtual void ScheduleTableLoaded(int tableBytes) = 0;
    // A reload reply placed `count` bytes at table offset `offset`.
    virtual void ScheduleRecordReloaded(int offset, int count) = 0;
    // A block of a full load arrived and the next one was asked for.
    virtual void ScheduleLoadAdvanced(const ScheduleLoadProgress& /*progress*/) {}
};

class ScheduleLoader {
public:
    // Each loader answers the replies to its own requests; once destroyed, none.
    explicit ScheduleLoader(ScheduleLoadClient& client);
    ~ScheduleLoader();
    ScheduleLoader(const ScheduleLoader&) = delete;
    ScheduleLoader& operator=(const ScheduleLoader&) = delete;

    ScheduleTable& Table() { return table_; }
    const ScheduleTable& Table() const { return table_; }
    // Table bytes received during the current (or last) full load; the next block starts here.
    std::uint16_t RunningTotal() const { return runningTotal_; }
    int RecordsLoaded() const { return runningTotal_ / kScheduleRecordSize; }
    // A full load is waiting for a reply.
    bool Loading() const { return loading_; }
    // Blocks and bytes of the current (or last) full load.
    const ScheduleLoadProgress& Progress() const { return progress_; }

    // Zeroes the table and asks for the first block. False when nothing was sent; the client
    // then hears nothing.
    bool LoadAll();
    // Gives up the running full load: the table and the running total are again those from
    // before it, and its replies still to come are ignored. The client hears nothing. False
    // when no load was running.
    bool CancelLoad();
    // Asks for the record in `slot` again. False when nothing was sent.
    bool ReloadRecord(int slot);
    // Sends `record` to `slot` on the Device; the Device's answer is not awaited. False when
    // nothing was sent.
    bool WriteRecord(int slot, const ScheduleRecord& record);

private:
    bool SendBlockRead(std::uint16_t offset, std::uint16_t count, ReplyCallback handler);
    bool SendNextBlockRead();
    void HandleSchedules(const DeviceReply& reply, unsigned load);
    void HandleRecord(const DeviceReply& reply);
    void FinishLoad();

    ScheduleLoadClient& client_;
    ScheduleTable table_{};
    std::uint16_t runningTotal_ = 0;
    ScheduleBlockRequest request_{};
    bool loading_ = false;
    // Numbers the full loads; a reply to an earlier one (cancelled) finds another number here.
    unsigned load_ = 0;
    ScheduleLoadProgress progress_;
    // The table and total from before the running load, for Cancel.
    ScheduleTable before_{};
    std::uint16_t runningTotalBefore_ = 0;
};
