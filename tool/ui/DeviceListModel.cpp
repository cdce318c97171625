#include "DeviceListModel.h"

#include <array>

namespace brindle {

namespace {
struct Column {
    const char16_t* title;
    int width;
};
constexpr std::array<Column, DeviceListModel::ColumnCount> Columns { { { u"MAC", 120 }, { u"IP", 90 },
    { u"子网掩码", 90 }, { u"网关", 90 }, { u"内核", 90 }, { u"主模块", 90 }, { u"制式", 48 }, { u"主机号", 48 },
    { u"别名", 60 } } };
} // namespace

DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_rows.at(index.row()).texts.value(index.column());
    return {};
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf16(Columns.at(static_cast<std::size_t>(section)).title);
    return {};
}

int DeviceListModel::columnWidth(int column)
{
    return Columns.at(static_cast<std::size_t>(column)).width;
}

void DeviceListModel::reconcile(const QList<DEVINFO>& gathered)
{
    QList<DEVINFO> current;
    current.reserve(m_rows.size());
    for (const auto& r : m_rows)
        current.append(r.info);
    apply(Reconcile(current, gathered));
}

void DeviceListModel::apply(const ListChanges& changes)
{
    for (int row : changes.removedRows) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    if (changes.appended.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(changes.appended.size()) - 1);
    for (const auto& info : changes.appended)
        m_rows.append({ info, DeviceRowTexts(info) });
    endInsertRows();
}

} // namespace brindle
