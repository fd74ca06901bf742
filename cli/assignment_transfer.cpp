/*
 * Runs the assignment table transfer in both directions over a DeviceSession, one block per Device
 * exchange, with the block bookkeeping held in an UploadState or DownloadState that the core
 * assign functions advance. Any failed answer stops the transfer at once with that answer's exit
 * code.
 */
#include "cli/assignment_transfer.h"

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/assign/assignment_transfer.h"

int UploadAssignments(DeviceSession& session, DeviceAddr address, AssignmentTable& table) {
    table.ResetRecords();
    UploadState state;
    BeginUpload(state);
    for (;;) {
        const Answer answer =
            session.Exchange(address, kReadAssignmentBlock, UploadRequestPayload(state));
        if (!answer.Ok()) return ReportFailedAnswer(answer, kReadAssignmentBlock.name);
        const std::optional<bool> more =
            StoreUploadBlock(table, state, answer.payload.data(),
                             static_cast<int>(answer.payload.size()), answer.moreFollows);
        // An empty optional from StoreUploadBlock means the block was too short to store; false
        // means the block just stored was the last one.
        if (!more) {
            Diagnostic("zav-cli: the Device's assignment block is too short");
            return kExitDeviceError;
        }
        if (!*more) break;
    }
    table.count = UploadedRecordCount(table, false);
    return kExitDone;
}

int DownloadAssignments(DeviceSession& session, DeviceAddr address, AssignmentTable& table) {
    // When the table has room, the slot after the last record is cleared, so the download also
    // writes the empty record that ends the list.
    if (table.count < kAssignmentSlots) table.records[table.count] = AssignmentRecord{};
    DownloadState state;
    while (NextDownloadBlock(table, state, false)) {
        const Answer answer =
            session.Exchange(address, kWriteAssignmentBlock, DownloadRequestPayload(state));
        if (!answer.Ok()) return ReportFailedAnswer(answer, kWriteAssignmentBlock.name);
        state.nextOffset = static_cast<std::uint16_t>(state.nextOffset + state.blockLength);
    }
    return kExitDone;
}
