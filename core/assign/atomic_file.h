// Replacing a file so that readers see either the old contents or the new, never a part.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

// Writes contents to a new file beside path (unique to this process and call), flushes it to
// disk and renames it over path. A symbolic link is followed and its target replaced; an
// existing file keeps its permissions, a new one gets 0666 less the umask. Returns false, leaving
// the old file as it was and no new file behind, when path is a directory or a file that cannot
// be written, or when any step fails; error then holds the system's reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::error_code& error);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);
// The same, saying in `error` why it failed (the system's reason; cleared on success).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::error_code& error);
