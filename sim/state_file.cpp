/*
 * Saves and loads a DeviceState as a line-based text file: a header line, the clock offset, and
 * each assignment and schedule record as a slot number followed by hex bytes. FormatState and
 * ParseState convert between the state and the text. LoadStateFile reads a size-limited file and
 * parses it. SaveStateFile writes through a uniquely named temporary file, fsync and rename.
 * ParseState fills a separate DeviceState and copies it to the caller only when every line parses
 * and the offset and every slot appeared, so a rejected file leaves the caller's state unchanged.
 */
#include "sim/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

namespace sim {
namespace {

constexpr const char* kHeader = "zav-device-sim state 1";
// Limit checked by LoadStateFile; a longer file is refused before it is parsed.
constexpr std::size_t kMaxStateFileBytes = 256 * 1024;

// Writes two lowercase digits per byte, high nibble first: {0x0A, 0xF0} becomes "0af0".
std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The text must be exactly twice as long as the span. Each pair is parsed on its own, and upper-
// or lowercase digits are both accepted. Bytes before a bad pair have already been written into
// out.
bool FromHex(const std::string& text, std::span<std::uint8_t> out) {
    if (text.size() != out.size() * 2) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned value = 0;
        const char* first = text.data() + 2 * i;
        const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
        if (ec != std::errc() || end != first + 2) return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads "<slot> <hex>" of one table record into its place; marks the slot as seen.
std::string ReadRecord(std::istringstream& fields, std::span<std::uint8_t> table,
                       std::size_t recordSize, std::vector<bool>& seen) {
    std::string slotText, hex, extra;
    // A missing field leaves its string empty, which then fails the slot check or the hex check
    // below.
    fields >> slotText >> hex;
    std::size_t slot = 0;
    // seen has one entry per slot, so its size also bounds the slot number.
    if (!ParseWhole(slotText, slot) || slot >= seen.size()) return "bad slot '" + slotText + "'";
    if (seen[slot]) return "slot " + slotText + " given twice";
    if (fields >> extra) return "unexpected text after the record";
    if (!FromHex(hex, table.subspan(slot * recordSize, recordSize)))
        return "record is not " + std::to_string(recordSize * 2) + " hex digits";
    // The slot is marked only after a successful decode.
    seen[slot] = true;
    return {};
}

// Loops over partial writes and retries on EINTR. Any other error, or a write of zero bytes,
// returns false.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Syncs the directory that holds path, so a rename inside it survives power loss. A path with no
// directory part refers to the current directory.
bool SyncDirectoryOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a directory at all; that is no failure of ours.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

}  // namespace

// Writes every slot of both tables in slot order, so the output always satisfies ParseState's rule
// that each slot appears exactly once.
std::string FormatState(const DeviceState& state) {
    std::ostringstream out;
    out << kHeader << "\n";
    out << "clock-offset " << state.clockOffsetSeconds << "\n";
    const std::span<const std::uint8_t> assignments(state.assignments);
    for (std::size_t slot = 0; slot < kAssignmentSlots; ++slot)
        out << "assignment " << slot << " "
            << Hex(assignments.subspan(slot * kAssignmentRecordSize, kAssignmentRecordSize))
            << "\n";
    const std::span<const std::uint8_t> schedules(state.schedules);
    for (std::size_t slot = 0; slot < kScheduleSlots; ++slot)
        out << "schedule " << slot << " "
            << Hex(schedules.subspan(slot * kScheduleRecordSize, kScheduleRecordSize)) << "\n";
    return out.str();
}

std::string ParseState(const std::string& text, DeviceState& state) {
    std::istringstream lines(text);
    std::string line;
    // getline strips only the newline, so a header with a trailing carriage return or space does
    // not match.
    if (!std::getline(lines, line) || line != kHeader)
        return "line 1: expected \"" + std::string(kHeader) + "\"";
    DeviceState parsed;
    // One flag per slot catches both a repeated record and a missing one.
    std::vector<bool> assignmentSeen(kAssignmentSlots), scheduleSeen(kScheduleSlots);
    bool offsetSeen = false;
    // number follows the file's line numbers, starting at 2 after the header. Skipped blank and
    // comment lines still count, so messages point at the right line.
    for (int number = 2; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string keyword, error;
        fields >> keyword;
        if (keyword == "clock-offset") {
            std::string value, extra;
            fields >> value;
            // A second clock-offset line, an unparsable value or extra text each fail. The offset
            // is marked as seen even on failure, but the error returns first.
            if (offsetSeen || !ParseWhole(value, parsed.clockOffsetSeconds) || (fields >> extra))
                error = "bad clock-offset";
            offsetSeen = true;
        } else if (keyword == "assignment") {
            error = ReadRecord(fields, parsed.assignments, kAssignmentRecordSize, assignmentSeen);
        } else if (keyword == "schedule") {
            error = ReadRecord(fields, parsed.schedules, kScheduleRecordSize, scheduleSeen);
        } else {
            error = "unknown entry '" + keyword + "'";
        }
        if (!error.empty()) return "line " + std::to_string(number) + ": " + error;
    }
    if (!offsetSeen) return "clock-offset missing";
    for (std::size_t slot = 0; slot < kAssignmentSlots; ++slot)
        if (!assignmentSeen[slot]) return "assignment slot " + std::to_string(slot) + " missing";
    for (std::size_t slot = 0; slot < kScheduleSlots; ++slot)
        if (!scheduleSeen[slot]) return "schedule slot " + std::to_string(slot) + " missing";
    // The caller's state is replaced only here, after every check has passed.
    state = parsed;
    return {};
}

StateLoad LoadStateFile(const std::string& path) {
    StateLoad load;
    std::error_code ec;
    // When the existence check itself errors, exists returns false, so that case is also reported
    // as Missing.
    if (!std::filesystem::exists(path, ec)) {
        load.outcome = StateLoad::Outcome::Missing;
        return load;
    }
    std::ifstream in(path, std::ios::binary);
    // A state file is about 30 kB; reading stops well past that, whatever the file is.
    std::string text(kMaxStateFileBytes + 1, '\0');
    // Reading one byte past the limit separates a file of exactly the limit from a longer one: a
    // gcount above kMaxStateFileBytes means too large.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A file that exists but cannot be opened leaves gcount at 0 and is reported here as
    // unreadable, not as missing.
    if (!in.is_open() || in.bad()) {
        load.error = "cannot read the file";
    } else if (text.size() > kMaxStateFileBytes) {
        load.error = "file too large";
    } else {
        load.error = ParseState(text, load.state);
    }
    // Any read or parse error gives Corrupt, with the message saying which.
    load.outcome = load.error.empty() ? StateLoad::Outcome::Loaded : StateLoad::Outcome::Corrupt;
    return load;
}

std::string SaveStateFile(const std::string& path, const DeviceState& state) {
    // mkstemp picks a name no other writer holds, so two simulators sharing a folder never
    // write into each other's temporary file.
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the six X's in temporary in place, so later messages name the file actually
    // created.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return "cannot create " + temporary;
    // The data reaches the disk before the rename makes it the state file.
    bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, FormatState(state)) && ::fsync(fd) == 0;
    // close runs even when an earlier step failed, so the descriptor is released, and a failing
    // close also counts as a failed write.
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temporary.c_str());
        return "cannot write " + temporary;
    }
    // rename replaces path in one step, so readers see either the old complete file or the new
    // one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return "cannot replace " + path;
    }
    // Without this the rename itself may be lost on power failure.
    if (!SyncDirectoryOf(path)) return "cannot sync the folder of " + path;
    return {};
}

}  // namespace sim
