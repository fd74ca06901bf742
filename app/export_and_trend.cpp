// File > "Export Results…" (the last complete result set as CSV) and Tools > "Trend…" (every
// item's reading over time). The collector sees each complete set from the reply handlers; the
// trend store it feeds lives here, with the window, so that it fills while the trend window is
// closed.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <chrono>
#include <optional>
#include <system_error>

#include "app/Zavtestviewerform.h"
#include "app/window_geometry.h"
#include "app/user_messages.h"
#include "assign/assignment_access.h"
#include "core/assign/atomic_file.h"
#include "core/results/results_export.h"
#include "trend/trend_window.h"

namespace {

// The ZAV address assigned to a channel and branch in the assignment table, if any.
ZavAddressLookup AssignedAddress(const TfrmMain& window) {
    return [&window](int channel, int branch) -> std::optional<std::uint32_t> {
        const AssignmentAccess* assignments = window.Assignments();
        if (assignments == nullptr) return std::nullopt;
        const AssignmentRecord* record = assignments->FindAssignment(channel, branch);
        if (record == nullptr) return std::nullopt;
        return record->ZAV_Address;
    };
}

double SecondsSinceEpoch(std::chrono::system_clock::time_point when) {
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

}  // namespace

void TfrmMain::BuildExportAndTrend(QMenu* tools) {
    // "&Exit" already answers E.
    mmFileExportResults = new QAction(QStringLiteral("E&xport Results…"), mnuFile);
    mmFileExportResults->setObjectName(QStringLiteral("mmFileExportResults"));
    mmFileExportResults->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // A group of its own between the log mode items and "&Exit".
    mnuFile->insertAction(mmFileExit, mmFileExportResults);
    mnuFile->insertSeparator(mmFileExit);
    connect(mmFileExportResults, &QAction::triggered, this, &TfrmMain::mmFileExportResultsClick);

    mmToolsTrend = tools->addAction(QStringLiteral("T&rend…"));
    mmToolsTrend->setObjectName(QStringLiteral("mmToolsTrend"));
    connect(mmToolsTrend, &QAction::triggered, this, &TfrmMain::mmToolsTrendClick);

    resultSets_.AddObserver([this](const CollectedResultSet& set) {
        trend_.AddSet(SecondsSinceEpoch(set.readAt), set.pages, AssignedAddress(*this));
    });
}

void TfrmMain::mmFileExportResultsClick() {
    const std::optional<CollectedResultSet>& set = resultSets_.LastSet();
    if (!set) {
        ShowMessage(this, MessageKind::Information,
                    QStringLiteral("No results have been read yet, so there is nothing to export."),
                    kButtonOk);
        return;
    }
    const QString path = AskSaveFileOfKind(this, QStringLiteral("Export Results To"),
                                           QStringLiteral("csv"), QStringLiteral("CSV Files"));
    if (path.isEmpty()) return;

    // A QA cycle exports its per-module summary; a report its records, with the statistics
    // the report shows beside them.
    std::vector<std::string> lines;
    if (set->source == ResultSetSource::Qa) {
        lines = QaSummaryCsvLines(set->pages, AssignedAddress(*this));
    } else {
        ResultStatistics& stats = session_.Stats();
        lines = ResultSetCsvLines(set->pages, mmTrackStatistics->isChecked(),
                                  [&stats](const ResultsHeader&, const ResultRecord& record,
                                           int index) -> const StatEntry* {
                                      return record.reading == kNoLevel
                                                 ? nullptr
                                                 : stats.UpdateStatistics(index, 0.0, false);
                                  });
    }
    std::error_code error;
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(), CsvText(lines), error))
        ShowMessage(
            this, MessageKind::Error,
            QStringLiteral("Could not export the results to %1:\n%2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())),
            kButtonOk);
}

void TfrmMain::mmToolsTrendClick() {
    if (trendWindow_ == nullptr) {
        trendWindow_ = new TrendWindow(trend_, this);
        // Centred on this window the first time, then where it was left.
        new WindowGeometryKeeper(trendWindow_, QStringLiteral("trend"), this);
    }
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}
