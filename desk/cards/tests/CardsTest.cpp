/*
 * Checks how card texts become numbers, device commands, holder records and swipe states. The
 * first tables need no database: they normalise a text and build the command bytes, and one test
 * sends commands through a DeviceLink to a fake service. CardLookups fills the resident table and
 * the card register with overlapping rows, and the look-up, batch and state tests read them to
 * show which table and which row supplies a value.
 */
#include "cards/Cards.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "shell/Prompt.h"
#include "testkit/FakeService.h"
#include "testkit/ScriptedPrompt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

struct NormaliseCase {
    const char* name;
    QString text;
    std::optional<QString> expected;
};
void PrintTo(const NormaliseCase& c, std::ostream* os)
{
    *os << c.name;
}

class NormaliseTable : public ::testing::TestWithParam<NormaliseCase> { };

TEST_P(NormaliseTable, Normalises)
{
    EXPECT_EQ(NormaliseCardID(GetParam().text), GetParam().expected);
}

// A text is refused unless it is a whole decimal number within 64 bits, so 0x12 and 12ab give
// nothing. Otherwise the low 24 bits are kept: 4294967295 gives 16777215, and 4294967296, one
// more, gives 0.
INSTANTIATE_TEST_SUITE_P(CardNumbers, NormaliseTable,
    ::testing::Values(NormaliseCase { "Eight", QStringLiteral("87654321"), QStringLiteral("0003768241") },
        NormaliseCase { "All32Bits", QStringLiteral("4294967295"), QStringLiteral("0016777215") },
        NormaliseCase { "Just24BitsPlusOne", QStringLiteral("16777216"), QStringLiteral("0000000000") },
        NormaliseCase { "MinusOne", QStringLiteral("-1"), QStringLiteral("0016777215") },
        NormaliseCase { "Small", QStringLiteral("12"), QStringLiteral("0000000012") },
        NormaliseCase { "AlreadyNormal", QStringLiteral("0003768241"), QStringLiteral("0003768241") },
        NormaliseCase { "Above32Bits", QStringLiteral("4294967296"), QStringLiteral("0000000000") },
        NormaliseCase { "Letters", QStringLiteral("12ab"), std::nullopt },
        NormaliseCase { "Hex", QStringLiteral("0x12"), std::nullopt },
        NormaliseCase { "Empty", QString(), std::nullopt },
        NormaliseCase { "Beyond64Bits", QStringLiteral("99999999999999999999"), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
    const char* name;
    quint8 code;
    QString card;
    QString building;
    QString unit;
    QByteArray expected;
};
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandTable : public ::testing::TestWithParam<CommandCase> { };

// Comparing hex texts instead of raw arrays makes a mismatch print as readable byte pairs.
TEST_P(CommandTable, BuildsTheTwelveBytes)
{
    const CommandCase& c = GetParam();
    const auto card = CardNumber::parse(c.card);
    ASSERT_TRUE(card);
    EXPECT_EQ(CardCommand(c.code, *card, c.building, c.unit).toHex(' '), c.expected.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(CardCommands, CommandTable,
    ::testing::Values(CommandCase { "Add", kCommandCardAdd, QStringLiteral("0003768241"), QStringLiteral("12"),
                          QStringLiteral("3"), QByteArray::fromHex("5A700C120300 00B17F3900C0") },
        // The card travels as its 24-bit number: 4294967295 is card 0016777215.
        CommandCase { "DeleteAll32BitsBuilding100NoUnit", kCommandCardDelete, QStringLiteral("4294967295"),
            QStringLiteral("100"), QString(), QByteArray::fromHex("5A710C00FF0000FFFFFF0027") }),
    [](const auto& info) { return std::string(info.param.name); });

// Sends twice over one link, first with the service working and then with it failing. The failed
// send must return false and show one message; as that is the whole prompt list, the successful
// send showed none.
TEST(CardSend, CommandTravelsAsThePayloadOfOneFrame)
{
    ScriptedPrompt prompt;
    installPrompt(&prompt);
    testkit::FakeService service;
    DeviceLink link(&service, nullptr);
    const CardNumber card = *CardNumber::parse(u"0003768241");
    EXPECT_TRUE(SendCardDelete(link, card, QStringLiteral("12"), QStringLiteral("3")));
    ASSERT_EQ(service.sent.size(), 1);
    // The 12-byte command starts at offset 7 of the frame. Its second byte, the command code, is
    // therefore at index 8, which the check on the failed send uses.
    EXPECT_EQ(
        service.sent[0].mid(7, 12), CardCommand(kCommandCardDelete, card, QStringLiteral("12"), QStringLiteral("3")));

    // The fake records a frame even when it reports failure, which is why sent[1] exists below.
    service.succeed = false;
    EXPECT_FALSE(SendCardAdd(link, card, QStringLiteral("12"), QStringLiteral("3")));
    EXPECT_EQ(service.sent[1][8], char(kCommandCardAdd));
    EXPECT_EQ(prompt.texts(), QStringList { QStringLiteral("错误：网络连接失败，请稍候操作") });
    installPrompt(nullptr);
}

class CardLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        // A card in both registers: the resident's name and room win.
        addResident(QStringLiteral("0000000001"), QStringLiteral("住户甲"), 101);
        // Room 909 is a decoy: the resident's 101 must come out, while building, unit and expiry
        // come from this row.
        addCard(QStringLiteral("0000000001"), QStringLiteral("持卡甲"), 1, 2, 909, QDate(2030, 5, 6));
        // A card in the card register only.
        addCard(QStringLiteral("0000000002"), QStringLiteral("持卡乙"), 3, 4, 202, QDate(2031, 1, 2));
        // A resident with no name: "Null", the card register is not consulted.
        addResident(QStringLiteral("0000000003"), QVariant(), 303);
        addCard(QStringLiteral("0000000003"), QStringLiteral("持卡丙"), 5, 6, 0, QDate(2032, 1, 1));
        // A card without name or expiry, registered twice: the first row counts.
        addCard(QStringLiteral("0000000004"), QVariant(), 7, 8, 404, QVariant());
        addCard(QStringLiteral("0000000004"), QStringLiteral("后来"), 9, 9, 999, QDate(2040, 1, 1));
        // A quote in a card number is only data.
        addCard(QStringLiteral("00'%"), QStringLiteral("引号"), 1, 1, 1, QDate(2030, 1, 1));
    }

    // Residents get building 50 and unit 60, values that no case expects, so a look-up that took
    // them from ZhuHuXinXi instead of ZhuHuCard would fail.
    void addResident(const QString& card, const QVariant& name, int room)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuXinXi (CardID, XinMing, FangHao, DongHao, DanYuanHao) "
                                             "values (:c, :n, :f, 50, 60)"),
            { { QStringLiteral("c"), card }, { QStringLiteral("n"), name }, { QStringLiteral("f"), room } }));
    }
    // Name and expiry are variants so that an empty QVariant can be bound as SQL null for the
    // cases with a missing name or date.
    void addCard(const QString& card, const QVariant& name, int building, int unit, int room, const QVariant& expiry)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, XinMing, DongHao, DanYuanHao, FangHao, "
                                             "ExpDate, GuanXi) values (:c, :n, :d, :u, :f, :e, '')"),
            { { QStringLiteral("c"), card }, { QStringLiteral("n"), name }, { QStringLiteral("d"), building },
                { QStringLiteral("u"), unit }, { QStringLiteral("f"), room }, { QStringLiteral("e"), expiry } }));
    }

    QTemporaryDir m_dir;
    TDataModule1 m_db;
};

