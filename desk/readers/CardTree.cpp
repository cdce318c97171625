#include "CardTree.h"

namespace desk {

namespace {

// A stored number as the tree writes it; NULL is the empty text.
QString numberText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// A building or unit node stands for `value` when their texts match. The
// same integer as the node's own value is caught without making texts: the
// register lists a unit's cards together, so that is nearly every card.
bool sameNode(const CardTreeNode& node, const QVariant& value)
{
    const QVariant& own = node.level == CardTreeNode::Building ? node.dongHao : node.danYuanHao;
    if (!own.isNull() && !value.isNull() && own.typeId() == QMetaType::LongLong
        && value.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(own.constData()) == *static_cast<const qlonglong*>(value.constData());
    return node.text == numberText(value);
}

const QString kDetailsColumns
    = QStringLiteral("DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, ExpDate, BeiZhu");

// A condition on a node's stored value: NULL matches NULL only.
void addCondition(QStringList& where, SqlParams& params, const QString& column, const QVariant& value)
{
    if (value.isNull()) {
        where << column + QStringLiteral(" is null");
        return;
    }
    where << QStringLiteral("%1 = :%1").arg(column);
    params.append({ column, value });
}

} // namespace

int CardTree::add(CardTreeNode node)
{
    const int index = static_cast<int>(m_nodes.size());
    if (node.parent < 0) {
        node.row = static_cast<int>(m_tops.size());
        m_tops.push_back(index);
    } else {
        auto& siblings = m_nodes[static_cast<size_t>(node.parent)].children;
        node.row = static_cast<int>(siblings.size());
        siblings.push_back(index);
    }
    m_nodes.push_back(std::move(node));
    return index;
}

CardTreeNode& CardTree::addChild(int parent)
{
    auto& siblings = m_nodes[static_cast<size_t>(parent)].children;
    const int row = static_cast<int>(siblings.size());
    siblings.push_back(static_cast<int>(m_nodes.size()));
    CardTreeNode& node = m_nodes.emplace_back();
    node.parent = parent;
    node.row = row;
    return node;
}

int CardTree::child(int parent, CardTreeNode::Level level, const QVariant& value)
{
    const QString text = numberText(value);
    const QString key = QString::number(parent) + QLatin1Char('\x1f') + text;
    const auto found = m_shared.constFind(key);
    if (found != m_shared.constEnd())
        return found.value();
    CardTreeNode node;
    node.level = level;
    node.parent = parent;
    node.text = text;
    const CardTreeNode& up = m_nodes.at(static_cast<size_t>(parent));
    node.dongHao = level == CardTreeNode::Building ? value : up.dongHao;
    if (level == CardTreeNode::Unit)
        node.danYuanHao = value;
    const int index = add(std::move(node));
    m_shared.insert(key, index);
    return index;
}

int CardTree::find(const QStringList& path) const
{
    int found = -1;
    const std::vector<int>* level = &m_tops;
    for (const QString& text : path) {
        found = -1;
        for (int index : *level) {
            if (node(index).text == text) {
                found = index;
                break;
            }
        }
        if (found < 0)
            return -1;
        level = &node(found).children;
    }
    return found;
}

CardTreeBuilder::CardTreeBuilder(qsizetype expectedCards)
{
    m_tree.m_nodes.reserve(static_cast<size_t>(expectedCards + expectedCards / 8 + 16));
    CardTreeNode unnamed;
    unnamed.text = CardTree::kUnnamedTop;
    m_tree.add(std::move(unnamed));
}

// The community of each building is known before the first card is placed,
// so a named building lands under its name wherever its cards come in the
// register's order.
void CardTreeBuilder::addCommunity(const CommunityBuilding& row)
{
    auto top = m_topOfName.constFind(row.xiaoQuMing);
    if (top == m_topOfName.constEnd()) {
        CardTreeNode node;
        node.text = row.xiaoQuMing;
        top = m_topOfName.insert(row.xiaoQuMing, m_tree.add(std::move(node)));
    }
    const QString building = numberText(row.dongHao);
    if (!row.dongHao.isNull() && !m_topOfBuilding.contains(building))
        m_topOfBuilding.insert(building, top.value());
}

void CardTreeBuilder::addCard(CardTreeCard card)
{
    if (m_lastBuilding < 0 || !sameNode(m_tree.node(m_lastBuilding), card.dongHao)) {
        const int top = m_topOfBuilding.value(numberText(card.dongHao), 0);
        m_lastBuilding = m_tree.child(top, CardTreeNode::Building, card.dongHao);
        m_lastUnit = -1;
    }
    if (m_lastUnit < 0 || !sameNode(m_tree.node(m_lastUnit), card.danYuanHao))
        m_lastUnit = m_tree.child(m_lastBuilding, CardTreeNode::Unit, card.danYuanHao);
    CardTreeNode& leaf = m_tree.addChild(m_lastUnit);
    leaf.level = CardTreeNode::Holder;
    leaf.text = card.xinMing.toString();
    leaf.dongHao = std::move(card.dongHao);
    leaf.danYuanHao = std::move(card.danYuanHao);
    leaf.xinMing = std::move(card.xinMing);
    leaf.cardId = std::move(card.cardId);
}

CardTree CardTreeBuilder::finish()
{
    m_tree.m_shared = {};
    m_lastBuilding = m_lastUnit = -1;
    return std::move(m_tree);
}

CardTree CardTree::build(const QList<CommunityBuilding>& communities, const QList<CardTreeCard>& cards)
{
    CardTreeBuilder builder(cards.size());
    for (const CommunityBuilding& row : communities)
        builder.addCommunity(row);
    for (const CardTreeCard& card : cards)
        builder.addCard(card);
    return builder.finish();
}

QString CardTreeStatement()
{
    return QStringLiteral(
        "select DongHao, DanYuanHao, XinMing, CardID from ZhuHuCard order by DongHao, DanYuanHao, CardID");
}

CardTreeResult LoadCardTree(TDataModule1& db)
{
    CardTreeResult result;
    const SqlRows names = db.Query(QStringLiteral("select XiaoQuMing, DongHao from XiaoQuXinXi"));
    if (!names.ok) {
        result.error = names.error;
        return result;
    }
    // The cards are placed as they are read: a hundred thousand rows are
    // never held twice, and on the server the tree grows while the rest of
    // the rows are still coming.
    CardTreeBuilder builder;
    for (const QVariantList& row : names.rows)
        builder.addCommunity({ row.value(0).toString(), row.value(1) });
    const bool read = db.QueryEach(
        CardTreeStatement(), {},
        [&builder](const SqlRow& row) {
            builder.addCard({ row.value(0), row.value(1), row.value(2), row.value(3).toString() });
        },
        &result.error);
    if (!read)
        return result;
    result.tree = builder.finish();
    result.ok = true;
    return result;
}

CardDetailsQuery CardDetailsFor(const CardTree& tree, int index)
{
    CardDetailsQuery query;
    QStringList where;
    if (index >= 0 && index < tree.size()) {
        const CardTreeNode& node = tree.node(index);
        if (node.level >= CardTreeNode::Building)
            addCondition(where, query.params, QStringLiteral("DongHao"), node.dongHao);
        if (node.level >= CardTreeNode::Unit)
            addCondition(where, query.params, QStringLiteral("DanYuanHao"), node.danYuanHao);
        if (node.level == CardTreeNode::Holder)
            addCondition(where, query.params, QStringLiteral("XinMing"), node.xinMing);
    }
    query.statement = QStringLiteral("select %1 from ZhuHuCard").arg(kDetailsColumns);
    if (!where.isEmpty())
        query.statement += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    query.statement += QStringLiteral(" order by DongHao, DanYuanHao, CardID");
    return query;
}

QStringList CardDetailsHeaders()
{
    return { QStringLiteral("栋  号"), QStringLiteral("单元号"), QStringLiteral("房  号"), QStringLiteral("卡  号"),
        QStringLiteral("姓  名"), QStringLiteral("关  系"), QStringLiteral("电  话"), QStringLiteral("有效期"),
        QStringLiteral("备  注") };
}

} // namespace desk
