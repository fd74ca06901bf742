/*
 * Renders the shown records as fixed-width text: a four-line heading, then one line per slot with
 * item number, channel, point id, address, branch, set level and the slot's description.
 */
#include "core/assign/assignment_listing.h"

#include <cstdio>

void AppendAssignmentListing(const AssignmentTable& table, std::vector<std::string>& lines) {
    lines.insert(lines.end(),
                 {"ZAV Assignments", "", "      Chan Point   ZAV   Branch Set Lvl   Branch",
                  "Item   ID    ID  Address  Num    (dBu)    Description"});
    for (int i = 0; i < table.count; ++i) {
        const AssignmentRecord& record = table.records[i];
        char numbers[64];
        // Field widths 4, 5, 6, 8 and 6 align the numbers under the heading; the item is the slot
        // plus 1.
        std::snprintf(numbers, sizeof numbers, "%4u%5u%6u%8u%6u   ", static_cast<unsigned>(i + 1),
                      static_cast<unsigned>(ChannelOfPoint(record.Point_ID)),
                      static_cast<unsigned>(record.Point_ID),
                      static_cast<unsigned>(record.ZAV_Address),
                      static_cast<unsigned>(record.Branch_Number));
        std::string line = numbers;
        // Both forms are seven characters wide for levels from -99.99 to 999.99 dBu.
        if (record.Set_Level == kSetLevelNotSet) {
            line += "Not Set";
        } else {
            const std::string level = SetLevelDecimalText(record.Set_Level);
            // Pads the level to six characters plus a space, matching the width of "Not Set":
            // "-12.50" gets no padding and "0.13" gets two spaces.
            if (level.size() < 6) line.append(6 - level.size(), ' ');
            line += level + ' ';
        }
        line += "   " + table.descriptions[i].text;
        lines.push_back(std::move(line));
    }
}
