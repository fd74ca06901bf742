// Placeholder until the main window shell is built.
#include "app/Zavtestviewerform.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) { setWindowTitle(kTitle); }
TfrmMain::~TfrmMain() = default;
void TfrmMain::UpdateCaption(const QString&) {}
void TfrmMain::edIpAddrExit() {}
bool TfrmMain::edIpAddrKeyPress(int) { return false; }
void TfrmMain::btnPingClick() {}
int TfrmMain::ApplyDeviceIdentity(const QString&, const QString&) { return 0; }
void TfrmMain::OnPingReply(DeviceFrame*, ReplyContext&) {}
void TfrmMain::FormShow() {}
void TfrmMain::mmFileExitClick() {}
void TfrmMain::mmEditZAVAssignsClick() {}
void TfrmMain::EditTestSchdules1Click() {}
void TfrmMain::mmShowZAVAssignsClick() {}
void TfrmMain::showEvent(QShowEvent* event) { QMainWindow::showEvent(event); }
void TfrmMain::mouseReleaseEvent(QMouseEvent* event) { QMainWindow::mouseReleaseEvent(event); }
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    return QMainWindow::eventFilter(watched, event);
}
void TfrmMain::FormCreate() {}
void TfrmMain::BuildLayout() {}
void TfrmMain::BuildMenu() {}
