// Hands the test's windows what main.cpp hands them: the main window's Device and the
// assignment table to each other, as in the program.
#pragma once

#include <QPointer>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "schedules/Zavscheduleform.h"

inline void WireWindows(TfrmMain& main, TfrmZavAssign* assign, TfrmSchedules* schedules) {
    if (assign != nullptr) {
        main.SetAssignmentWindow(assign, assign);
        main.SetAddressChangedHandler([window = QPointer<TfrmZavAssign>(assign)] {
            if (window != nullptr) window->SetSynced(false);
        });
        assign->SetDevice(&main);
    }
    if (schedules != nullptr) {
        main.SetScheduleWindow(schedules);
        schedules->SetDevice(&main);
    }
}
