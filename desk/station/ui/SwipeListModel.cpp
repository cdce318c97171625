/*
 * Keeps the latest card swipes as a table model and brings them up to date from the database
 * without rebuilding the view. A refresh builds the statement for the current station settings,
 * turns the result into keyed rows and merges them into the shown ones by idx. Changing the
 * station or the filter empties the list, which stays empty until the next refresh.
 */
#include "SwipeListModel.h"

#include "data/DataModule.h"

#include <QBrush>
#include <QColor>
#include <QHash>

namespace desk {

namespace {

struct SwipeColumn {
    const char* field;
    const char16_t* header;
};
// One order serves the select list, the stored values and the headers. kStatusColumn and
// kHolderColumn are positions in it and must move with their entries.
constexpr SwipeColumn kColumns[] = {
    { "occur", u"时间" },
    { "opt", u"操作结果" },
    { "CardID", u"卡号" },
    { "XinMing", u"姓名" },
    { "DongHao", u"栋号" },
    { "DanYuanHao", u"单元号" },
    { "FangHao", u"房号" },
    { "trgDongHao", u"读卡栋号" },
    { "trgDanYuanHao", u"读卡单元号" },
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kStatusColumn = 1;
constexpr int kHolderColumn = 3;

const QColor kRefusedColour(200, 0, 0);

} // namespace

SwipeListModel::SwipeListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

SwipeListModel::~SwipeListModel() = default;

QStringList SwipeListModel::fields()
{
    QStringList out;
    for (const SwipeColumn& column : kColumns)
        out << QLatin1String(column.field);
    return out;
}

QString SwipeListModel::statement()
{
    // idx comes first because refresh() takes the first value of a row as its key; descending
    // order puts the newest swipe on top.
    return QStringLiteral("select top 15 idx, %1 from HistReadCard order by idx desc")
        .arg(fields().join(QStringLiteral(", ")));
}

void SwipeListModel::setStation(const QString& name)
{
    // A full reset is needed because the column count depends on whether the station name is
    // empty.
    beginResetModel();
    m_station = name;
    m_rows.clear();
    endResetModel();
}

void SwipeListModel::setThisStationOnly(bool only)
{
    if (only == m_thisStationOnly)
        return;
    beginResetModel();
    m_thisStationOnly = only;
    m_rows.clear();
    endResetModel();
}

QString SwipeListModel::listStatement() const
{
    if (m_station.isEmpty())
        return statement();
    // StationName is selected last, so its value lands at index kColumnCount, where headerData()
    // puts the extra header.
    return QStringLiteral("select top 15 idx, %1, StationName from HistReadCard%2 order by idx desc")
        .arg(fields().join(QStringLiteral(", ")),
            thisStationOnly() ? QStringLiteral(" where StationName = :StationName") : QString());
}

int SwipeListModel::shownColumns() const
{
    return m_station.isEmpty() ? kColumnCount : kColumnCount + 1;
}

bool SwipeListModel::refresh(TDataModule1& db)
{
    SqlParams params;
    // The parameter is added under the same condition that puts the placeholder into the
    // statement.
    if (thisStationOnly())
        params.append({ QStringLiteral("StationName"), m_station });
    const SqlRows result = db.Query(listStatement(), params);
    // A failed query leaves the rows already shown untouched.
    if (!result.ok)
        return false;
    QList<Row> rows;
    rows.reserve(result.size());
    for (const QVariantList& values : result.rows) {
        if (values.isEmpty())
            continue;
        // With idx cut off, values[c] belongs to column c.
        rows.append({ values.first().toLongLong(), values.mid(1) });
    }
    apply(rows);
    return true;
}

// Merges by idx in three steps: remove, check the order, insert. It relies on idx being unique
// within rows. For example, with 15, 14, 13 shown and 17, 16, 15, 14 read, 13 is removed and 17
// and 16 go in as one run at rows 0 to 1. Rows that stay are not reset, so a view can keep its
// selection on them.
void SwipeListModel::apply(const QList<Row>& rows)
{
    QHash<qint64, qsizetype> wanted;
    for (qsizetype i = 0; i < rows.size(); ++i)
        wanted.insert(rows.at(i).idx, i);

    // Rows that left the list go first, from the bottom up, a run at a time.
    for (qsizetype end = m_rows.size() - 1; end >= 0; --end) {
        if (wanted.contains(m_rows.at(end).idx))
            continue;
        qsizetype first = end;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).idx))
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end));
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        // The loop's own decrement then moves on to the row above the removed run.
        end = first;
    }
    // What stays must keep its order among the new rows; a list that came back
    // in another order is taken as a whole.
    for (qsizetype r = 1; r < m_rows.size(); ++r) {
        // Every row still shown is in wanted by now, so the lookups find real positions, and these
        // must rise from row to row.
        if (wanted.value(m_rows.at(r - 1).idx) > wanted.value(m_rows.at(r).idx)) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
    }
    // The new rows go in where they belong, each run of them at once (a burst
    // of swipes is one insertion at the top).
    qsizetype i = 0;
    while (i < rows.size()) {
        // Up to i, both lists already agree. A kept row is compared by value, and the view is told
        // only if something changed.
        if (i < m_rows.size() && m_rows.at(i).idx == rows.at(i).idx) {
            if (m_rows.at(i).values != rows.at(i).values) {
                m_rows[i] = rows.at(i);
                const int row = static_cast<int>(i);
                emit dataChanged(index(row, 0), index(row, shownColumns() - 1));
            }
            ++i;
            continue;
        }
        qsizetype end = i;
        // The run ends just before the next kept row. With none left, -1 matches no key from the
        // table, provided keys are not negative, and the run takes all remaining rows.
        const qint64 next = i < m_rows.size() ? m_rows.at(i).idx : -1;
        while (end + 1 < rows.size() && rows.at(end + 1).idx != next)
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end));
        for (qsizetype k = i; k <= end; ++k)
            m_rows.insert(k, rows.at(k));
        endInsertRows();
        // The kept row that stood at i has been pushed down to end + 1, where the comparison
        // resumes.
        i = end + 1;
    }
}

int SwipeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SwipeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownColumns();
}

bool SwipeListModel::isRefused(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // value() returns an empty entry for a row with too few values, so such a row does not count
    // as refused.
    const QString status = m_rows.at(row).values.value(kStatusColumn).toString();
    return status == kRefused || status == kRefusedRegistered;
}

QVariant SwipeListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QVariant value = row.values.value(index.column());
        // An unregistered card's holder is stored as "Null": to the operator
        // that is no name at all.
        if (index.column() == kHolderColumn && value.toString() == kNoHolder)
            return QString();
        return value.toString();
    }
    case Qt::ForegroundRole:
        if (isRefused(index.row()))
            return QBrush(kRefusedColour);
        return {};
    case IdxRole:
        return row.idx;
    default:
        return {};
    }
}

QVariant SwipeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range are left to the base class, which numbers rows from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= shownColumns())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return section < kColumnCount ? QString::fromUtf16(kColumns[section].header) : kStationHeader;
    return {};
}

} // namespace desk
