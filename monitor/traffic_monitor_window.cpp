/*
 * Shows captured device traffic in a window that polls a shared capture ring on a timer. Each
 * captured datagram passes through a tracker that matches requests to replies and counts traffic,
 * and the resulting rows go to a TrafficModel seen through a TrafficFilter. Status changes the
 * tracker reports during a poll are queued and applied only after that poll's rows are in the
 * model. Selecting a row shows its header and a hex dump, and the kept rows can be saved as a pcap
 * file. ShowTrafficMonitor keeps one ring and at most one window alive.
 */
#include "monitor/traffic_monitor_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "app/user_messages.h"
#include "protocol/device_commands.h"
#include "protocol/device_protocol.h"
#include "transport/capture_pcap.h"
#include "transport/pcap_writer.h"

namespace {

// The most records one Read call takes; it also sizes buffer_.
constexpr std::size_t kDrainBatch = 1024;

// The steady clock gives the Time column its zero and the time that request expiry uses.
std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString HexDump(const std::vector<std::uint8_t>& bytes) {
    QString text;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
        // Each line starts with the offset as 4 hex digits and holds up to 16 bytes. Example: 20
        // bytes give two lines, the second starting "0010" with 4 bytes. toUpper then uppercases
        // every hex digit.
        text += QStringLiteral("%1 ").arg(offset, 4, 16, QLatin1Char('0'));
        for (std::size_t i = offset; i < offset + 16 && i < bytes.size(); ++i)
            text +=
                QStringLiteral(" %1").arg(static_cast<unsigned>(bytes[i]), 2, 16, QLatin1Char('0'));
        text += QLatin1Char('\n');
    }
    return text.toUpper();
}

QString HeaderText(const TrafficRow& row) {
    // A row that was not decoded shows only its command text.
    if (!row.decoded) return QString::fromStdString(row.command) + QLatin1Char('\n');
    return QStringLiteral("type %1  code 0x%2  target 0x%3  transaction %4  data %5 bytes\n")
        .arg(static_cast<unsigned>(row.type))
        .arg(row.code, 4, 16, QLatin1Char('0'))
        .arg(row.target, 4, 16, QLatin1Char('0'))
        .arg(row.transaction)
        .arg(row.bytes.size() >= wire::kHeaderSize ? row.bytes.size() - wire::kHeaderSize : 0);
}

}  // namespace

TrafficMonitorWindow::TrafficMonitorWindow(std::shared_ptr<CaptureRing> ring, int replyTimeoutMs,
                                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      ring_(std::move(ring)),
      nextSequence_(ring_->NextSequence()),
      buffer_(kDrainBatch),
      tracker_(replyTimeoutMs) {
    setWindowTitle(QStringLiteral("Traffic Monitor"));
    resize(900, 600);

    model_ = new TrafficModel(this);
    // The Time column counts from the moment the window is built.
    model_->SetStartNs(SteadyNowNs());
    filter_ = new TrafficFilter(this);
    filter_->setSourceModel(model_);
    // The tracker reports changes while Poll takes records. They are only queued here because the
    // row being marked may not have been added to the model yet.
    tracker_.SetRowChanged([this](std::uint64_t id, TrafficStatus status) {
        statusChanges_.push_back({id, status});
    });

    cbxCommand_ = new QComboBox(this);
    cbxCommand_->addItem(QStringLiteral("All"));
    // Index 0 is "All", and the command names follow it; the handler treats any index of 0 or less
    // as no filter.
    for (const DeviceCommand& command : kDeviceCommands)
        cbxCommand_->addItem(QString::fromLatin1(command.name));
    cbxDirection_ = new QComboBox(this);
    // Each item's data is what TrafficFilter::SetDirection expects: -1 for both, otherwise a
    // CaptureDirection value.
    cbxDirection_->addItem(QStringLiteral("Both"), -1);
    cbxDirection_->addItem(QStringLiteral("Sent"), static_cast<int>(CaptureDirection::Sent));
    cbxDirection_->addItem(QStringLiteral("Received"),
                           static_cast<int>(CaptureDirection::Received));
    btnPause_ = new QPushButton(QStringLiteral("&Pause"), this);
    btnPause_->setCheckable(true);
    btnClear_ = new QPushButton(QStringLiteral("&Clear"), this);
    btnSave_ = new QPushButton(QStringLiteral("&Save as pcap..."), this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Command:"), this));
    controls->addWidget(cbxCommand_);
    controls->addWidget(new QLabel(QStringLiteral("Direction:"), this));
    controls->addWidget(cbxDirection_);
    controls->addStretch();
    controls->addWidget(btnPause_);
    controls->addWidget(btnClear_);
    controls->addWidget(btnSave_);

    table_ = new QTableView(this);
    table_->setModel(filter_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for the longest peer and for every header, so nothing is clipped.
    const QFontMetrics metrics = table_->fontMetrics();
    for (int column = 0; column < TrafficModel::kColumnCount; ++column) {
        const QString header =
            filter_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        int width = metrics.horizontalAdvance(header);
        if (column == TrafficModel::Peer)
            width =
                std::max(width, metrics.horizontalAdvance(QStringLiteral("255.255.255.255:65535")));
        if (column == TrafficModel::Command)
            width = std::max(width,
                             metrics.horizontalAdvance(QStringLiteral("Write assignment block")));
        // Each column gets its widest expected text plus 24 pixels of margin.
        table_->horizontalHeader()->resizeSection(column, width + 24);
    }

    details_ = new QPlainTextEdit(this);
    details_->setReadOnly(true);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table_);
    splitter->addWidget(details_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 100});

    lblCounters_ = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(splitter);
    layout->addWidget(lblCounters_);

    connect(cbxCommand_, &QComboBox::currentIndexChanged, this, [this](int index) {
        filter_->SetCommand(index <= 0 ? QString() : cbxCommand_->itemText(index));
    });
    connect(cbxDirection_, &QComboBox::currentIndexChanged, this,
            [this](int index) { filter_->SetDirection(cbxDirection_->itemData(index).toInt()); });
    // The Pause button has no handler; Poll reads its checked state each time.
    connect(btnClear_, &QPushButton::clicked, this, &TrafficMonitorWindow::ClearRows);
    connect(btnSave_, &QPushButton::clicked, this, &TrafficMonitorWindow::SaveAsPcap);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TrafficMonitorWindow::ShowSelected);

    timer_ = new QTimer(this);
    timer_->setInterval(kPollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &TrafficMonitorWindow::Poll);
    timer_->start();
    UpdateCounters();
}

