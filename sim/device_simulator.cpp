/*
 * Decodes one datagram and checks that it is a Device request for this node. It then lets the
 * fault injector and the test engine act, routes the request by target and code to a handler, and
 * encodes the answer as the reply datagram. Each handler builds its payload in the shared payload_
 * vector and returns a span into it. Serve clears that vector once per request, so an Answer holds
 * only until the next request. Clock properties use the host clock shifted by the offset the
 * console sets.
 */
#include "sim/device_simulator.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "sim/block_transfer.h"
#include "sim/device_status.h"
#include "sim/dos_time.h"
#include "sim/property_tags.h"
#include "sim/state_file.h"
#include "transport/wire.h"

namespace sim {
namespace {

// Accepted as a destination, as are 0 and the configured node id, and written as the destination
// of every reply.
constexpr std::uint16_t kAnyNode = 0xFFFF;

// What an empty ping asks for: every property the Device has.
constexpr std::uint16_t kAllProperties[] = {kTagName,     kTagClass,    kTagDescription,
                                            kTagLocation, kTagDateTime, kTagUpTime};

}  // namespace

DeviceSimulator::DeviceSimulator(const SimConfig& config, const DeviceState& initial,
                                 const SimClock& clock)
    : config_(config),
      clock_(clock),
      startMs_(clock.MonotonicMs()),
      state_(initial),
      tests_(state_.assignments, config),
      faults_(config) {
    // Reserved once, to the larger of the two payload bounds, so later requests reuse this storage
    // rather than growing it.
    payload_.reserve(std::max<std::size_t>(kMaxReplyPayload, kMaxRecordsPerReply * 14 + 10));
}

std::int64_t DeviceSimulator::DeviceSeconds() const {
    // The offset is added to the live host clock, so the Device clock keeps running after the
    // console sets it.
    return clock_.LocalSeconds() + state_.clockOffsetSeconds;
}

ServeOutcome DeviceSimulator::Serve(std::span<const std::uint8_t> datagram) {
    ServeOutcome outcome;
    Serve(datagram, outcome);
    return outcome;
}

void DeviceSimulator::Serve(std::span<const std::uint8_t> datagram, ServeOutcome& outcome) {
    // The caller's reply and note buffers are moved out, cleared and moved back after the reset.
    // Their capacity survives, while every other field returns to its default.
    std::vector<std::uint8_t> replyStorage = std::move(outcome.reply);
    std::string noteStorage = std::move(outcome.note);
    replyStorage.clear();
    noteStorage.clear();
    outcome = ServeOutcome{};
    outcome.reply = std::move(replyStorage);
    outcome.note = std::move(noteStorage);
    wire::Datagram request;
    // Replies, other protocols, codes with either of the top two bits set, and data shorter than
    // the header all keep kind Malformed and get no reply.
    if (!wire::Decode(datagram, request) || request.type == wire::Type::Reply ||
        request.protocol != wire::kDeviceProtocol || (request.code & 0xC000) != 0 ||
        request.data.size() < kDataHeaderSize) {
        return;  // Malformed
    }
    const std::uint8_t* head = request.data.data();
    outcome.code = request.code;
    outcome.transaction = request.transaction;
    // In the data header, the destination node is at bytes 4-5 and the target at bytes 6-7.
    outcome.target = le::ReadU16(head + 6);
    outcome.replyWanted = request.type == wire::Type::Request;
    const std::uint16_t destNode = le::ReadU16(head + 4);
    if (destNode != kAnyNode && destNode != 0 && destNode != config_.nodeId) {
        outcome.kind = ServeOutcome::Kind::OtherNode;
        return;
    }
    outcome.kind = ServeOutcome::Kind::Served;
    // A silenced Device still counts the request as Served but runs nothing. dropped is set only
    // when a reply was due.
    if (faults_.Silent()) {
        outcome.dropped = outcome.replyWanted;
        outcome.note = "silent after --stop-after";
        return;
    }
    // Only requests that want a reply are counted by the fault injector.
    if (outcome.replyWanted) faults_.CountAnswered();

    // Tests advance to the current time before any handler runs, so a results read or a queue
    // check sees an up-to-date state.
    tests_.Advance(clock_.MonotonicMs(), DeviceSeconds());
    payload_.clear();
    Answer answer;
    // A forced status skips the handler entirely, so the command changes nothing and the reply
    // carries no payload.
    if (const auto forced = faults_.ForcedStatus(request.code)) {
        answer.status = *forced;
        answer.note = "forced status";
    } else {
        answer = Dispatch(outcome.target, request.code, request.data.subspan(kDataHeaderSize));
    }
    outcome.status = answer.status;
    outcome.note.assign(answer.note);
    // Handlers have already run and changed state by this point; a request without a reply only
    // skips building the datagram.
    if (!outcome.replyWanted) return;
    if (faults_.DropReply(request.code)) {
        outcome.dropped = true;
        return;
    }

    const std::span<const std::uint8_t> payload = answer.payload;
    std::array<std::uint8_t, kMaxReplyData> data{};
    // The payload is cut to what fits the console's reply buffer, while the more flag stays as the
    // handler set it.
    const std::size_t dataSize = kDataHeaderSize + std::min(payload.size(), kMaxReplyPayload);
    data[0] = answer.status;
    // Byte 1 carries the more flag, and bytes 2-3 and 8-9 stay zero.
    data[1] = answer.more ? kFlagMore : 0;
    le::WriteU16(data.data() + 4, kAnyNode);
    le::WriteU16(data.data() + 6, outcome.target);
    le::WriteU16(data.data() + 10, config_.nodeId);
    std::copy_n(payload.begin(), dataSize - kDataHeaderSize, data.begin() + kDataHeaderSize);
    // The buffer is first sized for the whole encoding, then shrunk to the length Encode reports.
    outcome.reply.resize(wire::kHeaderSize + dataSize);
    const wire::Datagram reply{wire::Type::Reply, wire::kDeviceProtocol,
                               static_cast<std::uint16_t>(request.code | wire::kReplyBit),
                               request.transaction, std::span(data.data(), dataSize)};
    outcome.reply.resize(wire::Encode(reply, outcome.reply));
    outcome.delayMs = faults_.DelayMs();
}

DeviceSimulator::Answer DeviceSimulator::Dispatch(std::uint16_t target, std::uint16_t code,
                                                  std::span<const std::uint8_t> payload) {
    // Routing is by target first, so kCodeWriteBlock starts a test on the test target but writes a
    // table on the assignment and schedule targets.
    switch (target) {
        case kTargetDevice:
            if (code == kCodeReadProperties) return Ping(payload);
            if (code == kCodeWriteProperties) return SetProperties(payload);
            if (code == kCodeMakePermanent) return MakePermanent(payload);
            break;
        case kTargetTests:
            if (code == kCodeWriteBlock || code == kCodeStartTestOne)
                return StartTest(code, payload);
            if (code == kCodeReadResults) return ReadResults(payload);
            // A results reset returns the default Answer with no payload and no note.
            if (code == kCodeResetResults) {
                tests_.Reset();
                return {};
            }
            break;
        case kTargetAssignments:
            if (code == kCodeReadBlock)
                return ReadTable(state_.assignments, kAssignmentRecordSize, payload);
            if (code == kCodeWriteBlock) {
                const std::uint8_t written = WriteBlock(state_.assignments, payload);
                // Fault corruption is applied only after a write that succeeded, and it acts on
                // the stored table.
                if (written == status::kOk) faults_.CorruptWrite(state_.assignments, payload);
                return {written, false, {}, {}};
            }
            break;
        case kTargetSchedules:
            if (code == kCodeReadBlock)
                return ReadTable(state_.schedules, kScheduleRecordSize, payload);
            if (code == kCodeWriteBlock)
                return {WriteBlock(state_.schedules, payload), false, {}, {}};
            break;
        default: break;
    }
    // Every unmatched target and code pair ends here, including a known code sent to the wrong
    // target.
    return {status::kUnknownCommand, false, {}, "unknown command"};
}

DeviceSimulator::Answer DeviceSimulator::Ping(std::span<const std::uint8_t> payload) {
    // An empty request asks for everything; anything else must be a complete tag list.
    std::size_t askedCount = std::size(kAllProperties);
    if (!payload.empty()) {
        if (payload.size() < 2)
            return {status::kBadRequest, false, {}, "tag list shorter than its count"};
        askedCount = le::ReadU16(payload.data());
        // A count of 3 needs 2 + 2 * 3 = 8 bytes; bytes after the list are ignored.
        if (payload.size() < 2 + 2 * askedCount)
            return {status::kBadRequest, false, {}, "tag list shorter than its count"};
    }
    std::vector<std::uint8_t>& out = payload_;
    // Two placeholder bytes hold the count, which is written at the end and counts only the
    // properties that were actually appended.
    out.assign(2, 0);
    std::uint16_t count = 0;
    for (std::size_t i = 0; i < askedCount; ++i) {
        // Listed tags are masked with kTagPropertyMask before matching; an empty request walks the
        // fixed list instead.
        const std::uint16_t tag =
            payload.empty() ? kAllProperties[i]
                            : static_cast<std::uint16_t>(le::ReadU16(payload.data() + 2 + 2 * i) &
                                                         kTagPropertyMask);
        bool added = false;
        switch (tag) {
            case kTagName:
                added = tags::AppendText(out, tag, config_.name, kMaxReplyPayload);
                break;
            case kTagClass:
                added = tags::AppendText(out, tag, config_.deviceClass, kMaxReplyPayload);
                break;
            case kTagDescription:
                added = tags::AppendText(out, tag, config_.description, kMaxReplyPayload);
                break;
            case kTagLocation:
                added = tags::AppendText(out, tag, config_.location, kMaxReplyPayload);
                break;
            case kTagDateTime: {
                DeviceTimeText text;
                added = tags::AppendText(out, tag,
                                         FormatDeviceTime(SecondsToCivil(DeviceSeconds()), text),
                                         kMaxReplyPayload);
                break;
            }
            case kTagUpTime: {
                const std::int64_t elapsedMs = clock_.MonotonicMs() - startMs_;
                // Up time is sent in sixteenths of a second: 2500 ms gives 2500 * 16 / 1000 = 40.
                added = tags::AppendU32(out, tag, static_cast<std::uint32_t>(elapsedMs * 16 / 1000),
                                        kMaxReplyPayload);
                break;
            }
            default: break;  // properties this Device does not have are left out
        }
        // A tag asked for twice is appended and counted twice.
        if (added) ++count;
    }
    le::WriteU16(out.data(), count);
    return {status::kOk, false, out, {}};
}

DeviceSimulator::Answer DeviceSimulator::SetProperties(std::span<const std::uint8_t> payload) {
    const auto properties = tags::ReadProperties(payload);
    if (!properties)
        return {status::kBadRequest, false, {}, "property list shorter than its count"};
    std::optional<CivilTime> date, time;
    for (const tags::Property& property : *properties) {
        // Only date and time tags are acted on; other tags are skipped without error.
        if (property.tag != kTagDate && property.tag != kTagTime) continue;
        if (property.value.size() != 2)
            return {status::kBadRequest, false, {}, "date or time not 2 bytes"};
        const std::uint16_t word = le::ReadU16(property.value.data());
        // A later tag of the same kind replaces the earlier one, and each word must decode to a
        // valid date or time.
        auto& slot = property.tag == kTagDate ? date : time;
        slot = property.tag == kTagDate ? FromDosDate(word) : FromDosTime(word);
        if (!slot) return {status::kBadRequest, false, {}, "invalid date or time word"};
    }
    // With neither date nor time, the default Answer is returned and the clock is left untouched.
    if (!date && !time) return {};
    // Fields that were not sent keep their current Device value, so setting only the time keeps
    // the Device's date.
    CivilTime clock = SecondsToCivil(DeviceSeconds());
    if (date) {
        clock.year = date->year;
        clock.month = date->month;
        clock.day = date->day;
    }
    if (time) {
        clock.hour = time->hour;
        clock.minute = time->minute;
        clock.second = time->second;
    }
    // The new time is kept as an offset from the host clock, so the Device clock runs on from the
    // value that was set.
    state_.clockOffsetSeconds = CivilToSeconds(clock) - clock_.LocalSeconds();
    return {status::kOk, false, {}, "clock set to " + FormatDeviceTime(clock)};
}

DeviceSimulator::Answer DeviceSimulator::MakePermanent(std::span<const std::uint8_t> payload) {
    // The payload must be exactly two bytes holding the confirmation word; anything else is
    // rejected and nothing is saved.
    if (payload.size() != 2 || le::ReadU16(payload.data()) != kMakePermanentConfirmation)
        return {status::kRejected, false, {}, "wrong confirmation word"};
    // Without a state file the command still succeeds, but nothing is written.
    if (config_.stateFile.empty())
        return {status::kOk, false, {}, "no --state file: nothing saved"};
    const std::string error = SaveStateFile(config_.stateFile, state_);
    if (!error.empty()) return {status::kSaveFailed, false, {}, error};
    return {status::kOk, false, {}, "state saved to " + config_.stateFile};
}

DeviceSimulator::Answer DeviceSimulator::StartTest(std::uint16_t code,
                                                   std::span<const std::uint8_t> payload) {
    // Start-one needs eight bytes: mode, two unread bytes, point id and branch. The other start
    // code needs four bytes, and only the mode at bytes 0-1 is read.
    const std::size_t needed = code == kCodeStartTestOne ? 8 : 4;
    if (payload.size() < needed)
        return {status::kBadRequest, false, {}, "start-test payload too short"};
    TestRequest request;
    request.mode = le::ReadU16(payload.data());
    if (code == kCodeStartTestOne) {
        // The channel travels as a point code of that channel: (channel - 1) * 10 + 8.
        request.channel = ChannelOfPointId(le::ReadU16(payload.data() + 4));
        const std::uint16_t branch = le::ReadU16(payload.data() + 6);
        // Branch values above 255 are refused rather than truncated.
        if (branch > 255) return {status::kBadRequest, false, {}, "branch out of range"};
        request.branch = branch;
    }
    const auto serial = tests_.Queue(request, clock_.MonotonicMs());
    // An empty serial means the test engine refused to queue; the Device answers busy with no
    // payload.
    if (!serial) return {status::kBusy, false, {}, "test queue full"};
    // payload_ was cleared in Serve, so the reply payload is just the 2-byte serial.
    le::AppendU16(payload_, *serial);
    return {status::kOk, false, payload_, "queued test serial " + std::to_string(*serial)};
}

DeviceSimulator::Answer DeviceSimulator::ReadResults(std::span<const std::uint8_t> payload) {
    if (payload.size() < 4)
        return {status::kBadRequest, false, {}, "read-results payload too short"};
    ResultQuery query;
    // Bytes 0-1 are required but not read; the start index comes from bytes 2-3.
    query.start = le::ReadU16(payload.data() + 2);
    // Channel and branch filters are taken only from requests of six bytes or more; shorter ones
    // leave the query's defaults.
    if (payload.size() >= 6) {
        query.channel = payload[4];
        query.branch = payload[5];
    }
    query.maxRecords = config_.maxRecords;
    const bool more = tests_.ReadResults(query, payload_);
    return {status::kOk, more, payload_, {}};
}

DeviceSimulator::Answer DeviceSimulator::ReadTable(std::span<const std::uint8_t> table,
                                                   std::size_t recordSize,
                                                   std::span<const std::uint8_t> payload) {
    // A positive configured maxBlock is used as it is, even when it is not a record multiple.
    // Otherwise the limit is kMaxBlockBytes cut to whole records.
    const std::size_t maxBytes = config_.maxBlock > 0 ? static_cast<std::size_t>(config_.maxBlock)
                                                      : WholeRecords(kMaxBlockBytes, recordSize);
    const BlockRead block = ReadBlock(table, payload, maxBytes, payload_);
    return {block.status, block.more, payload_, {}};
}

std::string DescribeOutcome(const ServeOutcome& outcome) {
    char line[160];
    switch (outcome.kind) {
        case ServeOutcome::Kind::Malformed: return "dropped a malformed datagram";
        case ServeOutcome::Kind::OtherNode:
            std::snprintf(line, sizeof line, "code 0x%04X for another node: dropped", outcome.code);
            return line;
        case ServeOutcome::Kind::Served: break;
    }
    // A served request always gets code, target, transaction and status. One of three reply
    // endings follows, then the note in parentheses when there is one.
    std::snprintf(line, sizeof line, "code 0x%04X target 0x%04X transaction %u status %u ",
                  outcome.code, outcome.target, static_cast<unsigned>(outcome.transaction),
                  outcome.status);
    std::string text = line;
    if (!outcome.replyWanted) {
        text += "no reply wanted";
    } else if (outcome.dropped) {
        text += "reply dropped";
    } else {
        // The reply length is counted without the wire header, so it covers the data block head
        // and payload.
        text += "reply " + std::to_string(outcome.reply.size() - wire::kHeaderSize) + " bytes";
        if (outcome.delayMs > 0) text += " delayed " + std::to_string(outcome.delayMs) + " ms";
    }
    if (!outcome.note.empty()) text += " (" + outcome.note + ")";
    return text;
}

}  // namespace sim
