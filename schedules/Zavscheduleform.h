// The schedule editor window: the Device's test schedules, reloaded each time it is shown.
#pragma once

#include <QWidget>

class TfrmSchedules : public QWidget {
    Q_OBJECT

public:
    explicit TfrmSchedules(QWidget* parent = nullptr);
    ~TfrmSchedules() override;
};

extern TfrmSchedules* frmSchedules;
