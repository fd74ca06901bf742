// The assignment file: whatever loads saves to a text that loads back to the same records,
// descriptions and Device identity, and saving that again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/assign/assignment_xml.h"

namespace {

struct Loaded {
    AssignmentTable table;
    DeviceIdentityText device;
};

bool Load(std::string_view text, Loaded& loaded) {
    pugi::xml_document document;
    ParseAssignmentFile(text, document);
    const pugi::xml_node root = AssignmentRoot(document);
    if (!root || FindUnreadableValue(root)) return false;
    loaded.device = ReadDeviceIdentity(root).value_or(DeviceIdentityText{});
    ReadAssignmentPoints(root, loaded.table);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Loaded first;
    if (!Load(std::string_view(reinterpret_cast<const char*>(data), size), first)) return 0;
    const std::string saved = AssignmentFileText(first.table, first.device);

    Loaded again;
    if (!Load(saved, again)) std::abort();
    if (again.table.count != first.table.count) std::abort();
    if (std::memcmp(again.table.Image(), first.table.Image(),
                    static_cast<std::size_t>(first.table.count) * kAssignmentRecordSize) != 0)
        std::abort();
    for (int i = 0; i < first.table.count; ++i)
        if (again.table.descriptions[i].text != first.table.descriptions[i].text) std::abort();
    if (again.device.address != first.device.address ||
        again.device.location != first.device.location)
        std::abort();
    if (AssignmentFileText(again.table, again.device) != saved) std::abort();
    return 0;
}
