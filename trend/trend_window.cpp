/*
 * Shows trend data from a TrendSource as chart series, next to a list of items with check boxes. A
 * one-second timer, which runs only while the window is shown, calls Refresh. Refresh compares the
 * source's revision with the one shown, adds new rows through UpdateList and rebuilds the series
 * through UpdateSeries. UpdateSeries makes the chart's series match DrawnItems, giving each drawn
 * item three series, and then calls FitAxes. FitAxes moves the axes only when the user has not
 * zoomed. rows_ and series_ are both ordered maps keyed by TrendKey, so the rows and the drawn
 * keys stay in key order.
 */
#include "trend/trend_window.h"

#include <QBuffer>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "app/user_messages.h"
#include "core/assign/atomic_file.h"
#include "trend/trend_chart_view.h"

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kPollMs = 1000;
constexpr int kChannels = 16;

// Puts the channel above the low eight bits and the branch in them; for example, channel 3, branch
// 5 gives 773.
int KeyValue(const TrendKey& key) { return key.channel << 8 | key.branch; }

// The channel as the main window's filter names it: "1A (1)", "1B (2)", ... "8B (16)".
QString ChannelName(int channel) {
    // Example: channel 3 gives "2A (3)" and channel 4 gives "2B (4)".
    return QStringLiteral("%1%2 (%3)")
        .arg((channel - 1) / 2 + 1)
        .arg(channel % 2 == 1 ? QLatin1Char('A') : QLatin1Char('B'))
        .arg(channel);
}

// A colour of its own per item, the same in every session: hues a golden angle apart, so that
// neighbouring items never look alike.
QColor ItemColour(const TrendKey& key) {
    // Example: channel 1, branch 0 gives index 40, and 40 × 137.508 = 5500.32, which leaves hue
    // 100. Even indices get value 170 and odd ones 210, so adjacent items also differ in
    // brightness.
    const int index = key.channel * 40 + key.branch;
    const int hue = static_cast<int>(std::fmod(index * 137.508, 360.0));
    return QColor::fromHsv(hue, 230, index % 2 == 0 ? 170 : 210);
}

// A level range on whole steps of 1, 2 or 5 times a power of ten, about five steps high, with
// room above and below the data.
std::pair<double, double> NiceRange(double low, double high) {
    // A span below 1 is widened to 1, so log10 stays finite for a flat line. Example: -12.3 to
    // -3.1 gives rough 1.84, power 1 and step 2, and then -16 to 0 once a step is added on each
    // side.
    const double span = std::max(1.0, high - low);
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * power) {
            step = factor * power;
            break;
        }
    return {std::floor(low / step) * step - step, std::ceil(high / step) * step + step};
}

// The set level rarely changes: only the points where it does (and both ends) are drawn, which
// gives the same line at a fraction of the cost.
QList<QPointF> StepsOnly(const QList<QPointF>& points) {
    // NaN never equals itself, so two NaNs are counted as equal here; otherwise every point of a
    // gap would be kept.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    QList<QPointF> kept;
    for (qsizetype i = 0; i < points.size(); ++i) {
        // A point is kept at either end, or when it differs from a neighbour, so each run of equal
        // levels keeps its first and last point. For example, levels 3, 3, 3, 4 keep indices 0, 2
        // and 3. Short-circuiting on end keeps the neighbour reads inside the list.
        const bool end = i == 0 || i == points.size() - 1;
        if (end || !same(points[i].y(), points[i - 1].y()) ||
            !same(points[i].y(), points[i + 1].y()))
            kept.append(points[i]);
    }
    return kept;
}

}  // namespace