struct LookupCase {
    const char* name;
    QString card;
    QString xinMing;
    int fangHao;
    int dongHao;
    int danYuanHao;
    // kNoCardExpDate stands both for a card without a date and for an unknown card; recExpDate
    // tells them apart, as it is empty for the unknown one.
    QDate expDate;
    QString recExpDate; // GetCardRec's text; empty CardID when unregistered
    bool registered;
};
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookupTable : public CardLookups, public ::testing::WithParamInterface<LookupCase> { };

// Asks the single look-ups, the record and the combined holder about the same card. The holder's
// own XinMing must follow CardXinMing(), which says Null for a missing name, while holder.rec must
// follow GetCardRec().
TEST_P(LookupTable, LooksUpTheHolder)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(CardXinMing(m_db, c.card), c.xinMing);
    EXPECT_EQ(CardFangHao(m_db, c.card), c.fangHao);
    EXPECT_EQ(CardDongHao(m_db, c.card), c.dongHao);
    EXPECT_EQ(CardDanYuanHao(m_db, c.card), c.danYuanHao);
    EXPECT_EQ(CardExpDate(m_db, c.card), c.expDate);

    const TZhuHuCardRec rec = GetCardRec(m_db, c.card);
    EXPECT_EQ(rec.CardID.isEmpty(), !c.registered);
    EXPECT_EQ(rec.ExpDate, c.recExpDate);

    // The combined look-up of the swipe intake agrees with the single ones.
    const CardHolder holder = LookUpCardHolder(m_db, c.card);
    EXPECT_EQ(holder.registered(), c.registered);
    EXPECT_EQ(holder.XinMing, c.xinMing);
    EXPECT_EQ(holder.FangHao, c.fangHao);
    EXPECT_EQ(holder.DongHao, c.dongHao);
    EXPECT_EQ(holder.DanYuanHao, c.danYuanHao);
    EXPECT_EQ(holder.ExpDate, c.expDate);
    EXPECT_EQ(holder.rec.ExpDate, rec.ExpDate);
    EXPECT_EQ(holder.rec.XinMing, rec.XinMing);
}

