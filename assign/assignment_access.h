// The Device's assignment table as the main window uses it: whether it is in sync, the look-up of
// a channel and branch, its text listing, and its unsaved edits at exit. The assignment window
// implements this.
#pragma once

#include <QStringList>

#include "core/assign/assignment_table.h"

class AssignmentAccess {
public:
    virtual ~AssignmentAccess() = default;

    // Whether the table in memory is known to match the Device's.
    virtual bool IsSynced() const = 0;
    virtual void SetSynced(bool synced) = 0;
    // The first record of the used slots on this channel and branch; nullptr when none.
    virtual const AssignmentRecord* FindAssignment(int channel, int branch) const = 0;
    // Appends the table's text listing to lines.
    virtual void WriteAssignmentListing(QStringList& lines) const = 0;
    // Before the console ends: when the table holds edits that were neither downloaded nor
    // saved, asks Save / Discard / Cancel. False when the engineer cancels (or the save fails):
    // the console then stays open.
    virtual bool ResolveUnsavedEdits() = 0;

protected:
    AssignmentAccess() = default;
    AssignmentAccess(const AssignmentAccess&) = default;
    AssignmentAccess& operator=(const AssignmentAccess&) = default;
};
