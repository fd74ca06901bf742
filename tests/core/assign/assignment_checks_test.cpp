// Checking the table before it leaves the window, and sorting with and without Auto Number.
#include "core/assign/assignment_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/assign/assignment_records.h"

namespace {

// Fills a fresh table from the short record list, then checks it.
AssignmentCheck Check(std::initializer_list<Rec> records) {
    AssignmentTable table;
    FillTable(table, records);
    return CheckAssignmentTable(table);
}

// Heading of the problem reports; the duplicate address message has its own wording.
const std::string kProblemsHeading =
    "The following problems were found with the ZAV assigments:\n\n";

}  // namespace

TEST(AssignmentCheck, DuplicateAddressesAreListedOnceEightToALine) {
    using V = AssignmentCheck::Verdict;
    // Records are point, branch and address; 101 and 202 each appear twice and are listed once
    // each, in ascending order.
    const AssignmentCheck pair = Check({{8, 1, 101}, {8, 2, 202}, {18, 1, 202}, {18, 2, 101}});
    EXPECT_EQ(pair.verdict, V::DuplicateAddress);
    EXPECT_EQ(pair.message,
              "The following ZAV Addresses are duplicated,\n101, 202.\n\n"
              "Please correct before continuing!");

    AssignmentTable nine;
    // Eighteen records whose addresses run 1 to 9 twice (i % 9 + 1), giving nine duplicates and a
    // line break after the eighth.
    for (int i = 0; i < 18; ++i)
        nine.records[nine.count++] = MakeRecord(
            {8, static_cast<std::uint8_t>(i + 1), static_cast<std::uint32_t>(i % 9 + 1)});
    EXPECT_EQ(CheckAssignmentTable(nine).message,
              "The following ZAV Addresses are duplicated,\n1, 2, 3, 4, 5, 6, 7, 8,\n9.\n\n"
              "Please correct before continuing!");

    // A table with duplicate addresses is not checked any further.
    EXPECT_EQ(Check({{0, 0, 7}, {0, 0, 7}}).problems, 0u);
}

TEST(AssignmentCheck, EachProblemAndItsVerdict) {
    using V = AssignmentCheck::Verdict;
    struct Case {
        const char* name;
        std::initializer_list<Rec> records;
        unsigned problems;
        V verdict;
    };
    // Address 0 on several records is no duplicate; problems combine as bits, and a fatal problem
    // makes the whole verdict fatal, as the two blank rows show.
    const Case cases[] = {
        {"empty table", {}, 0, V::Clean},
        {"clean table", {{8, 1, 5}, {8, 2, 6}, {18, 1, 7}}, 0, V::Clean},
        {"address 0 on several records", {{8, 1, 5}, {18, 0, 0}, {28, 0, 0}}, 0, V::Clean},
        {"address without branch", {{8, 0, 5}}, kProblemBranchNotAssigned, V::Repairable},
        {"same branch twice", {{8, 1, 5}, {8, 1, 6}}, kProblemDuplicateBranch, V::Repairable},
        {"channel out of order", {{18, 1, 5}, {8, 1, 6}}, kProblemNonContiguous, V::Repairable},
        {"branch 0 twice", {{8, 0, 0}, {8, 0, 0}}, kProblemDuplicateZeroBranch, V::Fatal},
        {"branch without address", {{8, 2, 0}}, kProblemNoAddress, V::Fatal},
        {"no channel", {{0, 0, 0}}, kProblemNoChannel, V::Repairable},
        {"two blank rows from Add",
         {{0, 0, 0}, {0, 0, 0}},
         kProblemNoChannel | kProblemDuplicateZeroBranch,
         V::Fatal},
    };
    // The case name identifies a failing case.
    for (const Case& c : cases) {
        const AssignmentCheck check = Check(c.records);
        EXPECT_EQ(check.problems, c.problems) << c.name;
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
    }
}

TEST(AssignmentCheck, ReportListsProblemsInFixedOrderAndAsksOrStops) {
    struct Case {
        std::initializer_list<Rec> records;
        std::string lines;
        std::string ending;
    };
    // Missing branches offer auto-numbering, out-of-order channels offer only sorting, and fatal
    // problems end in a stop.
    const Case cases[] = {
        {{{8, 0, 5}},
         "Branch Number(s) not assigned.\n",
         "\nDo you want to sort and auto-number the data before continuing?"},
        {{{18, 1, 5}, {8, 1, 6}},
         "Non-contiguous Channel data.\n",
         "\nDo you want to sort the data before continuing?"},
        {{{0, 0, 0}, {0, 0, 0}},
         "Duplicate Zero Branch entries.\nUnassigned Channel Number.\n",
         "\nPlease correct before continuing!"},
        // Every kind at once: 0x01, 0x10 with 0x04, 0x08, 0x20, 0x02.
        {{{18, 0, 5}, {8, 2, 0}, {28, 0, 0}, {28, 0, 0}, {0, 0, 0}, {38, 1, 7}, {38, 1, 9}},
         "Branch Number(s) not assigned.\nDuplicate Branch Numbers.\nNon-contiguous Channel "
         "data.\nNo address assigned for non-zero Branch Number.\nDuplicate Zero Branch "
         "entries.\nUnassigned Channel Number.\n",
         "\nPlease correct before continuing!"},
    };
    // Each message is the heading, the problem lines in fixed order, then the ending.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.records).message, kProblemsHeading + c.lines + c.ending);
}

TEST(AssignmentSort, OrdersByChannelThenBranchThenAddress) {
    AssignmentTable table;
    // The record with point 0 sorts last although its point is the lowest.
    FillTable(table, {{18, 3, 500}, {8, 1, 700}, {8, 2, 600}, {0, 0, 0}}, {"A", "B", "C", "D"});
    // false sorts only, keeping the branches and the all-zero record.
    SortAssignmentTable(table, false);
    EXPECT_EQ(Shown(table),
              (std::vector<Triple>{{8, 1, 700}, {8, 2, 600}, {18, 3, 500}, {0, 0, 0}}));
    // Descriptions move with their records.
    EXPECT_EQ(Descriptions(table), (std::vector<std::string>{"B", "C", "A", "D"}));
}

TEST(AssignmentSort, AutoNumberRenumbersBranchesAndDropsUnusedRecords) {
    AssignmentTable table;
    FillTable(table, {{18, 3, 500}, {8, 1, 700}, {8, 2, 600}, {0, 0, 0}}, {"A", "B", "C", "D"});
    // Auto Number drops the all-zero record and numbers branches from 1 per point in address
    // order: 600 comes before 700 on point 8, and 500 becomes branch 1 on point 18.
    SortAssignmentTable(table, true);
    EXPECT_EQ(Shown(table), (std::vector<Triple>{{8, 1, 600}, {8, 2, 700}, {18, 1, 500}}));
    EXPECT_EQ(Descriptions(table), (std::vector<std::string>{"C", "B", "A"}));

    // Records without an address come first on their channel, with branch 0.
    FillTable(table, {{8, 5, 300}, {8, 9, 0}, {8, 1, 100}, {18, 4, 0}});
    // On point 8 the address-0 record takes branch 0 and comes first, then 100 and 300 become
    // branches 1 and 2.
    SortAssignmentTable(table, true);
    EXPECT_EQ(Shown(table), (std::vector<Triple>{{8, 0, 0}, {8, 1, 100}, {8, 2, 300}, {18, 0, 0}}));
}
