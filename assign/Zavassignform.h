// The ZAV assignment window: the Device's assignment table in an editable grid, its checks and
// sorting, transfers to and from the Device, the text listing and the XML file.
#pragma once

#include <QStringList>
#include <QWidget>

struct AssignmentRecord;

class TfrmZavAssign : public QWidget {
    Q_OBJECT

public:
    explicit TfrmZavAssign(QWidget* parent = nullptr);
    ~TfrmZavAssign() override;

    // Whether the table in memory is known to match the Device's.
    void SetSynced(bool synced);
    bool IsSynced() const;
    // The first record of the used slots on this channel and branch; nullptr when none.
    const AssignmentRecord* FindAssignment(int channel, int branch) const;
    // Appends the table's text listing to lines.
    void WriteAssignmentListing(QStringList& lines) const;

private:
    bool synced_ = false;
};

extern TfrmZavAssign* frmZavAssign;
