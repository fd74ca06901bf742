// The assignment table as fixed-width text, for the results memo and the result log.
#pragma once

#include <string>
#include <vector>

#include "core/assign/assignment_table.h"

// Appends four heading lines and one line per shown record; neither clears lines nor changes
// the table.
void AppendAssignmentListing(const AssignmentTable& table, std::vector<std::string>& lines);