TrafficMonitorWindow::~TrafficMonitorWindow() = default;

void TrafficMonitorWindow::Poll() {
    // While paused, the ring is still drained and the tracker still fed, so counters and request
    // matching keep going; only the rows are thrown away, which is why SetStatus may then find no
    // row.
    const bool paused = btnPause_->isChecked();
    std::vector<TrafficRow> rows;
    for (;;) {
        const CaptureRing::ReadResult read =
            ring_->Read(nextSequence_, buffer_.data(), buffer_.size());
        // lost counts the records the ring no longer held by the time they were read.
        tracker_.CountLost(read.lost);
        nextSequence_ = read.next;
        for (std::size_t i = 0; i < read.count; ++i) {
            TrafficRow row = tracker_.Take(buffer_[i]);
            if (!paused) rows.push_back(std::move(row));
        }
        // A full buffer may mean more is waiting, so reading goes on until a short read. Example:
        // with 2500 records waiting, the reads take 1024, 1024 and 452.
        if (read.count < buffer_.size()) break;
    }
    // Expiry runs once the whole backlog has been taken, against the current time.
    tracker_.ExpireRequests(SteadyNowNs());
    // A reply in this batch may answer a request of the same batch: add the rows first so the
    // request's row is there to be marked.
    model_->Append(std::move(rows));
    // Ids the model does not hold, because they were dropped or paused, are ignored by SetStatus.
    for (const auto& [id, status] : statusChanges_) model_->SetStatus(id, status);
    statusChanges_.clear();
    UpdateCounters();
}

void TrafficMonitorWindow::ClearRows() {
    // Only the rows and the details are cleared; the tracker's counters and round trips stay.
    model_->Clear();
    details_->clear();
}

void TrafficMonitorWindow::SaveAsPcap() {
    const QString path = AskSaveFileOfKind(this, QStringLiteral("Save as pcap"),
                                           QStringLiteral("pcap"), QStringLiteral("Capture Files"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    PcapWriter writer;
    bool written = writer.Open(path.toStdString());
    // Saves the model's kept rows, not just the filtered view. It stops at the first failed write,
    // and a failed Open skips the loop.
    for (auto row = model_->Rows().begin(); written && row != model_->Rows().end(); ++row) {
        const CaptureRecord record = RecordOf(*row);
        written = writer.Write(PcapPacketOf(record));
    }
    if (!written)
        ShowMessage(this, MessageKind::Error,
                    QStringLiteral("Could not save %1: %2")
                        .arg(path, QString::fromStdString(writer.Error())),
                    kButtonOk);
}

void TrafficMonitorWindow::ShowSelected() {
    const QModelIndex current = table_->selectionModel()->currentIndex();
    if (!current.isValid()) {
        details_->clear();
        return;
    }
    // The selection holds proxy indexes, so the row is mapped back to the source model before it
    // is read.
    const TrafficRow& row = model_->Row(filter_->mapToSource(current).row());
    details_->setPlainText(HeaderText(row) + HexDump(row.bytes));
}

void TrafficMonitorWindow::UpdateCounters() {
    const TrafficCounters& counters = tracker_.Counters();
    const RoundTripSummary trip = Summarize(tracker_.RoundTrips());
    // The round-trip figures are shown in milliseconds with three decimal places.
    lblCounters_->setText(
        QStringLiteral("sent %1   received %2   timed out %3   malformed %4   lost %5   "
                       "round trip min %6 / median %7 / max %8 ms")
            .arg(counters.sent)
            .arg(counters.received)
            .arg(counters.timedOut)
            .arg(counters.malformed)
            .arg(counters.lost)
            .arg(trip.min, 0, 'f', 3)
            .arg(trip.median, 0, 'f', 3)
            .arg(trip.max, 0, 'f', 3));
}

void ShowTrafficMonitor(QWidget* owner) {
    // The ring and the window pointer are statics. Capture is enabled once, and the ring outlives
    // each window.
    static QPointer<TrafficMonitorWindow> window;
    static std::shared_ptr<CaptureRing> ring;
    if (!ring) {
        ring = std::make_shared<CaptureRing>(CaptureRing::kDefaultCapacity);
        EnableCapture(ring);
    }
    if (!window) {
        // WA_DeleteOnClose destroys the window when it closes and the QPointer then turns null, so
        // the next call builds a new window on the same ring.
        window = new TrafficMonitorWindow(ring, kReplyTimeoutMs, owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Shows the window and brings it to the front, whether it was just built or was already open.
    window->show();
    window->raise();
    window->activateWindow();
}
