#include <QApplication>
#include <QPointer>
#include <exception>
#include <iostream>

#include "app/Zavtestviewerform.h"
#include "app/console_command_line.h"
#include "app/user_messages.h"
#include "app/window_geometry.h"
#include "assign/Zavassignform.h"
#include "protocol/device_protocol.h"
#include "schedules/Zavscheduleform.h"

namespace {

// An exception escaping an event handler is shown in the standard exception box and the program
// goes on; left to Qt, it would end the process.
class ConsoleApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowExceptionMessage(std::current_exception());
            return false;
        }
    }
};

// Hands each window what it needs of the others.
void WireWindows(TfrmMain& main, TfrmZavAssign& assign, TfrmSchedules& schedules) {
    main.SetAssignmentWindow(&assign, &assign);
    main.SetScheduleWindow(&schedules);
    main.SetAddressChangedHandler([window = QPointer<TfrmZavAssign>(&assign)] {
        if (window != nullptr) window->SetSynced(false);
    });
    assign.SetDevice(&main);
    schedules.SetDevice(&main);
}

// Each window comes back where it was left; the secondary ones open centred on the main window
// the first time.
struct KeptGeometry {
    WindowGeometryKeeper* main;
    WindowGeometryKeeper* assign;
    WindowGeometryKeeper* schedules;

    void SaveOpenWindows() const {
        for (const WindowGeometryKeeper* keeper : {main, assign, schedules}) keeper->SaveIfShown();
    }
};

KeptGeometry KeepGeometry(TfrmMain& main, TfrmZavAssign& assign, TfrmSchedules& schedules) {
    return {new WindowGeometryKeeper(&main, QStringLiteral("main")),
            new WindowGeometryKeeper(&assign, QStringLiteral("assignments"), &main),
            new WindowGeometryKeeper(&schedules, QStringLiteral("schedules"), &main)};
}

}  // namespace

int main(int argc, char* argv[]) {
    switch (ConsoleInfoRequested(argc, argv)) {
        case ConsoleInfo::Help: std::cout << ConsoleUsage(); return 0;
        case ConsoleInfo::Version: std::cout << ConsoleVersionLine() << '\n'; return 0;
        case ConsoleInfo::None: break;
    }
    ConsoleApplication app(argc, argv);
    // The name message boxes carry. Not set as the display name: Qt would append that to every
    // window title, and the main window's caption is exactly its own.
    QApplication::setApplicationName(QStringLiteral("ZAV Test Viewer"));
    // Where QSettings keeps the windows' geometry: ~/.config/zav-test-viewer/ZAV Test Viewer.conf.
    QApplication::setOrganizationName(QStringLiteral("zav-test-viewer"));

    int result = 0;
    TfrmMain* mainWindow = nullptr;
    TfrmZavAssign* assignWindow = nullptr;
    TfrmSchedules* scheduleWindow = nullptr;
    try {
        // Created in this order and kept for the whole run; the first is the main window.
        mainWindow = new TfrmMain;
        assignWindow = new TfrmZavAssign;
        scheduleWindow = new TfrmSchedules;
        WireWindows(*mainWindow, *assignWindow, *scheduleWindow);
        const KeptGeometry geometry = KeepGeometry(*mainWindow, *assignWindow, *scheduleWindow);

        mainWindow->show();
        result = QApplication::exec();
        geometry.SaveOpenWindows();
    } catch (...) {
        // Escaped window creation or the event loop itself: shown, then the program ends.
        ShowExceptionMessage(std::current_exception());
        result = 1;
    }
    // Exit abandons pending requests; closing the link here only stops the transport's thread
    // before the process tears down, so no completion runs into windows being destroyed.
    CloseDeviceLink();
    delete scheduleWindow;
    delete assignWindow;
    delete mainWindow;
    return result;
}
