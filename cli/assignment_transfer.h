// Moving the assignment table between the Device and this program, one block request at a time
// as the assignment window does.
#pragma once

#include "cli/device_session.h"
#include "core/assign/assignment_table.h"

// Reads the Device's whole table; the count ends at the first unused slot. Returns 0 or the
// failed answer's exit code (reported on stderr).
int UploadAssignments(DeviceSession& session, DeviceAddr address, AssignmentTable& table);
// Writes the shown records and the empty record that ends the list. Returns 0 or an exit code.
int DownloadAssignments(DeviceSession& session, DeviceAddr address, AssignmentTable& table);
