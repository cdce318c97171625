#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariantList>

namespace desk {

class TDataModule1;

// The main window's list of the newest swipes. It holds only the columns the
// operator sees, in screen order, so assistive technology reads no hidden
// ones; the row's `idx` is its identity, not a column. A refresh merges the
// new rows in (rows inserted at the top, old ones removed at the bottom), so
// the view keeps its selection, column widths and stretch.
class SwipeListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeListModel)

public:
    // The role that carries a row's `idx`.
    static constexpr int IdxRole = Qt::UserRole + 1;
    // The stored status text of a swipe the door host refused.
    static inline const QString kRefused = QStringLiteral("无效卡");
    // A registered card the door host refused (expired or withdrawn there).
    static inline const QString kRefusedRegistered = QStringLiteral("过期卡");
    // What the intake stores for a card with no registered holder.
    static inline const QString kNoHolder = QStringLiteral("Null");

    struct Row {
        qint64 idx = 0;
        QVariantList values; // one per shown column
    };

    explicit SwipeListModel(QObject* parent = nullptr);
    ~SwipeListModel() override;

    // The header of the column that names the station a swipe came from.
    static inline const QString kStationHeader = QStringLiteral("工作站");

    // The statement of the list: the newest 15 swipes, the shown columns in
    // screen order after `idx`.
    static QString statement();
    // The stored field of each shown column, in screen order.
    static QStringList fields();

    // The station the list belongs to. With a name (stations sharing one
    // database) the list gains the column "工作站" and can be narrowed to
    // this station's swipes; without one it is the list of a single
    // station. Both reset the list; the next refresh fills it.
    void setStation(const QString& name);
    const QString& station() const { return m_station; }
    void setThisStationOnly(bool only);
    // True only while a station name is set and the list is narrowed to it.
    bool thisStationOnly() const { return m_thisStationOnly && !m_station.isEmpty(); }
    // The statement refresh runs now, its station bound as :StationName.
    QString listStatement() const;

    // Runs the list's statement and merges its rows in; false (list
    // unchanged) when the query fails.
    bool refresh(TDataModule1& db);
    // Merges rows ordered by `idx`, newest first.
    void apply(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool isRefused(int row) const;

private:
    int shownColumns() const;

    QList<Row> m_rows;
    QString m_station;
    bool m_thisStationOnly = false;
};

} // namespace desk