// Card 0000000004 takes 7, 8 and 404 from its first row, and as that row has no expiry, the later
// row's 2040 date must not fill in. A lone percent sign finds nothing although several cards are
// stored.
INSTANTIATE_TEST_SUITE_P(Cards, LookupTable,
    ::testing::Values(LookupCase { "ResidentFirst", QStringLiteral("0000000001"), QStringLiteral("住户甲"), 101, 1, 2,
                          QDate(2030, 5, 6), QStringLiteral("2030/05/06"), true },
        LookupCase { "CardRegisterOnly", QStringLiteral("0000000002"), QStringLiteral("持卡乙"), 202, 3, 4,
            QDate(2031, 1, 2), QStringLiteral("2031/01/02"), true },
        LookupCase { "ResidentWithoutName", QStringLiteral("0000000003"), QStringLiteral("Null"), 303, 5, 6,
            QDate(2032, 1, 1), QStringLiteral("2032/01/01"), true },
        LookupCase { "NoNameNoExpiryFirstRow", QStringLiteral("0000000004"), QStringLiteral("Null"), 404, 7, 8,
            kNoCardExpDate, QStringLiteral("2020/12/30"), true },
        LookupCase { "QuoteIsData", QStringLiteral("00'%"), QStringLiteral("引号"), 1, 1, 1, QDate(2030, 1, 1),
            QStringLiteral("2030/01/01"), true },
        LookupCase { "PercentIsNoWildcard", QStringLiteral("%"), QStringLiteral("Null"), 0, 0, 0, kNoCardExpDate,
            QString(), false },
        LookupCase { "Unknown", QStringLiteral("0000000099"), QStringLiteral("Null"), 0, 0, 0, kNoCardExpDate,
            QString(), false }),
    [](const auto& info) { return std::string(info.param.name); });

