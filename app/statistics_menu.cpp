// "Track Statistics" and "Reset Statistics".
#include "app/Zavtestviewerform.h"

// The item has inverted its own tick; the table is kept as it is while tracking is off.
void TfrmMain::mmTrackStatisticsClick() {}

void TfrmMain::mmResetStatisticsClick() { ResetStatistics(); }

void TfrmMain::ResetStatistics() { session_.Stats().Reset(); }
