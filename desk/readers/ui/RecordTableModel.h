#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace desk {

struct SqlRows;

// A read-only grid of query rows whose first column is the row's `idx`
// (kept as a role, not shown) when the model is keyed. A keyed model merges
// a new read into the shown rows (new ones inserted, gone ones removed), so
// a live list keeps its selection and column widths.
class RecordTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordTableModel)

public:
    static constexpr int IdxRole = Qt::UserRole + 1;
    // A swipe the door host refused: shown red.
    static inline const QString kRefused = QStringLiteral("无效卡");
    // What the intake stores for a card without a registered holder.
    static inline const QString kNoHolder = QStringLiteral("Null");

    RecordTableModel(QStringList headers, bool keyed, QObject* parent = nullptr);
    ~RecordTableModel() override;

    // Marks the shown column whose "无效卡" paints the row red, and the one
    // whose "Null" shows empty (-1: none).
    void setStatusColumn(int column) { m_statusColumn = column; }
    void setHolderColumn(int column) { m_holderColumn = column; }
    // A keyed model that does not merge takes each read whole (a search result).
    void setMerging(bool merging) { m_merging = merging; }

    // The rows read (with `idx` first when keyed): merged when keyed, else
    // taken as a whole.
    void setRows(const QList<QVariantList>& rows);
    void clear();
    QVariant value(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        qint64 idx = 0;
        QVariantList values;
    };
    void merge(const QList<Row>& rows);

    QStringList m_headers;
    bool m_keyed;
    bool m_merging = true;
    int m_statusColumn = -1;
    int m_holderColumn = -1;
    QList<Row> m_rows;
};

} // namespace desk
