/*
 * Checks a typed channel or point id against the Device's range, returning the refusal text. Text
 * that ParseDecimal cannot read gives nothing, leaving it to the table.
 */
#include "core/assign/channel_entry.h"

#include "core/assign/assignment_table.h"

namespace {

// The highest point id that still names a channel of the Device: 10 per channel.
constexpr long long kMaxEntryPointId = 10LL * kMaxChannel;

}  // namespace

std::optional<std::string> ChannelEntryProblem(std::string_view text) {
    const std::optional<long long> channel = ParseDecimal(text);
    // Negative numbers are refused as well as numbers above kMaxChannel: "-3" gives a message, and
    // "abc" gives nothing.
    if (!channel || (*channel >= 0 && *channel <= kMaxChannel)) return std::nullopt;
    return "Channel " + std::to_string(*channel) + " is out of range: a Device has channels 1 to " +
           std::to_string(kMaxChannel) + " (0 leaves the unit without a channel).";
}

std::optional<std::string> PointIdEntryProblem(std::string_view text) {
    const std::optional<long long> pointId = ParseDecimal(text);
    // The range runs from 0 to ten ids per channel across kMaxChannel channels.
    if (!pointId || (*pointId >= 0 && *pointId <= kMaxEntryPointId)) return std::nullopt;
    return "Point ID " + std::to_string(*pointId) + " is out of range: enter 0 to " +
           std::to_string(kMaxEntryPointId) + "; a Device has channels 1 to " +
           std::to_string(kMaxChannel) + ", ten point IDs each.";
}
