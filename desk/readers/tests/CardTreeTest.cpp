/*
 * Checks how the card tree is built from communities and cards, which cards the details query
 * returns for a node, and how the Qt item model exposes the tree. Most tests fill a scratch
 * database through the ReadersDb helpers, load the tree from it and look nodes up by their path of
 * texts. One test builds the tree from values in memory instead, to control the type of each
 * value.
 */
#include "ReadersFixture.h"

#include "readers/CardTree.h"
#include "readers/CardTreeModel.h"

#include <QAbstractItemModelTester>

namespace desk::testing_readers {
namespace {

// A negative node stands for the invisible root and gives the top nodes. A lookup that failed with
// a negative index would therefore list the tops, which is why some tests assert the index first.
QStringList childTexts(const CardTree& tree, int node)
{
    QStringList out;
    for (int child : node < 0 ? tree.tops() : tree.node(node).children)
        out << tree.node(child).text;
    return out;
}

// Adds the two steps the database tests share: load reads the tree from the scratch database, and
// detailCards runs the details query of a node and keeps the card numbers in the order the query
// returns them.
class CardTreeTest : public ReadersDb {
protected:
    CardTree load()
    {
        CardTreeResult result = LoadCardTree(m_db);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        // The tree is a member of a local, which return would copy, so the move is spelled out.
        return std::move(result.tree);
    }
    QStringList detailCards(const CardTree& tree, int node)
    {
        const CardDetailsQuery query = CardDetailsFor(tree, node);
        const SqlRows rows = m_db.Query(query.statement, query.params);
        EXPECT_TRUE(rows.ok) << rows.error.toStdString();
        QStringList out;
        for (qsizetype r = 0; r < rows.size(); ++r)
            out << rows.value(r, QStringLiteral("CardID")).toString();
        return out;
    }
};

TEST_F(CardTreeTest, CommunitiesTopsAndSharedBuildingAndUnitNodesWithALeafPerCard)
{
    nameBuilding(QStringLiteral("东区"), 1);
    nameBuilding(QStringLiteral("西区"), 7); // a community with no cards yet still shows
    // The cards go in out of order, building 2 first and card 11 before card 10, so the expected
    // order below cannot come from the order of insertion.
    addCard(2, 1, 101, QStringLiteral("0000000020"), QStringLiteral("李四"));
    addCard(1, 1, 101, QStringLiteral("0000000011"), QStringLiteral("张三"));
    addCard(1, 1, 102, QStringLiteral("0000000010"), QStringLiteral("张三"));
    addCard(1, 2, 201, QStringLiteral("0000000012"), QStringLiteral("王五"));
    const CardTree tree = load();

    EXPECT_EQ(childTexts(tree, -1),
        (QStringList { QStringLiteral("小区单元"), QStringLiteral("东区"), QStringLiteral("西区") }));
    // Building 2 belongs to no named community, so it hangs under the general top node 小区单元.
    // Building 1 is named and appears under 东区.
    EXPECT_EQ(childTexts(tree, tree.find({ QStringLiteral("小区单元") })), QStringList { QStringLiteral("2") });
    const int building = tree.find({ QStringLiteral("东区"), QStringLiteral("1") });
    ASSERT_GE(building, 0);
    EXPECT_EQ(childTexts(tree, building), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    // Two cards of one holder in one unit: two leaves, in card-number order.
    const int unit = tree.find({ QStringLiteral("东区"), QStringLiteral("1"), QStringLiteral("1") });
    EXPECT_EQ(childTexts(tree, unit), (QStringList { QStringLiteral("张三"), QStringLiteral("张三") }));
    // Both leaves show the same name, so the card number is what tells them apart: 10 comes before
    // 11 although it was added later and has the higher room.
    EXPECT_EQ(tree.node(tree.node(unit).children.at(0)).cardId, QStringLiteral("0000000010"));
    EXPECT_TRUE(childTexts(tree, tree.find({ QStringLiteral("西区") })).isEmpty());
}

TEST_F(CardTreeTest, ANamedBuildingWhoseCardsListFirstStillLandsUnderItsCommunity)
{
    addCard(1, 1, 101, QStringLiteral("0000000001"), QStringLiteral("甲"));
    addCard(3, 1, 101, QStringLiteral("0000000003"), QStringLiteral("乙"));
    // The community is named after the cards exist, and building 1 sorts ahead of the unnamed
    // building 3. The tree must still place each under its own top node.
    nameBuilding(QStringLiteral("北苑"), 1);
    const CardTree tree = load();
    EXPECT_EQ(childTexts(tree, tree.find({ QStringLiteral("北苑") })), QStringList { QStringLiteral("1") });
    EXPECT_EQ(childTexts(tree, tree.find({ QStringLiteral("小区单元") })), QStringList { QStringLiteral("3") });
}

// Buildings and units are shared by their text, whatever type the engine
// gave the value (integers of either width, text, NULL as the empty text).
TEST(CardTreeBuild, CardsShareBuildingAndUnitNodesByTheirText)
{
    const QVariant none;
    const QList<CardTreeCard> cards {
        { qlonglong(1), qlonglong(1), QStringLiteral("甲"), QStringLiteral("0000000001") },
        { QStringLiteral("1"), 1, QStringLiteral("乙"), QStringLiteral("0000000002") },
        { 1, qlonglong(2), QStringLiteral("丙"), QStringLiteral("0000000003") },
        { qlonglong(1), QStringLiteral("2"), none, QStringLiteral("0000000004") },
        { none, none, QStringLiteral("丁"), QStringLiteral("0000000005") },
        { QString(), qlonglong(3), QStringLiteral("戊"), QStringLiteral("0000000006") },
        { qlonglong(10), qlonglong(1), QStringLiteral("己"), QStringLiteral("0000000007") },
    };
    // Without communities there is a single top node, and the seven cards hang below it.
    const CardTree tree = CardTree::build({}, cards);
    const int top = tree.tops().front();
    // Buildings keep the order in which the cards first mention them; sorting by text would have
    // put the empty one first. The number 1 and the text "1" make one node.
    EXPECT_EQ(childTexts(tree, top), (QStringList { QStringLiteral("1"), QString(), QStringLiteral("10") }));
    const int one = tree.find({ CardTree::kUnnamedTop, QStringLiteral("1") });
    EXPECT_EQ(childTexts(tree, one), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_EQ(childTexts(tree, tree.find({ CardTree::kUnnamedTop, QStringLiteral("1"), QStringLiteral("2") })),
        (QStringList { QStringLiteral("丙"), QString() }));
    // A NULL building and an empty one share the node with the empty text. Its units come from the
    // fifth card (NULL) and the sixth (3).
    EXPECT_EQ(childTexts(tree, tree.find({ CardTree::kUnnamedTop, QString() })),
        (QStringList { QString(), QStringLiteral("3") }));
    const CardTreeNode& leaf = tree.node(
        tree.node(tree.find({ CardTree::kUnnamedTop, QStringLiteral("10"), QStringLiteral("1") })).children.at(0));
    EXPECT_EQ(leaf.cardId, QStringLiteral("0000000007"));
    EXPECT_EQ(leaf.xinMing.toString(), QStringLiteral("己"));
    EXPECT_EQ(leaf.dongHao.toInt(), 10);
    // One top, three buildings (1, empty, 10), five units (two under 1, two under the empty one,
    // one under 10) and a leaf for each of the seven cards.
    EXPECT_EQ(tree.size(), 1 + 3 + 5 + 7);
}

// Walks down the levels with one set of cards. The general top lists the cards of named buildings
// too, and the order is building, unit, card number: card 13 of unit 1 comes before card 12 of
// unit 2. A holder's leaf gives the cards of that name in the unit, so 张三 yields two.
TEST_F(CardTreeTest, DetailsListTheCardsOfTheNodeByLevel)
{
    nameBuilding(QStringLiteral("东区"), 1);
    addCard(1, 1, 101, QStringLiteral("0000000011"), QStringLiteral("张三"));
    addCard(1, 1, 102, QStringLiteral("0000000010"), QStringLiteral("张三"));
    addCard(1, 1, 103, QStringLiteral("0000000013"), QStringLiteral("赵六"));
    addCard(1, 2, 201, QStringLiteral("0000000012"), QStringLiteral("王五"));
    addCard(2, 1, 101, QStringLiteral("0000000020"), QStringLiteral("张三' or '1'='1"));
    const CardTree tree = load();

    struct Case {
        QStringList path;
        QStringList cards;
    };
    const Case cases[] = {
        { { QStringLiteral("小区单元") },
            { QStringLiteral("0000000010"), QStringLiteral("0000000011"), QStringLiteral("0000000013"),
                QStringLiteral("0000000012"), QStringLiteral("0000000020") } },
        { { QStringLiteral("东区"), QStringLiteral("1") },
            { QStringLiteral("0000000010"), QStringLiteral("0000000011"), QStringLiteral("0000000013"),
                QStringLiteral("0000000012") } },
        { { QStringLiteral("东区"), QStringLiteral("1"), QStringLiteral("1") },
            { QStringLiteral("0000000010"), QStringLiteral("0000000011"), QStringLiteral("0000000013") } },
        { { QStringLiteral("东区"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("张三") },
            { QStringLiteral("0000000010"), QStringLiteral("0000000011") } },
        // The holder's name is a bound value, never part of the statement.
        { { QStringLiteral("小区单元"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("张三' or '1'='1") },
            { QStringLiteral("0000000020") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(QLatin1Char('/')).toStdString());
        const int node = tree.find(c.path);
        // Stops at a path that is not in the tree, before the index is used for a query.
        ASSERT_GE(node, 0);
        EXPECT_EQ(detailCards(tree, node), c.cards);
        EXPECT_FALSE(CardDetailsFor(tree, node).statement.contains(QStringLiteral("张三")));
    }
}

TEST_F(CardTreeTest, ModelPassesTheTesterAndMapsIndexesToNodes)
{
    nameBuilding(QStringLiteral("东区"), 1);
    // Spreads 30 cards over three buildings, two units and four names, with numbers padded to ten
    // digits. Building 1, unit 1 receives i = 0, 6, 12, 18 and 24, so the first child exists at
    // each level used below.
    for (int i = 0; i < 30; ++i)
        addCard(1 + i % 3, 1 + i % 2, 100 + i, QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')),
            QStringLiteral("住户%1").arg(i % 4));
    CardTreeModel model;
    // Attached before the first tree is set, so the tester also watches the change from empty to
    // filled and the replacement of one tree by another. In Fatal mode a broken model rule aborts
    // the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTree(load());
    model.setTree(load());
    ASSERT_EQ(model.rowCount(), 2);
    // Row 0 is the general top 小区单元; the named community follows it.
    const QModelIndex top = model.index(1, 0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("东区"));
    const QModelIndex building = model.index(0, 0, top);
    const QModelIndex unit = model.index(0, 0, building);
    const QModelIndex leaf = model.index(0, 0, unit);
    EXPECT_EQ(leaf.data(CardTreeModel::LevelRole).toInt(), CardTreeNode::Holder);
    EXPECT_EQ(leaf.parent(), unit);
    EXPECT_EQ(model.indexOf(model.nodeOf(leaf)), leaf);
    EXPECT_EQ(model.rowCount(leaf), 0);
}

} // namespace
} // namespace desk::testing_readers
