// A result set comes in pages, one reply each, and every page appends to the results box. The box
// is redrawn once, when the set is complete or its reading ends otherwise, not once per page:
// each page's reply handler holds the box's redraws, and lets go unless it sent the next page's
// request (whose reply, or time-out, reaches a handler that holds them again).
#pragma once

#include <QWidget>

class ReportRedrawHold {
public:
    explicit ReportRedrawHold(QWidget* box) : box_(box) { box_->setUpdatesEnabled(false); }
    ~ReportRedrawHold() {
        if (!keep_) box_->setUpdatesEnabled(true);
    }
    ReportRedrawHold(const ReportRedrawHold&) = delete;
    ReportRedrawHold& operator=(const ReportRedrawHold&) = delete;

    // The request for the rest of the set went out: the box stays held until its reply.
    void KeepForNextPage() { keep_ = true; }

private:
    QWidget* box_;
    bool keep_ = false;
};
