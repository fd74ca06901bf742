// Consistency checks of the assignment table before it leaves the window, and the sort that
// repairs what can be repaired.
#pragma once

#include <string>

#include "core/assign/assignment_table.h"

// Problems of the consistency phase, one bit each.
enum AssignmentProblem : unsigned {
    kProblemBranchNotAssigned = 0x01,    // address without branch
    kProblemDuplicateBranch = 0x02,      // same point id and non-zero branch twice
    kProblemNonContiguous = 0x04,        // point id lower than the slot before
    kProblemDuplicateZeroBranch = 0x08,  // same point id and branch 0 twice
    kProblemNoAddress = 0x10,            // branch without address
    kProblemNoChannel = 0x20,            // point id 0
};
// Problems the user has to mend by hand.
inline constexpr unsigned kFatalProblems = kProblemDuplicateZeroBranch | kProblemNoAddress;
// Problems whose repair renumbers the branches.
inline constexpr unsigned kAutoNumberProblems =
    kProblemBranchNotAssigned | kProblemDuplicateBranch | kProblemNoChannel;

struct AssignmentCheck {
    enum class Verdict {
        Clean,             // nothing found
        DuplicateAddress,  // message lists the addresses; stop
        Fatal,             // message ends with the request to correct; stop
        Repairable,        // message asks whether to sort (and auto-number)
    };
    Verdict verdict = Verdict::Clean;
    unsigned problems = 0;  // AssignmentProblem bits of the consistency phase
    std::string message;
};

// Checks the shown records (slots 0 ... count-1): duplicate addresses first; only a table without
// them is checked for the consistency problems.
AssignmentCheck CheckAssignmentTable(const AssignmentTable& table);

// Sorts the shown records by channel (unused ones last), then branch (unless auto-numbering),
// then address. With autoNumber the unused records leave the table and each channel's branches
// are renumbered 1, 2, 3 ... in address order (0 for records without an address). Descriptions
// follow their records.
void SortAssignmentTable(AssignmentTable& table, bool autoNumber);
