// Every command the console sends to a Device, with the wire facts both ends share: codes,
// targets, flags, payload lengths, property tags, table sizes. Plain C++ and header-only, so the
// simulator uses the same numbers as the console.
#pragma once

#include <cstdint>
#include <string_view>

// Targets: the Device itself and its tables.
inline constexpr std::uint16_t kTargetDevice = 0x0000;
inline constexpr std::uint16_t kTargetTests = 0xFFDD;
inline constexpr std::uint16_t kTargetAssignments = 0xFFD8;
inline constexpr std::uint16_t kTargetSchedules = 0xFFD2;

// Codes; one code can mean different things at different targets.
inline constexpr std::uint16_t kCodeReadProperties = 0x0010;
inline constexpr std::uint16_t kCodeWriteProperties = 0x0011;
inline constexpr std::uint16_t kCodeMakePermanent = 0x0807;
inline constexpr std::uint16_t kCodeReadBlock = 0x0C00;
inline constexpr std::uint16_t kCodeWriteBlock = 0x0C01;  // at the tests target: start a test
inline constexpr std::uint16_t kCodeStartTestOne = 0x0C02;
inline constexpr std::uint16_t kCodeReadResults = 0x0C0A;
inline constexpr std::uint16_t kCodeResetResults = 0x0C0B;

struct DeviceCommand {
    std::uint16_t code;
    std::uint16_t target;
    std::uint8_t flags;  // 2 = a reply is expected
    const char* name;
    std::uint16_t minPayload;
    std::uint16_t maxPayload;
    // A successful reply shorter than this carries nothing usable (0: any length will do).
    std::uint16_t minReplyPayload = 0;
};

inline constexpr DeviceCommand kPing{kCodeReadProperties, kTargetDevice, 2, "Ping", 14, 14};
inline constexpr DeviceCommand kSetDateTime{
    kCodeWriteProperties, kTargetDevice, 0, "Set date and time", 10, 10};
inline constexpr DeviceCommand kMakePermanent{
    kCodeMakePermanent, kTargetDevice, 2, "Make changes permanent", 2, 2};
inline constexpr DeviceCommand kStartTestAll{
    kCodeWriteBlock, kTargetTests, 2, "Start test, all channels", 4, 4};
inline constexpr DeviceCommand kStartTestOne{
    kCodeStartTestOne, kTargetTests, 2, "Start test, one channel", 8, 8};
inline constexpr DeviceCommand kReadResults{
    kCodeReadResults, kTargetTests, 2, "Read results", 4, 6};
inline constexpr DeviceCommand kResetResults{
    kCodeResetResults, kTargetTests, 0, "Reset results", 0, 0};
// A QA run waits for the reset before its first test.
inline constexpr DeviceCommand kResetResultsAwaited{
    kCodeResetResults, kTargetTests, 2, "Reset results", 0, 0};

// Block transfers: offset and count (16 bits each), then on a write the block itself. A read
// reply starts with the same two words.
inline constexpr int kBlockHeaderSize = 4;
// The most a write block carries: 58 assignment records.
inline constexpr int kMaxWriteBlockBytes = 464;
// The console receives replies into 470 bytes: the 14-byte data block head, then the payload.
inline constexpr int kReplyDataCapacity = 470;
inline constexpr int kReplyDataHeadSize = 14;
// The most a read reply's block can hold.
inline constexpr int kMaxReadBlockBytes =
    kReplyDataCapacity - kReplyDataHeadSize - kBlockHeaderSize;

inline constexpr DeviceCommand kReadAssignmentBlock{
    kCodeReadBlock, kTargetAssignments, 2, "Read assignment block", 4, 4, kBlockHeaderSize};
inline constexpr DeviceCommand kWriteAssignmentBlock{kCodeWriteBlock,
                                                     kTargetAssignments,
                                                     2,
                                                     "Write assignment block",
                                                     4,
                                                     kBlockHeaderSize + kMaxWriteBlockBytes};
inline constexpr DeviceCommand kReadSchedules{
    kCodeReadBlock, kTargetSchedules, 2, "Read schedules", 4, 4, kBlockHeaderSize};
inline constexpr DeviceCommand kWriteSchedule{
    kCodeWriteBlock, kTargetSchedules, 0, "Write schedule", 40, 40};

inline constexpr DeviceCommand kDeviceCommands[] = {
    kPing,
    kSetDateTime,
    kMakePermanent,
    kStartTestAll,
    kStartTestOne,
    kReadResults,
    kResetResults,
    kResetResultsAwaited,
    kReadAssignmentBlock,
    kWriteAssignmentBlock,
    kReadSchedules,
    kWriteSchedule,
};

// The command sent as (code, target); a reply's code (class bits set) finds its request. nullptr
// for a command the console never sends.
constexpr const DeviceCommand* FindDeviceCommand(std::uint16_t code, std::uint16_t target) {
    const auto requestCode = static_cast<std::uint16_t>(code & 0x3FFF);
    for (const DeviceCommand& command : kDeviceCommands)
        if (command.code == requestCode && command.target == target) return &command;
    return nullptr;
}
constexpr std::string_view DeviceCommandName(std::uint16_t code, std::uint16_t target) {
    const DeviceCommand* command = FindDeviceCommand(code, target);
    return command != nullptr ? command->name : std::string_view{};
}

// The word the make-permanent command must carry.
inline constexpr std::uint16_t kMakePermanentConfirmation = 0x5AA5;

// Property tags. Bits 14-15 give the size class of the value that follows (0: 1 byte, 1: 2
// bytes, 2: 4 bytes, 3: a size byte, then that many bytes); the rest is the property.
inline constexpr std::uint16_t kTagSizeClassMask = 0xC000;
inline constexpr std::uint16_t kTagPropertyMask = 0x3FFF;
inline constexpr std::uint16_t kTagSizeWord = 0x4000;
inline constexpr std::uint16_t kTagName = 0x0002;
inline constexpr std::uint16_t kTagClass = 0x000C;
inline constexpr std::uint16_t kTagDescription = 0x0821;
inline constexpr std::uint16_t kTagLocation = 0x0822;
inline constexpr std::uint16_t kTagUpTime = 0x0865;    // sixteenths of a second since start
inline constexpr std::uint16_t kTagDateTime = 0x0C34;  // text
inline constexpr std::uint16_t kTagDate = 0x0C35;      // MS-DOS date word
inline constexpr std::uint16_t kTagTime = 0x0C36;      // MS-DOS time word

// The Device's tables.
inline constexpr int kAssignmentSlots = 336;
inline constexpr int kAssignmentRecordSize = 8;
inline constexpr int kAssignmentTableBytes = kAssignmentSlots * kAssignmentRecordSize;  // 2688
inline constexpr int kScheduleSlots = 20;
inline constexpr int kScheduleRecordSize = 36;
inline constexpr int kScheduleTableBytes = kScheduleSlots * kScheduleRecordSize;  // 720
