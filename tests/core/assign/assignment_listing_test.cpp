// The assignment listing: headings and one fixed-width line per shown record.
#include "core/assign/assignment_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/assign/assignment_records.h"

namespace {

using Lines = std::vector<std::string>;

// Four heading lines, present even for an empty table.
const Lines kHeading = {"ZAV Assignments", "", "      Chan Point   ZAV   Branch Set Lvl   Branch",
                        "Item   ID    ID  Address  Num    (dBu)    Description"};

}  // namespace

TEST(AssignmentListing, HeadingThenOneLinePerShownRecord) {
    struct Case {
        const char* name;
        std::initializer_list<Rec> records;
        std::initializer_list<const char*> descriptions;
        Lines lines;
    };
    // Set levels are in 1/128 dBu: -1600 shows as -12.50 and 12800 as 100.00; a record without a
    // description ends after its spacing.
    const Case cases[] = {
        {"empty table", {}, {}, {}},
        {"record with level and description",
         {{8, 2, 123456, -1600}},
         {"Hall"},
         {"   1    1     8  123456     2   -12.50    Hall"}},
        {"not set level, no description, unused record",
         {{318, 255, 999999, kSetLevelNotSet}, {0, 0, 0, 12800}},
         {},
         {"   1   32   318  999999   255   Not Set   ",
          "   2    0     0       0     0   100.00    "}},
    };
    for (const Case& c : cases) {
        AssignmentTable table;
        FillTable(table, c.records, c.descriptions);
        // The line already in the vector shows that the listing is appended after existing lines,
        // not written over them.
        Lines lines{"kept"};
        AppendAssignmentListing(table, lines);
        Lines expected{"kept"};
        expected.insert(expected.end(), kHeading.begin(), kHeading.end());
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected) << c.name;
    }
}
