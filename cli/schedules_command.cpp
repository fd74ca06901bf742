// schedules ADDR: list the Device's test schedules; with --slot, change the given fields of one
// record and write it back, as the schedule editor does.
#include <CLI/CLI.hpp>
#include <cstring>
#include <sstream>

#include "cli/address.h"
#include "cli/command_context.h"
#include "cli/device_session.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/results/results_export.h"
#include "core/schedules/schedule_blocks.h"
#include "core/schedules/schedule_table.h"
#include "transport/little_endian.h"

namespace {

// Each optional field is set only when its option was given, so the record keeps every field the
// user left out.
struct ScheduleArguments {
    std::string address;
    int slot = 0;  // 1-based; 0 = list
    std::optional<std::string> name, start, stop, interval, days;
    std::optional<int> sequence;
    bool active = false, inactive = false;
};

// Reads `count` table bytes from `offset` on, block by block as the Device sends them.
int ReadTable(DeviceSession& session, DeviceAddr address, int offset, int count,
              ScheduleTable& table) {
    // total is the next table byte to ask for. Each request carries that offset and the bytes
    // still missing, and each reply block names its own offset and count. Example: asking 100
    // bytes from 0, a 64-byte block with more to follow makes the next request ask 36 bytes from
    // 64.
    int total = offset;
    const int end = offset + count;
    while (total < end) {
        std::uint8_t request[4];
        le::WriteU16(request, static_cast<std::uint16_t>(total));
        le::WriteU16(request + 2, static_cast<std::uint16_t>(end - total));
        const Answer answer = session.Exchange(address, kReadSchedules, request);
        if (!answer.Ok()) return ReportFailedAnswer(answer, kReadSchedules.name);
        ScheduleReplyBlock block;
        ReadScheduleReplyBlock(answer.payload.data(), static_cast<int>(answer.payload.size()),
                               end - total, block);
        // The block's bytes follow its header in the payload and land at the offset the block
        // names, not necessarily where the request asked.
        if (block.count > 0)
            std::memcpy(table.Bytes() + block.offset, answer.payload.data() + kBlockHeaderSize,
                        static_cast<std::size_t>(block.count));
        // Progress is capped at end, so a block reaching past the range still ends the loop.
        total = std::min(block.offset + block.count, end);
        // An empty block stops the read, as does a block that neither the transport nor the block
        // itself flags as followed by more; the function then still returns success, with the
        // unread bytes left as they were.
        if (block.count == 0 || !(answer.moreFollows || block.announcedMore)) break;
    }
    return kExitDone;
}

// Bit 0 is Sunday and bit 6 Saturday; for example, 0x06 gives "mon,tue", and 0 gives an empty
// string.
std::string DaysText(std::uint8_t days) {
    static const char* const kNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    std::string text;
    for (int day = 0; day < 7; ++day)
        if (days & (1u << day)) text += (text.empty() ? "" : ",") + std::string(kNames[day]);
    return text;
}

// Each comma-separated item must be an exact lowercase name, so "Mon" or an empty item between
// commas rejects the whole list. Repeats only set the same bit again, and "mon,tue" gives 0x06.
std::optional<std::uint8_t> ParseDays(const std::string& text) {
    static const char* const kNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    std::uint8_t days = 0;
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        int found = -1;
        for (int day = 0; day < 7; ++day)
            if (item == kNames[day]) found = day;
        if (found < 0) return std::nullopt;
        days = static_cast<std::uint8_t>(days | (1u << found));
    }
    return days;
}

// first and last are 0-based and inclusive, while the printed slot is 1-based. CSV prints its
// header once before the rows, and JSON prints one separate object per record.
void PrintRecords(OutputFormat format, const ScheduleTable& table, int first, int last) {
    if (format == OutputFormat::Csv)
        PrintLine("slot,sequence,name,active,days,start,stop,interval,test_modes");
    for (int slot = first; slot <= last; ++slot) {
        const ScheduleRecord& r = table.records[static_cast<std::size_t>(slot)];
        switch (format) {
            case OutputFormat::Text: PrintLine(ScheduleItemText(slot, r)); break;
            case OutputFormat::Csv:
                PrintLine(std::to_string(slot + 1) + ',' + std::to_string(r.sequenceNumber) + ',' +
                          CsvCell(ScheduleName(r)) + ',' + (r.active ? "1" : "0") + ',' +
                          CsvCell(DaysText(r.weekDays)) + ',' + ScheduleTimeText(r.startTime) +
                          ',' + ScheduleTimeText(r.stopTime) + ',' + ScheduleTimeText(r.interval) +
                          ',' + std::to_string(r.testModes));
                break;
            case OutputFormat::Json:
                PrintJson({{"slot", slot + 1},
                           {"sequence", r.sequenceNumber},
                           {"name", ScheduleName(r)},
                           {"active", r.active != 0},
                           {"days", DaysText(r.weekDays)},
                           {"start", ScheduleTimeText(r.startTime)},
                           {"stop", ScheduleTimeText(r.stopTime)},
                           {"interval", ScheduleTimeText(r.interval)},
                           {"test_modes", r.testModes}});
                break;
        }
    }
}

