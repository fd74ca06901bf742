// The result log: plain text, one block per logged report, only ever appended. The file is
// opened and closed for each block, so nothing holds it between reports.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The memo's text (UTF-8) as one block: every line (the last included) ended by CR LF, then
// CR LF CR LF, so that blocks stand apart by two empty lines.
std::string LogBlock(std::string_view memoText);

// Appends the block at the end of the file, creating the file when it is missing: whole or not
// at all (a block written in part is cut off again). Returns false when the file cannot be
// opened, the block not written completely or the file not closed; `reason`, when given, then
// receives the system's words for why.
bool AppendLogBlock(const std::filesystem::path& path, std::string_view block,
                    std::string* reason = nullptr);
