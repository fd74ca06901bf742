/*
 * Validates the shown assignment records in two phases, and sorts them as the repair.
 * CheckAssignmentTable first groups equal non-zero addresses and marks only the first slot of each
 * group, so DuplicateAddressMessage lists each repeated address once. Only a table without
 * duplicate addresses reaches ConsistencyProblems, whose AssignmentProblem bits ProblemsMessage
 * turns into text; the fatal bits decide between the Fatal and Repairable verdicts.
 * SortAssignmentTable does a stable sort, optionally renumbers branches, and then calls
 * ReattachDescriptions so that descriptions follow their records.
 */
#include "core/assign/assignment_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Group marks: a slot already in a group is not the first of another.
constexpr std::uint8_t kUnmarked = 0;
// For slots 2, 5 and 9 holding the same value, slot 2 gets kFirstOfGroup and slots 5 and 9 get
// kLaterInGroup, so neither of them starts a group of its own.
constexpr std::uint8_t kFirstOfGroup = 1;
constexpr std::uint8_t kLaterInGroup = 0xFF;
using Marks = std::array<std::uint8_t, kAssignmentSlots>;

// The first address follows ",\n" and every eighth after it starts a new line again: the 9th and
// the 17th are each preceded by ",\n".
constexpr int kAddressesPerLine = 8;

std::string DuplicateAddressMessage(const AssignmentTable& table, const Marks& marks) {
    std::string message = "The following ZAV Addresses are duplicated";
    int listed = 0;
    for (int j = 0; j < table.count; ++j) {
        // Only group starts are listed, in slot order, so an address held three times appears
        // once.
        if (marks[j] != kFirstOfGroup) continue;
        message += (listed % kAddressesPerLine == 0) ? ",\n" : ", ";
        message += std::to_string(table.records[j].ZAV_Address);
        ++listed;
    }
    message += ".\n\nPlease correct before continuing!";
    return message;
}

// Problems are OR-ed together, so each bit is set once however many records show the problem.
unsigned ConsistencyProblems(const AssignmentTable& table) {
    Marks marks{};
    unsigned problems = 0;
    const auto& records = table.records;
    for (int j = 0; j < table.count; ++j) {
        const AssignmentRecord& record = records[j];
        // A record with point id 0 raises only NoChannel; its address and branch are not checked,
        // but it still takes part in the duplicate grouping below.
        if (record.Point_ID == 0) {
            problems |= kProblemNoChannel;
        } else {
            if (record.ZAV_Address != 0 && record.Branch_Number == 0)
                problems |= kProblemBranchNotAssigned;
            if (record.ZAV_Address == 0 && record.Branch_Number != 0) problems |= kProblemNoAddress;
            // Point ids 18 then 8 raise NonContiguous; a previous record with point id 0 never
            // does, since nothing is below 0.
            if (j > 0 && record.Point_ID < records[j - 1].Point_ID)
                problems |= kProblemNonContiguous;
        }
        // Groups records by the pair of point id and branch. A repeated branch 0 is fatal and any
        // other repeat is repairable; two records with point id 0 and branch 0 also count as a
        // duplicate zero branch.
        if (marks[j] != kUnmarked) continue;
        for (int k = j + 1; k < table.count; ++k) {
            if (records[k].Point_ID != record.Point_ID ||
                records[k].Branch_Number != record.Branch_Number)
                continue;
            problems |=
                record.Branch_Number != 0 ? kProblemDuplicateBranch : kProblemDuplicateZeroBranch;
            marks[j] = kFirstOfGroup;
            marks[k] = kLaterInGroup;
        }
    }
    return problems;
}

