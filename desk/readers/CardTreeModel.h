#pragma once

#include "CardTree.h"

#include <QAbstractItemModel>

namespace desk {

// The card panel's tree view over a built CardTree: an index carries its
// node's number, so every call is a look-up in the flat node list.
class CardTreeModel final : public QAbstractItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardTreeModel)

public:
    // The node number of an index (-1 for none), and its level.
    static constexpr int NodeRole = Qt::UserRole + 1;
    static constexpr int LevelRole = Qt::UserRole + 2;

    explicit CardTreeModel(QObject* parent = nullptr);
    ~CardTreeModel() override;

    void setTree(CardTree tree);
    const CardTree& tree() const { return m_tree; }
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<int>& childrenOf(const QModelIndex& parent) const;

    CardTree m_tree;
};

} // namespace desk