TrendWindow::TrendWindow(const TrendSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source) {
    setWindowTitle(QStringLiteral("Trend"));
    setObjectName(QStringLiteral("frmTrend"));
    resize(900, 560);

    cbxChannel = new QComboBox(this);
    // Data 0 means no filter; every other entry carries the channel number compared with
    // TrendKey.channel.
    cbxChannel->addItem(QStringLiteral("All Channels"), 0);
    for (int channel = 1; channel <= kChannels; ++channel)
        cbxChannel->addItem(ChannelName(channel), channel);
    lstItems = new QListWidget(this);
    lstItems->setUniformItemSizes(true);  // hundreds of rows
    btnResetZoom = new QPushButton(QStringLiteral("Reset &Zoom"), this);
    btnSavePng = new QPushButton(QStringLiteral("Save &PNG…"), this);
    btnSaveCsv = new QPushButton(QStringLiteral("Save &CSV…"), this);

    chart_ = new QChart;
    chart_->legend()->hide();  // the list beside the chart names the colours
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTitleText(QStringLiteral("Time"));
    levelAxis_ = new QValueAxis;
    levelAxis_->setTitleText(QStringLiteral("Reading (dBu)"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(levelAxis_, Qt::AlignLeft);
    view_ = new TrendChartView(chart_, this);
    // Hundreds of series change their shapes at once; a scene index would be rebuilt each time.
    view_->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);

    auto* side = new QVBoxLayout;
    auto* channelRow = new QHBoxLayout;
    auto* channelLabel = new QLabel(QStringLiteral("C&hannel"), this);
    channelLabel->setBuddy(cbxChannel);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(cbxChannel, 1);
    side->addLayout(channelRow);
    side->addWidget(lstItems, 1);
    side->addWidget(btnResetZoom);
    side->addWidget(btnSavePng);
    side->addWidget(btnSaveCsv);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(side);
    outer->addWidget(view_, 1);
    lstItems->setMinimumWidth(lstItems->fontMetrics().horizontalAdvance(
                                  QStringLiteral("Chan 16 Branch 40 ZAV 16777215")) +
                              40);

    connect(cbxChannel, &QComboBox::currentIndexChanged, this, &TrendWindow::ApplyChannelFilter);
    // Checking a row loads only series that did not exist yet; existing series keep their points.
    connect(lstItems, &QListWidget::itemChanged, this, [this] { UpdateSeries(false); });
    connect(btnResetZoom, &QPushButton::clicked, this, &TrendWindow::ResetZoomClick);
    connect(btnSavePng, &QPushButton::clicked, this, &TrendWindow::SavePngClick);
    connect(btnSaveCsv, &QPushButton::clicked, this, &TrendWindow::SaveCsvClick);

    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TrendWindow::Refresh);
    // The list fills before the window is first shown. The Refresh in showEvent then returns at
    // once if the revision is unchanged.
    Refresh();
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::showEvent(QShowEvent* event) {
    Refresh();
    // The timer runs only while the window is visible, because hideEvent stops it.
    poll_->start();
    QWidget::showEvent(event);
}

void TrendWindow::hideEvent(QHideEvent* event) {
    poll_->stop();
    QWidget::hideEvent(event);
}

void TrendWindow::keyPressEvent(QKeyEvent* event) {
    // As in a dialog: Escape that no control inside took closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrendWindow::Refresh() {
    // listed_ stays false until a non-empty item list has been seen. Until then each call reads
    // the source again, even at the same revision, so the default selection is applied to the
    // first real items.
    if (listed_ && source_.Revision() == shownRevision_) return;
    shownRevision_ = source_.Revision();
    UpdateList(source_.Items());
    UpdateSeries(true);
}

void TrendWindow::UpdateList(const std::vector<TrendItem>& items) {
    // The first listing checks the default selection; items that turn up later are checked
    // when they have faulted.
    const std::vector<TrendKey> defaults = DefaultTrendSelection(items, kFirstItemsShown);
    const int channel = cbxChannel->currentData().toInt();
    // Blocks itemChanged while rows are created and checked. Without it, each setCheckState would
    // trigger its own UpdateSeries.
    const QSignalBlocker quiet(lstItems);
    for (const TrendItem& item : items) {
        // operator[] inserts a null entry for a new key, and that entry is counted in the distance
        // below. Example: with keys 1 and 3 listed, a new key 2 is at distance 1 and is inserted
        // as row 1.
        QListWidgetItem*& row = rows_[item.key];
        const QString label = QString::fromStdString(TrendItemLabel(item));
        if (row == nullptr) {
            row = new QListWidgetItem(label);
            row->setData(kKeyRole, KeyValue(item.key));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setForeground(ItemColour(item.key));
            const bool checked =
                listed_ ? item.faulted
                        : std::find(defaults.begin(), defaults.end(), item.key) != defaults.end();
            row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            // Rows stay in channel and branch order.
            const auto at = rows_.find(item.key);
            const int position = static_cast<int>(std::distance(rows_.begin(), at));
            lstItems->insertItem(position, row);
            row->setHidden(channel != 0 && item.key.channel != channel);
        } else if (row->text() != label) {
            row->setText(label);
        }
    }
    if (!items.empty()) listed_ = true;
}

void TrendWindow::ApplyChannelFilter() {
    const int channel = cbxChannel->currentData().toInt();
    // A hidden row drops out of DrawnItems, so the UpdateSeries below deletes its series, while
    // its check state is kept.
    for (const auto& [key, row] : rows_) row->setHidden(channel != 0 && key.channel != channel);
    UpdateSeries(false);
}

std::vector<TrendKey> TrendWindow::DrawnItems() const {
    std::vector<TrendKey> keys;
    for (const auto& [key, row] : rows_)
        if (row->checkState() == Qt::Checked && !row->isHidden()) keys.push_back(key);
    return keys;
}

TrendWindow::ItemSeries& TrendWindow::SeriesFor(const TrendKey& key) {
    ItemSeries& series = series_[key];
    // The three series are created once per key and live until the item stops being drawn.
    if (series.reading != nullptr) return series;
    const QColor colour = ItemColour(key);
    series.reading = new QLineSeries;
    series.reading->setColor(colour);
    series.setLevel = new QLineSeries;
    QPen dashed(colour);
    dashed.setStyle(Qt::DashLine);
    series.setLevel->setPen(dashed);
    series.faults = new QScatterSeries;
    series.faults->setColor(Qt::red);
    series.faults->setBorderColor(Qt::red);
    series.faults->setMarkerSize(7);
    for (QXYSeries* one :
         {static_cast<QXYSeries*>(series.setLevel), static_cast<QXYSeries*>(series.reading),
          static_cast<QXYSeries*>(series.faults)}) {
        one->setUseOpenGL(false);
        chart_->addSeries(one);
        one->attachAxis(timeAxis_);
        one->attachAxis(levelAxis_);
    }
    return series;
}

void TrendWindow::UpdateSeries(bool reload) {
    const std::vector<TrendKey> drawn = DrawnItems();
    for (auto it = series_.begin(); it != series_.end();) {
        // The series of items no longer drawn are removed from the chart and deleted. erase
        // returns the next iterator, so the loop does not advance twice.
        if (std::binary_search(drawn.begin(), drawn.end(), it->first)) {
            ++it;
            continue;
        }
        for (QAbstractSeries* one : {static_cast<QAbstractSeries*>(it->second.reading),
                                     static_cast<QAbstractSeries*>(it->second.setLevel),
                                     static_cast<QAbstractSeries*>(it->second.faults)}) {
            chart_->removeSeries(one);
            delete one;
        }
        it = series_.erase(it);
    }
    for (const TrendKey& key : drawn) {
        const bool fresh = series_.find(key) == series_.end();
        // A new series is always loaded. Existing ones are loaded again only when reload is set,
        // as Refresh does after the source has changed.
        if (fresh || reload) LoadPoints(key, SeriesFor(key));
    }
    FitAxes();
}

void TrendWindow::LoadPoints(const TrendKey& key, ItemSeries& series) {
    // NaN leaves a gap in the line where a level had no value.
    QList<QPointF> readings, setLevels, faults;
    const std::vector<TrendPoint> points = source_.Points(key);
    readings.reserve(static_cast<qsizetype>(points.size()));
    setLevels.reserve(static_cast<qsizetype>(points.size()));
    for (const TrendPoint& point : points) {
        // Seconds become milliseconds, which FitAxes compares with QDateTime::toMSecsSinceEpoch.
        const double x = point.timeS * 1000.0;
        readings.append(QPointF(x, point.readingDbu));
        setLevels.append(QPointF(x, point.setLevelDbu));
        if (point.fault) {
            // A fault dot sits on the reading, or on the set level when the reading is NaN. It is
            // dropped when both are NaN.
            const double y = std::isnan(point.readingDbu) ? point.setLevelDbu : point.readingDbu;
            if (!std::isnan(y)) faults.append(QPointF(x, y));
        }
    }
    series.reading->replace(readings);
    series.setLevel->replace(StepsOnly(setLevels));
    series.faults->replace(faults);
}

void TrendWindow::FitAxes() {
    // A zoomed or panned view stays where the engineer put it.
    if (chart_->isZoomed()) return;
    // The bounds start at plus and minus infinity, so an empty chart leaves minX above maxX. NaN
    // levels still count toward the time range but not the level range.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const auto& [key, series] : series_) {
        for (const QXYSeries* one : {static_cast<const QXYSeries*>(series.reading),
                                     static_cast<const QXYSeries*>(series.setLevel)}) {
            for (const QPointF& p : one->points()) {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                if (std::isnan(p.y())) continue;
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
        }
    }
    if (minX > maxX) return;  // nothing drawn: the axes keep their range
    // When every level is NaN, NiceRange(0, 0) gives -0.2 to 0.2.
    if (minY > maxY) minY = maxY = 0;
    // A new range makes every series lay out its points again, so the axes move only when the
    // data leaves them (or shrinks well inside): the time axis keeps room for the sets to come.
    const double from = timeAxis_->min().toMSecsSinceEpoch();
    const double to = timeAxis_->max().toMSecsSinceEpoch();
    const double span = std::max(60000.0, maxX - minX);
    // Example: data from 0 s to 120 s gives a span of 120000 ms and a time range of -2.4 s to 144
    // s. The axis then stays until the data passes 144 s, the axis becomes wider than 300 s, or
    // the first point is more than 120 s past the axis start. Spans under 60 s count as 60 s.
    if (minX < from || maxX > to || (to - from) > 2 * span + 60000.0 || minX - from > span)
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX - span * 0.02)),
                            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX + span * 0.2)));
    const auto [low, high] = NiceRange(minY, maxY);
    if (low != levelAxis_->min() || high != levelAxis_->max()) levelAxis_->setRange(low, high);
}

