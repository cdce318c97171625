#include "CardTreeModel.h"

namespace desk {

CardTreeModel::CardTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

CardTreeModel::~CardTreeModel() = default;

void CardTreeModel::setTree(CardTree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

int CardTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    return static_cast<int>(index.internalId());
}

QModelIndex CardTreeModel::indexOf(int node) const
{
    if (node < 0 || node >= m_tree.size())
        return {};
    return createIndex(m_tree.node(node).row, 0, static_cast<quintptr>(node));
}

const std::vector<int>& CardTreeModel::childrenOf(const QModelIndex& parent) const
{
    return parent.isValid() ? m_tree.node(nodeOf(parent)).children : m_tree.tops();
}

QModelIndex CardTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const std::vector<int>& children = childrenOf(parent);
    if (row >= static_cast<int>(children.size()))
        return {};
    const int node = children.at(static_cast<size_t>(row));
    return createIndex(row, 0, static_cast<quintptr>(node));
}

QModelIndex CardTreeModel::parent(const QModelIndex& child) const
{
    const int node = nodeOf(child);
    if (node < 0)
        return {};
    return indexOf(m_tree.node(node).parent);
}

int CardTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(childrenOf(parent).size());
}

int CardTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CardTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_tree.node(node).text;
    case Qt::ToolTipRole:
        return m_tree.node(node).level == CardTreeNode::Holder ? QVariant(m_tree.node(node).cardId) : QVariant();
    case NodeRole:
        return node;
    case LevelRole:
        return static_cast<int>(m_tree.node(node).level);
    default:
        return {};
    }
}

QVariant CardTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return QStringLiteral("小区单元");
    return {};
}

} // namespace desk
