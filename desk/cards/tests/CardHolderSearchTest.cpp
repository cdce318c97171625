#include "cards/CardHolderSearch.h"

#include "data/DataModule.h"
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

struct SwipeCase {
    const char* name;
    const char* typed;
    const char* card; // nullptr: refused with `message`
    const char* message;
};

class SwipedCardRead : public ::testing::TestWithParam<SwipeCase> { };

TEST_P(SwipedCardRead, TakesTenCharacterNumbersOnly)
{
    const SwipedCard read = ReadSwipedCard(QString::fromUtf8(GetParam().typed));
    if (GetParam().card) {
        ASSERT_TRUE(read.card.has_value()) << read.message.toStdString();
        EXPECT_EQ(read.card->text(), QString::fromUtf8(GetParam().card));
        EXPECT_TRUE(read.message.isEmpty());
    } else {
        EXPECT_FALSE(read.card.has_value());
        EXPECT_EQ(read.message, QString::fromUtf8(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Swipes, SwipedCardRead,
    ::testing::Values(SwipeCase { "TenDigits", "0001234567", "0001234567", nullptr },
        SwipeCase { "Above24Bits", "4294967295", "0016777215", nullptr },
        SwipeCase { "Short", "1234", nullptr, "操作提示：请输入10位卡号" },
        SwipeCase { "Long", "12345678901", nullptr, "操作提示：请输入10位卡号" },
        SwipeCase { "Letters", "00012345ab", nullptr, "操作提示：请输入正确的卡号" },
        SwipeCase { "Empty", "", nullptr, "操作提示：请输入正确的卡号" }),
    [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
    const char* name;
    CardSearch conditions;
    QStringList cards; // newest first
    const char* message = ""; // the refusal, when not empty
};

// Four cards, the newest last.
class CardHolderSearchRun : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        const struct {
            int b, u, r;
            const char* card;
            const char* name;
        } rows[] = { { 1, 1, 101, "0000000001", "张三" }, { 1, 2, 201, "0000000002", "李四" },
            { 2, 1, 101, "0000001234", "张三丰" }, { 1, 1, 102, "0000000100", "王%五" } };
        for (const auto& r : rows) {
            ASSERT_TRUE(
                m_db.Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) "
                                         "values (:b, :u, :r, :c, :n)"),
                    { { QStringLiteral("b"), r.b }, { QStringLiteral("u"), r.u }, { QStringLiteral("r"), r.r },
                        { QStringLiteral("c"), QString::fromLatin1(r.card) },
                        { QStringLiteral("n"), QString::fromUtf8(r.name) } }));
        }
    }
    void TearDown() override { installPrompt(nullptr); }

    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
    TDataModule1 m_db;
};

TEST_P(CardHolderSearchRun, ListsTheMatchingCardsNewestFirst)
{
    const CardSearchResult found = SearchCardHolders(m_db, GetParam().conditions);
    const QString message = QString::fromUtf8(GetParam().message);
    if (!message.isEmpty()) {
        EXPECT_FALSE(found.ok);
        EXPECT_EQ(found.message, message);
        EXPECT_TRUE(found.rows.isEmpty());
        return;
    }
    ASSERT_TRUE(found.ok) << found.message.toStdString();
    QStringList cards;
    for (const CardRow& row : found.rows)
        cards << row.CardID;
    EXPECT_EQ(cards, GetParam().cards);
}

CardSearch with(std::optional<QString> b, std::optional<QString> u, std::optional<QString> r,
    std::optional<QString> card = {}, std::optional<QString> name = {})
{
    CardSearch s;
    s.DongHao = std::move(b);
    s.DanYuanHao = std::move(u);
    s.FangHao = std::move(r);
    s.CardID = std::move(card);
    s.XinMing = std::move(name);
    // Not a condition of this search: ignored whatever it holds.
    s.DianHua = QStringLiteral("no such telephone");
    return s;
}

const QString k1 = QStringLiteral("0000000001");
const QString k2 = QStringLiteral("0000000002");
const QString k3 = QStringLiteral("0000001234");
const QString k4 = QStringLiteral("0000000100");
const std::nullopt_t no = std::nullopt;

INSTANTIATE_TEST_SUITE_P(Conditions, CardHolderSearchRun,
    ::testing::Values(SearchCase { "NoneTicked", with(no, no, no), { k4, k3, k2, k1 } },
        SearchCase { "Building", with(QStringLiteral("1"), no, no), { k4, k2, k1 } },
        SearchCase { "Flat", with(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("101")), { k1 } },
        SearchCase { "CardContained", with(no, no, no, QStringLiteral("123")), { k3 } },
        SearchCase { "NameContained", with(no, no, no, no, QStringLiteral("张三")), { k3, k1 } },
        SearchCase { "PercentIsLiteral", with(no, no, no, no, QStringLiteral("%")), { k4 } },
        SearchCase { "QuoteFindsNothing", with(no, no, no, no, QStringLiteral("'")), {} },
        SearchCase { "EmptyTextsIgnored", with(no, no, no, QString(), QString()), { k4, k3, k2, k1 } },
        SearchCase {
            "BadBuildingFirst", with(QStringLiteral("x"), QStringLiteral("y"), no), {}, "栋号条件输入错误,操作终止" },
        SearchCase {
            "BadUnit", with(QStringLiteral("1"), QStringLiteral("1 or 1=1"), no), {}, "单元号条件输入错误,操作终止" },
        SearchCase { "BadRoom", with(no, no, QStringLiteral("1.5")), {}, "房号条件输入错误,操作终止" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardHolderPick, ChoosesTheLastSearchWithRowsOrTheClickedCard)
{
    CardHolderPick pick;
    EXPECT_FALSE(pick.chosen().has_value());

    CardSearch byName;
    byName.XinMing = QStringLiteral("张");
    pick.searched(byName, {});
    EXPECT_FALSE(pick.chosen().has_value()) << "a search without result chooses nothing";

    CardRow a;
    a.CardID = QStringLiteral("0000000001");
    CardRow blank; // registered without a number
    pick.searched(byName, { a, blank });
    ASSERT_TRUE(pick.chosen().has_value());
    EXPECT_EQ(pick.chosen()->XinMing, QStringLiteral("张"));
    EXPECT_FALSE(pick.chosen()->CardID.has_value());

    pick.clicked(0);
    ASSERT_TRUE(pick.chosen().has_value());
    EXPECT_EQ(pick.chosen()->CardID, QStringLiteral("0000000001"));
    EXPECT_FALSE(pick.chosen()->XinMing.has_value());

    // A row without a number would widen the search to every card.
    pick.clicked(1);
    EXPECT_EQ(pick.chosen()->XinMing, QStringLiteral("张"));
    EXPECT_FALSE(pick.chosen()->CardID.has_value());

    // No row picked any more: the whole search again.
    pick.clicked(0);
    pick.clicked(-1);
    EXPECT_FALSE(pick.chosen()->CardID.has_value());

    // A new search forgets the click.
    pick.clicked(0);
    pick.searched(byName, { a });
    EXPECT_FALSE(pick.chosen()->CardID.has_value());
}

} // namespace
} // namespace desk::test
