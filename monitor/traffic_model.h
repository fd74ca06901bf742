// The Traffic Monitor's table: the newest rows (at most a fixed number; the oldest go first),
// appended in batches so a busy link costs one insert per refresh, not one per datagram.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <deque>
#include <vector>

#include "monitor/traffic_row.h"

class TrafficModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Direction, Peer, Command, Target, Transaction, Length, RoundTrip, Status };
    static constexpr int kColumnCount = Status + 1;
    static constexpr std::size_t kDefaultMaxRows = 10'000;

    explicit TrafficModel(QObject* parent = nullptr, std::size_t maxRows = kDefaultMaxRows);

    // Time 0 of the Time column (steady clock, ns).
    void SetStartNs(std::int64_t startNs) { startNs_ = startNs; }
    void Append(std::vector<TrafficRow> rows);
    void SetStatus(std::uint64_t id, TrafficStatus status);
    void Clear();

    const TrafficRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::deque<TrafficRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::size_t maxRows_;
    std::int64_t startNs_ = 0;
    std::deque<TrafficRow> rows_;  // ids ascending, consecutive apart from paused stretches
};

// Shows the rows of one command name and/or one direction; empty filters show all.
class TrafficFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetCommand(const QString& command);
    // -1: both directions, otherwise a CaptureDirection.
    void SetDirection(int direction);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString command_;
    int direction_ = -1;
};

QString PeerText(std::uint32_t address, std::uint16_t port);
