// The reply decoders the windows and the command-line tool share: results and QA pages, assignment
// upload blocks and schedule blocks, fed any payload. Besides "no crash", each keeps its promises:
// a page never prints more records than it holds, an upload never writes past the 2,688-byte
// image, a schedule block never reaches past the 720-byte table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/assign/assignment_transfer.h"
#include "core/results/qa_report.h"
#include "core/results/results_report.h"
#include "core/schedules/schedule_blocks.h"
#include "protocol/device_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Two control bytes: the start index's low byte and the flags; the rest is the payload.
    const std::uint16_t startIndex = data[0];
    const bool more = (data[1] & 0x80) != 0;
    const bool tracking = (data[1] & 0x01) != 0;
    const std::uint8_t* payload = data + 2;
    const int length = static_cast<int>(size - 2);

    const ResultsPage page = ParseResultsPage(payload, length);
    ResultStatistics stats;
    const RenderedPage rendered = RenderResultsPage(page, startIndex, more, tracking, stats);
    if (rendered.recordsPrinted != static_cast<int>(page.records.size())) std::abort();
    const RenderedQAPage qa =
        RenderQAResultsPage(page, startIndex, more, tracking, stats,
                            [](int channel, int branch) -> std::optional<std::uint32_t> {
                                if ((channel + branch) % 2 == 0) return std::nullopt;
                                return static_cast<std::uint32_t>(channel * 1000 + branch);
                            });
    if (qa.moduleFaults > static_cast<int>(page.records.size())) std::abort();

    AssignmentTable table;
    UploadState upload;
    BeginUpload(upload);
    for (int round = 0; round < 4; ++round) {
        const std::optional<bool> next = StoreUploadBlock(table, upload, payload, length, more);
        if (!next || !*next) break;
    }

    ScheduleReplyBlock block;
    if (ReadScheduleReplyBlock(payload, length, kScheduleTableBytes, block)) {
        if (block.count < 0 || block.offset < 0) std::abort();
        if (block.count > 0 && block.offset + block.count > kScheduleTableBytes) std::abort();
    }
    return 0;
}
