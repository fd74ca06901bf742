#include <QApplication>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "protocol/device_protocol.h"
#include "schedules/Zavscheduleform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The name message boxes carry. Not set as the display name: Qt would append that to every
    // window title, and the main window's caption is exactly its own.
    QApplication::setApplicationName(QStringLiteral("ZAV Test Viewer"));

    // Created in this order and kept for the whole run; the first is the main window.
    frmMain = new TfrmMain;
    frmZavAssign = new TfrmZavAssign;
    frmSchedules = new TfrmSchedules;

    frmMain->show();
    const int result = QApplication::exec();
    // Exit abandons pending requests; closing the link here only stops the transport's thread
    // before the process tears down, so no completion runs into windows being destroyed.
    CloseDeviceLink();
    delete frmSchedules;
    delete frmZavAssign;
    delete frmMain;
    return result;
}
