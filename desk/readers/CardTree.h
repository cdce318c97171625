#pragma once

#include "data/DataModule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace desk {

// The estate as the card panel shows it: a top node "小区单元" and one per
// community name, under each the buildings, their units and one leaf per
// registered card (its holder's name). Plain structs, built from one ordered
// select of the card register, so a view over them fills at once however
// large the estate is.
struct CardTreeNode {
    enum Level { Top = 0, Building = 1, Unit = 2, Holder = 3 };
    Level level = Top;
    int parent = -1;
    int row = 0; // position among the parent's children
    QString text;
    // The stored values the node stands for (building from level 1, unit
    // from level 2, holder and card on a leaf), as read: NULL stays NULL.
    QVariant dongHao;
    QVariant danYuanHao;
    QVariant xinMing;
    QString cardId;
    std::vector<int> children;
};

// One row of the card register as the tree reads it.
struct CardTreeCard {
    QVariant dongHao;
    QVariant danYuanHao;
    QVariant xinMing;
    QString cardId;
};

// One row of the community names: a building and the community it is in.
struct CommunityBuilding {
    QString xiaoQuMing;
    QVariant dongHao;
};

class CardTree final {
public:
    static inline const QString kUnnamedTop = QStringLiteral("小区单元");

    // The top nodes, in screen order ("小区单元" first).
    const std::vector<int>& tops() const { return m_tops; }
    const CardTreeNode& node(int index) const { return m_nodes.at(static_cast<size_t>(index)); }
    int size() const { return static_cast<int>(m_nodes.size()); }
    // The node of a top, building or unit path, -1 when there is none.
    int find(const QStringList& path) const;

    // Communities in the order the names arrive (each name once, also one
    // whose buildings have no cards yet); cards in the order building, unit,
    // card number. A building named more than once keeps its first name.
    static CardTree build(const QList<CommunityBuilding>& communities, const QList<CardTreeCard>& cards);

private:
    friend class CardTreeBuilder;
    int add(CardTreeNode node);
    // A new last child of `parent`, made in place.
    CardTreeNode& addChild(int parent);
    int child(int parent, CardTreeNode::Level level, const QVariant& value);

    std::vector<CardTreeNode> m_nodes;
    std::vector<int> m_tops;
    // Building and unit nodes by parent and number text: shared by every
    // card with the same text under the same parent.
    QHash<QString, int> m_shared;
};

// CardTree::build a row at a time: every community first, then the cards in
// order, then finish().
class CardTreeBuilder final {
public:
    explicit CardTreeBuilder(qsizetype expectedCards = 0);
    void addCommunity(const CommunityBuilding& row);
    // Taken by value: the card's values move into its leaf.
    void addCard(CardTreeCard card);
    CardTree finish();

private:
    CardTree m_tree;
    QHash<QString, int> m_topOfName;
    QHash<QString, int> m_topOfBuilding;
    // The register lists the cards of a unit together: the last building
    // and unit found are tried first.
    int m_lastBuilding = -1;
    int m_lastUnit = -1;
};

struct CardTreeResult {
    bool ok = false;
    QString error;
    CardTree tree;
};

// The community names and the card register, read and built into the tree.
CardTreeResult LoadCardTree(TDataModule1& db);

// The statement of the card register that the tree is built from.
QString CardTreeStatement();

// The "用户详细信息" query of a node: the cards under it, every value bound.
// The top nodes list every card.
struct CardDetailsQuery {
    QString statement;
    SqlParams params;
};
CardDetailsQuery CardDetailsFor(const CardTree& tree, int node);

// Headers of the "用户详细信息" grid, in the statement's column order.
QStringList CardDetailsHeaders();

} // namespace desk
