// Placeholder handlers of the tests-and-results side of the main window; replaced as that side
// is built.
#include "app/Zavtestviewerform.h"

void TfrmMain::ConnectResultsHandlers() {}
// SetMode records which of Test (0) and Set (1) took focus last; BuildStartTest in the manual
// tests takes it as its mode.
void TfrmMain::btnTestEnter() { SetMode = 0; }
void TfrmMain::btnSetEnter() { SetMode = 1; }
void TfrmMain::cbxChanSelect() {}
void TfrmMain::btnTestClick() {}
void TfrmMain::OnQueueTestReply(DeviceFrame*, ReplyContext&) {}
// The start index sits in bytes 2 and 3 of the filter, after its first word; channel and branch
// follow.
std::uint16_t TfrmMain::ResultStartIndex() const { return ReadU16(ResultFilter + 2); }
// Written into the filter itself, so the next read-results request sent with that filter asks from
// this record on.
void TfrmMain::SetResultStartIndex(std::uint16_t index) { WriteU16(ResultFilter + 2, index); }
void TfrmMain::btnTestResultsClick() {}
// Returns 0, which callers take as a request that did not go out, so nothing waits for a reply.
std::uint16_t TfrmMain::RequestResults() { return 0; }
void TfrmMain::OnTestResultsReply(DeviceFrame*, ReplyContext&) {}
void TfrmMain::btnFlushResultsClick() {}
void TfrmMain::cbxAutoUpdateClick() {}
void TfrmMain::edUpdatePeriodExit() {}
// False leaves every key, Enter included, to the edit's own handling.
bool TfrmMain::edUpdatePeriodKeyPress(int) { return false; }
void TfrmMain::tmrUpdateTimer() {}
void TfrmMain::ShowCountdown(int) {}
void TfrmMain::ShowDebugCounters() {}
void TfrmMain::CountMissed(bool) {}
void TfrmMain::FormMouseUp(Qt::MouseButton, Qt::KeyboardModifiers) {}
void TfrmMain::btnStartQATClick(QObject*) {}
void TfrmMain::StopQATest() {}
void TfrmMain::edNumTestsExit() {}
bool TfrmMain::edNumTestsKeyPress(int) { return false; }
void TfrmMain::OnQAResetReply(DeviceFrame*, ReplyContext&) {}
void TfrmMain::OnStartTestReply(DeviceFrame*, ReplyContext&) {}
void TfrmMain::OnQAResultsReply(DeviceFrame*, ReplyContext&) {}
void TfrmMain::mmFileOpenLogClick() {}
void TfrmMain::mmFileStopLogClick() {}
void TfrmMain::mmFileLogAllClick() {}
void TfrmMain::mmFileFaultsOnlyClick() {}
void TfrmMain::AppendResultsToLog() {}
void TfrmMain::mmTrackStatisticsClick() {}
void TfrmMain::mmResetStatisticsClick() {}
// Only the statistics are cleared; the results memo is left as it is.
void TfrmMain::ResetStatistics() { Stats.Reset(); }
void TfrmMain::btnSetTimeClick() {}
void TfrmMain::mmMakeChangesPermanentClick() {}
void TfrmMain::OnMakePermanentReply(DeviceFrame*, ReplyContext&) {}