void TrendWindow::ResetZoomClick() {
    // zoomReset clears the zoom that isZoomed reports, so FitAxes fits the data again instead of
    // returning early.
    chart_->zoomReset();
    FitAxes();
}

bool TrendWindow::WriteFile(const QString& path, const QByteArray& bytes) {
    std::error_code error;
    // The path is converted with the local file-name encoding before it is passed on. On failure
    // the user sees the path and the error text, and the method returns false.
    if (WriteFileAtomically(
            QFile::encodeName(path).toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error))
        return true;
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Could not save the trend to %1:\n%2")
                    .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())),
                kButtonOk);
    return false;
}

void TrendWindow::SavePngClick() {
    const QString path = AskSaveFileOfKind(this, QStringLiteral("Save Trend as PNG"),
                                           QStringLiteral("png"), QStringLiteral("PNG Images"));
    if (path.isEmpty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The view is rendered to PNG in memory first, so the file is written by a single WriteFile
    // call.
    view_->grab().save(&buffer, "PNG");
    WriteFile(path, bytes);
}

void TrendWindow::SaveCsvClick() {
    const QString path = AskSaveFileOfKind(this, QStringLiteral("Save Trend as CSV"),
                                           QStringLiteral("csv"), QStringLiteral("CSV Files"));
    if (path.isEmpty()) return;
    // The CSV holds only the drawn items: those that are checked and pass the channel filter.
    WriteFile(path, QByteArray::fromStdString(TrendCsv(source_, DrawnItems())));
}