std::string ProblemsMessage(unsigned problems) {
    // Listed in this order, which is not the order of the bits.
    struct Line {
        unsigned problem;
        const char* text;
    };
    // The message lists the lines in this array's order, whatever the bit values.
    static constexpr Line kLines[] = {
        {kProblemBranchNotAssigned, "Branch Number(s) not assigned.\n"},
        {kProblemDuplicateBranch, "Duplicate Branch Numbers.\n"},
        {kProblemNonContiguous, "Non-contiguous Channel data.\n"},
        {kProblemNoAddress, "No address assigned for non-zero Branch Number.\n"},
        {kProblemDuplicateZeroBranch, "Duplicate Zero Branch entries.\n"},
        {kProblemNoChannel, "Unassigned Channel Number.\n"},
    };
    std::string message = "The following problems were found with the ZAV assigments:\n\n";
    for (const Line& line : kLines)
        if (problems & line.problem) message += line.text;
    // A fatal bit overrides the repairable ones. Otherwise, NonContiguous alone asks "Do you want
    // to sort the data", and any auto-number bit adds "and auto-number".
    if (problems & kFatalProblems) {
        message += "\nPlease correct before continuing!";
    } else {
        message += "\nDo you want to sort";
        if (problems & kAutoNumberProblems) message += " and auto-number";
        message += " the data before continuing?";
    }
    return message;
}

}  // namespace

AssignmentCheck CheckAssignmentTable(const AssignmentTable& table) {
    AssignmentCheck check;

    Marks marks{};
    bool duplicates = false;
    for (int j = 0; j < table.count; ++j) {
        const std::uint32_t address = table.records[j].ZAV_Address;
        // Address 0 means no unit, so any number of empty addresses is never a duplicate.
        if (marks[j] != kUnmarked || address == 0) continue;
        for (int k = j + 1; k < table.count; ++k) {
            if (table.records[k].ZAV_Address != address) continue;
            marks[j] = kFirstOfGroup;
            marks[k] = kLaterInGroup;
            duplicates = true;
        }
    }
    // Returns before the consistency phase, so problems stays 0 while duplicate addresses remain.
    if (duplicates) {
        check.verdict = AssignmentCheck::Verdict::DuplicateAddress;
        check.message = DuplicateAddressMessage(table, marks);
        return check;
    }

    check.problems = ConsistencyProblems(table);
    if (check.problems == 0) return check;
    check.verdict = (check.problems & kFatalProblems) ? AssignmentCheck::Verdict::Fatal
                                                      : AssignmentCheck::Verdict::Repairable;
    check.message = ProblemsMessage(check.problems);
    return check;
}

void SortAssignmentTable(AssignmentTable& table, bool autoNumber) {
    auto& records = table.records;
    // Used records come before unused ones, then ascending point id, then branch (skipped when
    // auto-numbering, because branches are rewritten), then address; the stable sort keeps ties in
    // their slot order.
    const auto before = [autoNumber](const AssignmentRecord& a, const AssignmentRecord& b) {
        if (IsUsed(a) != IsUsed(b)) return IsUsed(a);
        if (a.Point_ID != b.Point_ID) return a.Point_ID < b.Point_ID;
        if (!autoNumber && a.Branch_Number != b.Branch_Number)
            return a.Branch_Number < b.Branch_Number;
        return a.ZAV_Address < b.ZAV_Address;
    };
    std::stable_sort(records.begin(), records.begin() + table.count, before);

    if (autoNumber) {
        int branch = 0;
        std::uint16_t previousPoint = 0;
        for (int i = 0; i < table.count; ++i) {
            AssignmentRecord& record = records[i];
            if (!IsUsed(record)) {
                // Unused records are sorted last, so the first one found marks where the shown
                // table ends.
                table.count = i;  // the unused records, sorted last, leave the table
                break;
            }
            // Branches restart at each new point id. Addresses 0, 5 and 9 on point 8 sort in that
            // order and get branches 0, 1 and 2, because a record without an address does not
            // advance the counter.
            if (record.Point_ID != previousPoint) {
                branch = 0;
                previousPoint = record.Point_ID;
            }
            record.Branch_Number =
                record.ZAV_Address != 0 ? static_cast<std::uint32_t>(++branch) & 0xFF : 0;
        }
    }
    // Runs after the records have moved, so that each description is matched to its record's new
    // slot.
    table.ReattachDescriptions();
}
