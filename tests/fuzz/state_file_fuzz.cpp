// The simulator's state file parser: whatever it accepts writes back to text that parses to the
// same state, and that text is a fixed point of writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::DeviceState parsed;
    if (!sim::ParseState(text, parsed).empty()) return 0;
    const std::string written = sim::FormatState(parsed);
    sim::DeviceState again;
    if (!sim::ParseState(written, again).empty()) std::abort();
    if (!(again == parsed)) std::abort();
    if (sim::FormatState(again) != written) std::abort();
    return 0;
}