// --days is checked before any request, so a bad list costs no network traffic.
int RunSchedules(CommandContext& context, const ScheduleArguments& args) {
    const auto address = AddressArgument(args.address, context);
    if (!address) return kExitUsage;
    std::optional<std::uint8_t> days;
    if (args.days && !(days = ParseDays(*args.days))) {
        Diagnostic("zav-cli: --days takes a list of sun,mon,tue,wed,thu,fri,sat");
        return kExitUsage;
    }
    DeviceSession session(context.common);
    ScheduleTable table;
    table.Clear();
    // Without --slot, the whole table is read and every slot is listed.
    if (args.slot == 0) {
        if (const int failed = ReadTable(session, *address, 0, kScheduleTableBytes, table))
            return failed;
        PrintRecords(context.common.format, table, 0, kScheduleSlots - 1);
        return kExitDone;
    }
    // --slot is 1-based; for example, --slot 3 reads only the bytes of record index 2, from offset
    // 2 × kScheduleRecordSize.
    const int slot = args.slot - 1;
    const int offset = slot * kScheduleRecordSize;
    if (const int failed = ReadTable(session, *address, offset, kScheduleRecordSize, table))
        return failed;
    // The given fields are applied to a copy of the record as the Device sent it, so fields not
    // given are written back unchanged.
    ScheduleRecord record = table.records[static_cast<std::size_t>(slot)];
    if (args.name) SetScheduleName(record, *args.name);
    if (args.start) record.startTime = ParseScheduleTime(*args.start);
    if (args.stop) record.stopTime = ParseScheduleTime(*args.stop);
    if (args.interval) record.interval = ParseScheduleTime(*args.interval);
    if (args.sequence) record.sequenceNumber = static_cast<std::uint16_t>(*args.sequence);
    if (args.active) record.active = 1;
    if (args.inactive) record.active = 0;
    if (days) record.weekDays = *days;

    // The parsed days count as an edit here, so a --slot with no field given just shows that
    // record.
    const bool edits = args.name || args.start || args.stop || args.interval || args.sequence ||
                       args.active || args.inactive || days;
    if (!edits) {
        PrintRecords(context.common.format, table, slot, slot);
        return kExitDone;
    }
    // The write request is the record's offset and length, each little-endian 16-bit, followed by
    // the record's bytes copied straight from the structure.
    std::uint8_t write[4 + kScheduleRecordSize];
    le::WriteU16(write, static_cast<std::uint16_t>(offset));
    le::WriteU16(write + 2, kScheduleRecordSize);
    std::memcpy(write + 4, &record, sizeof record);
    if (!session.Send(*address, kWriteSchedule, write)) {
        Diagnostic("zav-cli: could not send the write schedule request");
        return kExitNoReply;
    }
    // The write has no answer: reading the record back shows what the Device holds.
    table.Clear();
    if (const int failed = ReadTable(session, *address, offset, kScheduleRecordSize, table))
        return failed;
    PrintRecords(context.common.format, table, slot, slot);
    return kExitDone;
}

}  // namespace

// The action refuses field options without --slot before RunSchedules opens a session, so nothing
// is sent for that usage error.
void AddSchedulesCommand(CLI::App& app, CommandContext& context) {
    static ScheduleArguments args;
    CLI::App* command = app.add_subcommand(
        "schedules", "List the test schedules, or change one record with --slot");
    command->add_option("ADDR", args.address, "Device IPv4 address")->required();
    command->add_option("--slot", args.slot, "Record 1-20 to change")->check(CLI::Range(1, 20));
    command->add_option("--name", args.name, "Name (at most 24 characters)");
    command->add_option("--start", args.start, "Start time HH:MM:SS");
    command->add_option("--stop", args.stop, "Stop time HH:MM:SS");
    command->add_option("--interval", args.interval, "Interval HH:MM:SS");
    command->add_option("--sequence", args.sequence, "Sequence number (0 empties the slot)")
        ->check(CLI::Range(0, 65535));
    CLI::Option* active = command->add_flag("--active", args.active, "Make the schedule active");
    command->add_flag("--inactive", args.inactive, "Make the schedule inactive")->excludes(active);
    command->add_option("--days", args.days, "Week days, e.g. mon,tue,wed");
    context.actions.emplace_back(command, [&context] {
        const bool edits = args.name || args.start || args.stop || args.interval || args.sequence ||
                           args.active || args.inactive || args.days;
        if (edits && args.slot == 0) {
            Diagnostic("zav-cli: changing a schedule needs --slot");
            return int{kExitUsage};
        }
        return RunSchedules(context, args);
    });
}
