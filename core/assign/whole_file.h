// Reading a file whole, with the system's reason when that fails.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; nothing when it cannot be read, with the system's words for why in reason
// ("No such file or directory", "Permission denied", "Is a directory").
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& reason);
