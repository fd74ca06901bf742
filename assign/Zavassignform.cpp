#include "assign/Zavassignform.h"

TfrmZavAssign* frmZavAssign = nullptr;

TfrmZavAssign::TfrmZavAssign(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("ZAV Assignments");
}

TfrmZavAssign::~TfrmZavAssign() = default;

void TfrmZavAssign::SetSynced(bool synced) { synced_ = synced; }
bool TfrmZavAssign::IsSynced() const { return synced_; }
const AssignmentRecord* TfrmZavAssign::FindAssignment(int, int) const { return nullptr; }
void TfrmZavAssign::WriteAssignmentListing(QStringList&) const {}
