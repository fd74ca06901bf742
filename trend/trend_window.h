// Tools > "Trend…": each result item's reading over time as a line, its set level as a dashed
// line of the same colour and its faults as red dots, from the trend store the main window
// keeps. Items are picked in a list with check boxes (narrowed by channel); only checked items
// are drawn, at first the faulty ones (or the first few), so that hundreds of items stay usable.
// Zoom and pan in the chart; save what is drawn as PNG or CSV. Escape closes the window.
#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "core/trend/trend_store.h"

class QChart;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScatterSeries;
class QTimer;
class QValueAxis;
class TrendChartView;

class TrendWindow final : public QWidget {
    Q_OBJECT

public:
    // Checked at first when no item has a fault.
    static constexpr std::size_t kFirstItemsShown = 5;

    explicit TrendWindow(const TrendSource& source, QWidget* parent = nullptr);
    ~TrendWindow() override;

    // Reads the source again when it has changed: new items join the list, the lines of the
    // drawn items are replaced in bulk. Runs once a second while the window is shown.
    void Refresh();
    // The items drawn now (checked and passing the channel filter), by channel then branch.
    std::vector<TrendKey> DrawnItems() const;
    QChart* Chart() const { return chart_; }
    TrendChartView* ChartView() const { return view_; }

    void SavePngClick();
    void SaveCsvClick();
    void ResetZoomClick();

    QComboBox* cbxChannel =
        nullptr;  // "All Channels", then the channels as the main window names them
    QListWidget* lstItems = nullptr;
    QPushButton* btnResetZoom = nullptr;
    QPushButton* btnSavePng = nullptr;
    QPushButton* btnSaveCsv = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ItemSeries {
        QLineSeries* reading = nullptr;
        QLineSeries* setLevel = nullptr;
        QScatterSeries* faults = nullptr;
    };

    void UpdateList(const std::vector<TrendItem>& items);
    void ApplyChannelFilter();
    // Adds and removes series to match the drawn items; `reload` replaces the points of all.
    void UpdateSeries(bool reload);
    ItemSeries& SeriesFor(const TrendKey& key);
    void LoadPoints(const TrendKey& key, ItemSeries& series);
    void FitAxes();
    bool WriteFile(const QString& path, const QByteArray& bytes);

    const TrendSource& source_;
    std::uint64_t shownRevision_ = 0;
    bool listed_ = false;
    std::map<TrendKey, QListWidgetItem*> rows_;
    std::map<TrendKey, ItemSeries> series_;
    QChart* chart_ = nullptr;
    TrendChartView* view_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* levelAxis_ = nullptr;
    QTimer* poll_ = nullptr;
};
