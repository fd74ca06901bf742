// The assignment file: whatever loads saves to a text that is a fixed point of load -> save (same
// bytes, same records), with the descriptions and the Device identity kept through every step.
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
    // The first save normalises: levels keep two decimals, finer than the file holds they round.
    const std::string saved = AssignmentFileText(first.table, first.device);

    // From then on the file is a fixed point: load -> save gives the same bytes and the same table.
    Loaded second;
    if (!Load(saved, second)) std::abort();
    const std::string resaved = AssignmentFileText(second.table, second.device);
    if (resaved != saved) std::abort();
    Loaded third;
    if (!Load(resaved, third)) std::abort();
    if (third.table.count != second.table.count || second.table.count != first.table.count)
        std::abort();
    if (std::memcmp(third.table.Image(), second.table.Image(),
                    static_cast<std::size_t>(second.table.count) * kAssignmentRecordSize) != 0)
        std::abort();
    for (int i = 0; i < second.table.count; ++i)
        if (third.table.descriptions[i].text != second.table.descriptions[i].text ||
            second.table.descriptions[i].text != first.table.descriptions[i].text)
            std::abort();
    if (third.device.address != first.device.address ||
        third.device.location != first.device.location)
        std::abort();
    return 0;
}
