/*
 * Holds captured datagrams as table rows in a deque capped at maxRows. Append adds a batch after
 * removing the oldest rows it would push past the cap. SetStatus finds a row by id with a binary
 * search, since ids rise through the deque. data formats each column for display. TrafficFilter
 * hides rows by command name and direction, reading each row straight from the source
 * TrafficModel.
 */
#include "monitor/traffic_model.h"

#include <algorithm>

TrafficModel::TrafficModel(QObject* parent, std::size_t maxRows)
    : QAbstractTableModel(parent), maxRows_(std::max<std::size_t>(maxRows, 1)) {}

void TrafficModel::Append(std::vector<TrafficRow> rows) {
    if (rows.empty()) return;
    // A batch longer than the cap keeps only its newest maxRows rows. Example: with a cap of 10, 8
    // rows held and 5 arriving, the overflow is 3, so rows 0-2 go and the 5 new rows take rows
    // 5-9.
    if (rows.size() > maxRows_)
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(maxRows_));
    const std::size_t overflow =
        rows_.size() + rows.size() > maxRows_ ? rows_.size() + rows.size() - maxRows_ : 0;
    if (overflow > 0) {
        // Removing and inserting are reported as separate steps, so the view's row numbers match
        // each step in turn.
        beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(overflow));
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (TrafficRow& row : rows) rows_.push_back(std::move(row));
    endInsertRows();
}

void TrafficModel::SetStatus(std::uint64_t id, TrafficStatus status) {
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), id,
                         [](const TrafficRow& row, std::uint64_t key) { return row.id < key; });
    if (it == rows_.end() || it->id != id) return;  // dropped, or not shown while paused
    it->status = status;
    const int row = static_cast<int>(it - rows_.begin());
    // Only the Status cell is reported as changed.
    emit dataChanged(index(row, Status), index(row, Status));
}

void TrafficModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString PeerText(std::uint32_t address, std::uint16_t port) {
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF)
        .arg(port);
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const TrafficRow& row = Row(index.row());
    switch (index.column()) {
        case Time:
            // Seconds since startNs_, shown with three decimal places.
            return QString::number(static_cast<double>(row.steadyNs - startNs_) / 1e9, 'f', 3);
        case Direction:
            return row.direction == CaptureDirection::Sent ? QStringLiteral("sent")
                                                           : QStringLiteral("received");
        case Peer: return PeerText(row.peerAddress, row.peerPort);
        case Command: return QString::fromStdString(row.command);
        case Target:
            // Only the digits are uppercased and padded, so a target of 26 reads "0x001A".
            return row.decoded ? QStringLiteral("0x") + QString::number(row.target, 16)
                                                            .rightJustified(4, QLatin1Char('0'))
                                                            .toUpper()
                               : QString();
        case Transaction: return row.decoded ? QString::number(row.transaction) : QString();
        case Length: return QString::number(row.length);
        case RoundTrip:
            // A negative round trip leaves the cell empty.
            return row.roundTripMs >= 0 ? QString::number(row.roundTripMs, 'f', 3) : QString();
        case Status: return QString::fromLatin1(TrafficStatusText(row.status));
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[kColumnCount] = {"Time (s)", "Direction",       "Peer",
                                                      "Command",  "Target",          "Transaction",
                                                      "Length",   "Round trip (ms)", "Status"};
    // A section outside the columns gets no title.
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kTitles[section])
                                                  : QVariant();
}

void TrafficFilter::SetCommand(const QString& command) {
    command_ = command;
    // invalidateFilter makes the proxy run filterAcceptsRow again over every source row.
    invalidateFilter();
}

void TrafficFilter::SetDirection(int direction) {
    direction_ = direction;
    invalidateFilter();
}

bool TrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // The static_cast relies on the source model being a TrafficModel, as the window sets it.
    const auto* model = static_cast<const TrafficModel*>(sourceModel());
    const TrafficRow& row = model->Row(sourceRow);
    // Both filters must pass; -1 lets both directions through.
    if (direction_ >= 0 && static_cast<int>(row.direction) != direction_) return false;
    // The command must match the row's command exactly, case included.
    return command_.isEmpty() || QString::fromStdString(row.command) == command_;
}