// The swipe intake looks up a whole batch at once: each card gets the
// holder the one-card look-up gives, in the batch's order, across groups,
// with a card repeated and one registered twice (its first row counts).
TEST_F(CardLookups, BatchLookUpAgreesWithTheOneCardLookUp)
{
    // Registered cards, two unknown ones and one with a quote lie side by side, so a holder
    // assigned to the wrong position shows up.
    const QStringList known { QStringLiteral("0000000004"), QStringLiteral("0000000001"), QStringLiteral("%"),
        QStringLiteral("0000000002"), QStringLiteral("00'%"), QStringLiteral("0000000099"),
        QStringLiteral("0000000003") };
    for (const qsizetype size : { 1, 3, 16, 17, 40 }) {
        // The traces put the batch size and the card into a failure message, which the comparisons
        // alone would not show.
        SCOPED_TRACE(size);
        QStringList cards;
        // Steps of 3 through 7 cards reach every card before repeating, at positions 0, 3, 6, 2,
        // 5, 1, 4. Batches of 16 and more therefore hold each card at least twice.
        for (qsizetype i = 0; i < size; ++i)
            cards << known.at((i * 3) % known.size());
        const QList<CardHolder> holders = LookUpCardHolders(m_db, cards);
        // Must be fatal, since the loop below indexes holders by the position in cards.
        ASSERT_EQ(holders.size(), cards.size());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(cards[i].toStdString());
            const CardHolder one = LookUpCardHolder(m_db, cards[i]);
            EXPECT_EQ(holders[i].registered(), one.registered());
            EXPECT_EQ(holders[i].XinMing, one.XinMing);
            EXPECT_EQ(holders[i].FangHao, one.FangHao);
            EXPECT_EQ(holders[i].DongHao, one.DongHao);
            EXPECT_EQ(holders[i].DanYuanHao, one.DanYuanHao);
            EXPECT_EQ(holders[i].ExpDate, one.ExpDate);
            EXPECT_EQ(holders[i].expiry, one.expiry);
            EXPECT_EQ(holders[i].rec.XinMing, one.rec.XinMing);
            EXPECT_EQ(holders[i].rec.ExpDate, one.rec.ExpDate);
        }
    }
    EXPECT_TRUE(LookUpCardHolders(m_db, {}).isEmpty());
}

// The record keeps a null name empty, where CardXinMing() turns the same null into the text Null.
// Building 7 and room 404 show that the first of the card's two rows was copied.
TEST_F(CardLookups, RecordCopiesNullTextsAsEmpty)
{
    const TZhuHuCardRec rec = GetCardRec(m_db, QStringLiteral("0000000004"));
    EXPECT_EQ(rec.CardID, QStringLiteral("0000000004"));
    EXPECT_TRUE(rec.XinMing.isEmpty());
    EXPECT_EQ(rec.DongHao, 7);
    EXPECT_EQ(rec.FangHao, 404);
}

struct StateCase {
    const char* name;
    QString card;
    QByteArray report;
    QString expected;
};
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateTable : public CardLookups, public ::testing::WithParamInterface<StateCase> { };

// Registration and the report's verdict together pick one of four texts. Card 0000000002 gives
// both 注册卡 and 过期卡 with the same stored expiry, so the report and not the date decides between
// them.
TEST_P(StateTable, TellsTheSwipesState)
{
    EXPECT_EQ(CardStateText(m_db, GetParam().card, GetParam().report), GetParam().expected);
}

const QByteArray kAccepted = QByteArray(11, '\0') + '\x01';
// Appending a char is what makes this report twelve bytes long. A string literal holding just the
// zero would end at once and add nothing.
const QByteArray kRefused = QByteArray(11, '\0') + '\x00';
const QByteArray kTwo = QByteArray(11, '\0') + '\x02';

// A last byte of 1 alone counts as accepted: 2 is treated like 0, and a report cut to 11 bytes,
// which has lost that byte, is treated as refused too.
INSTANTIATE_TEST_SUITE_P(Swipes, StateTable,
    ::testing::Values(
        StateCase { "RegisteredAccepted", QStringLiteral("0000000002"), kAccepted, QStringLiteral("注册卡") },
        StateCase { "RegisteredRefused", QStringLiteral("0000000002"), kRefused, QStringLiteral("过期卡") },
        StateCase { "RegisteredOtherVerdict", QStringLiteral("0000000002"), kTwo, QStringLiteral("过期卡") },
        StateCase { "UnknownAccepted", QStringLiteral("0000000099"), kAccepted, QStringLiteral("有效卡") },
        StateCase { "UnknownRefused", QStringLiteral("0000000099"), kRefused, QStringLiteral("无效卡") },
        StateCase {
            "ShortReportIsNotAccepted", QStringLiteral("0000000002"), kAccepted.left(11), QStringLiteral("过期卡") }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
