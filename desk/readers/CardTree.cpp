#include "CardTree.h"

namespace desk {

namespace {

// A stored number as the tree writes it; NULL is the empty text.
QString numberText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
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

void CardTreeBuilder::addCard(const CardTreeCard& card)
{
    const QString buildingText = numberText(card.dongHao);
    if (m_lastBuilding < 0 || m_tree.node(m_lastBuilding).text != buildingText) {
        const int top = m_topOfBuilding.value(buildingText, 0);
        m_lastBuilding = m_tree.child(top, CardTreeNode::Building, card.dongHao);
        m_lastUnit = -1;
    }
    if (m_lastUnit < 0 || m_tree.node(m_lastUnit).text != numberText(card.danYuanHao))
        m_lastUnit = m_tree.child(m_lastBuilding, CardTreeNode::Unit, card.danYuanHao);
    CardTreeNode leaf;
    leaf.level = CardTreeNode::Holder;
    leaf.parent = m_lastUnit;
    leaf.text = card.xinMing.toString();
    leaf.dongHao = card.dongHao;
    leaf.danYuanHao = card.danYuanHao;
    leaf.xinMing = card.xinMing;
    leaf.cardId = card.cardId;
    m_tree.add(std::move(leaf));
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
    const SqlRows rows = db.Query(CardTreeStatement());
    if (!rows.ok) {
        result.error = rows.error;
        return result;
    }
    CardTreeBuilder builder(rows.size());
    for (const QVariantList& row : names.rows)
        builder.addCommunity({ row.value(0).toString(), row.value(1) });
    for (const QVariantList& row : rows.rows)
        builder.addCard({ row.value(0), row.value(1), row.value(2), row.value(3).toString() });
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
