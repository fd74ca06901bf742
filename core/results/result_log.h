// The result log: plain text, one block per logged report, only ever appended. The file is
// opened and closed for each block, so nothing holds it between reports.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The memo's text (UTF-8) as one block: every line (the last included) ended by CR LF, then
// CR LF CR LF, so that blocks stand apart by two empty lines.
std::string LogBlock(std::string_view memoText);

// Appends the block at the end of the file, creating the file when it is missing. Returns false
// when the file cannot be opened or the block not written completely.
bool AppendLogBlock(const std::filesystem::path& path, std::string_view block);
