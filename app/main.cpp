#include <QApplication>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "schedules/Zavscheduleform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("ZAV Test Viewer");

    // Created in this order and kept for the whole run; the first is the main window.
    frmMain = new TfrmMain;
    frmZavAssign = new TfrmZavAssign;
    frmSchedules = new TfrmSchedules;

    frmMain->show();
    const int result = QApplication::exec();
    delete frmSchedules;
    delete frmZavAssign;
    delete frmMain;
    return result;
}
