#include "schedules/Zavscheduleform.h"

TfrmSchedules* frmSchedules = nullptr;

TfrmSchedules::TfrmSchedules(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Auto Test Schedules");
}

TfrmSchedules::~TfrmSchedules() = default;
