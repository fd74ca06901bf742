// A fresh directory under the system's temporary directory, removed with everything in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing six X's of the buffer in place and creates the directory;
        // std::string::data() is writable since C++17.
        std::string name = (std::filesystem::temp_directory_path() / "zav-core-XXXXXX").string();
        // If creation fails, path_ stays empty: IsValid reports false and the destructor removes
        // nothing.
        if (::mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~TempDir() {
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so no two objects ever remove the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool IsValid() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path FilePath(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The file's bytes, or `missing` when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path,
                                 const std::string& missing = "<missing>") {
    std::ifstream file(path, std::ios::binary);
    if (!file) return missing;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // ASSERT_TRUE returns from this void helper only, not from the calling test, so callers should
    // check for fatal failures.
    ASSERT_TRUE(file) << path;
    file << contents;
}
