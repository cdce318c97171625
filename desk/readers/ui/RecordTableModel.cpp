/*
 * Feeds query rows to Qt views, replacing them whole or reconciling them with the rows already
 * shown. Each read enters through setRows, which splits off the key and picks the path; merge then
 * compares keys and announces single removals, changes and insertions, which is what lets a view
 * keep its selection. Every change of m_rows must stay between its matching begin and end calls,
 * or attached views lose track of the rows.
 */
#include "RecordTableModel.h"

#include <QBrush>
#include <QColor>
#include <QHash>

namespace desk {

namespace {
const QColor kRefusedColour(200, 0, 0);
}

RecordTableModel::RecordTableModel(QStringList headers, bool keyed, QObject* parent)
    : QAbstractTableModel(parent)
    , m_headers(std::move(headers))
    , m_keyed(keyed)
{
}

RecordTableModel::~RecordTableModel() = default;

// In a keyed model { 17, "A", "B" } becomes idx 17 with "A" in column 0 and "B" in column 1.
// Without keys all values are shown and idx stays 0.
void RecordTableModel::setRows(const QList<QVariantList>& rows)
{
    QList<Row> read;
    read.reserve(rows.size());
    for (const QVariantList& values : rows) {
        // An empty row has no first value to use as the key.
        if (m_keyed && values.isEmpty())
            continue;
        if (m_keyed)
            read.append({ values.first().toLongLong(), values.mid(1) });
        else
            read.append({ 0, values });
    }
    if (!m_keyed || !m_merging) {
        beginResetModel();
        m_rows = std::move(read);
        endResetModel();
        return;
    }
    merge(read);
}

void RecordTableModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// The live list is a few rows: rows that left go one by one, new ones go in
// where they belong; a list that came back in another order is taken whole.
void RecordTableModel::merge(const QList<Row>& rows)
{
    // Maps each idx to its place in the new read. The merge relies on idx being unique; for a
    // repeated one only the last place is kept.
    QHash<qint64, qsizetype> wanted;
    for (qsizetype i = 0; i < rows.size(); ++i)
        wanted.insert(rows.at(i).idx, i);
    // Runs from the bottom up, so a removal does not shift the rows still to be visited.
    for (qsizetype r = m_rows.size() - 1; r >= 0; --r) {
        if (wanted.contains(m_rows.at(r).idx))
            continue;
        beginRemoveRows({}, static_cast<int>(r), static_cast<int>(r));
        m_rows.removeAt(r);
        endRemoveRows();
    }
    // Every row left is in the new read, so comparing neighbours is enough to find a changed
    // order. Shown 9, 8 against a new read of 10, 8, 9 gives places 2 and 1, and the model is
    // reset.
    for (qsizetype r = 1; r < m_rows.size(); ++r) {
        if (wanted.value(m_rows.at(r - 1).idx) > wanted.value(m_rows.at(r).idx)) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
    }
    // The shown rows now follow the order of the new read, so a mismatch at i means a missing row.
    // Shown 8, 7 against 9, 8, 7 inserts 9 at the top, after which 8 and 7 match.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        if (i < m_rows.size() && m_rows.at(i).idx == rows.at(i).idx) {
            if (m_rows.at(i).values != rows.at(i).values) {
                m_rows[i] = rows.at(i);
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_rows.insert(i, rows.at(i));
        endInsertRows();
    }
}

// Gives the stored value, so a holder of "Null" comes back as it is, unlike in data(). A row or
// column out of range gives an invalid QVariant.
QVariant RecordTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).values.value(column);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QString text = row.values.value(index.column()).toString();
        if (index.column() == m_holderColumn && text == kNoHolder)
            return QString();
        return text;
    }
    case Qt::ForegroundRole:
        // The answer does not depend on the index's column, so the whole row turns red.
        if (m_statusColumn >= 0 && row.values.value(m_statusColumn).toString() == kRefused)
            return QBrush(kRefusedColour);
        return {};
    case IdxRole:
        return row.idx;
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers keep Qt's default, the row number counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_headers.at(section);
    return {};
}

} // namespace desk
