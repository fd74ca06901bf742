// A channel typed into the assignment grid, directly or as a point id, checked before it is
// stored: a number naming no channel of the Device is refused with the reason, not cut to the
// last channel. Text that is no number is left to the table (which keeps the stored value).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why the typed channel is refused; nothing when it may be stored (0 leaves the unit without a
// channel).
std::optional<std::string> ChannelEntryProblem(std::string_view text);
// The same for a typed point id, which names channel (id - 1) / 10 + 1.
std::optional<std::string> PointIdEntryProblem(std::string_view text);
