/*
 * Runs the card number type and the card register through tables of cases, the latter against a
 * scratch database. A table pairs a case struct with one test body, and Register adds the helpers
 * that the database tests share. Cases start from one valid entry() and change the fields they are
 * about, so a refusal can be traced to its field. The database tests then call the add, edit,
 * search or delete functions and read the stored rows back, which shows whether a refused call
 * changed the table.
 */
#include "cards/CardRegister.h"
#include "CardsFixture.h"
#include "cards/CardNumber.h"
#include "cards/Cards.h"

#include <ostream>

using namespace desk;
using desk::testing_cards::CardsDb;

namespace {

// Gives each case a readable name in the test list. gtest wants these names unique within a suite
// and free of signs, hence MinusOne and not "-1".
template <typename T> std::string caseName(const ::testing::TestParamInfo<T>& info)
{
    return std::string(info.param.name);
}

// --- The card-number type -------------------------------------------------

struct NumberCase {
    const char* name;
    QString text;
    std::optional<quint32> value; // nothing: refused
};
// gtest finds this overload by argument type and prints the case name on a failure; without it the
// struct would be dumped as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}
class CardNumberTable : public ::testing::TestWithParam<NumberCase> { };

// Holds the routes to one number against each other: 12345678 must give the text 0012345678 both
// from text() and from NormaliseCardID().
TEST_P(CardNumberTable, ParsesByTheEntryBoxRule)
{
    const NumberCase& c = GetParam();
    const auto number = CardNumber::parse(c.text);
    // Must be fatal: past this point both sides hold a value or neither does, so dereferencing
    // c.value below is valid.
    ASSERT_EQ(number.has_value(), c.value.has_value());
    if (!number)
        return;
    EXPECT_EQ(number->value(), *c.value);
    EXPECT_LE(number->value(), CardNumber::kMaxValue);
    EXPECT_EQ(number->text().size(), 10);
    EXPECT_EQ(number->text().toUInt(), *c.value);
    EXPECT_EQ(NormaliseCardID(c.text), number->text());
    EXPECT_TRUE(CardNumber::isCanonical(number->text()));
}

// The results follow from reading a signed 64-bit number and keeping its low 24 bits.
// 9223372036854775808 is one above the signed maximum and is refused, while -9223372036854775808
// fits and leaves 0. 87654321 less five times 16777216 gives 3768241.
INSTANTIATE_TEST_SUITE_P(BadAndGoodInput, CardNumberTable,
    ::testing::Values(NumberCase { "Empty", QString(), std::nullopt },
        NumberCase { "Letters", QStringLiteral("abc"), std::nullopt },
        NumberCase { "DigitsThenLetters", QStringLiteral("123abc"), std::nullopt },
        NumberCase { "Overflows64Bits", QStringLiteral("9223372036854775808"), std::nullopt },
        NumberCase { "FarBeyond64Bits", QStringLiteral("99999999999999999999"), std::nullopt },
        NumberCase { "Decimal", QStringLiteral("12.5"), std::nullopt },
        NumberCase { "MinusOne", QStringLiteral("-1"), 0xFFFFFFu },
        NumberCase { "Negative64", QStringLiteral("-9223372036854775808"), 0u },
        NumberCase { "Max24Bits", QStringLiteral("16777215"), 16777215u },
        NumberCase { "Just24BitsPlusOne", QStringLiteral("16777216"), 0u },
        NumberCase { "EightDigits", QStringLiteral("12345678"), 12345678u },
        NumberCase { "ThirtyTwoBits", QStringLiteral("87654321"), 3768241u }),
    caseName<NumberCase>);

// Canonical takes both exactly ten digits and a value of at most 16777215. Length alone is not
// enough, and a leading space does not stand in for a zero.
TEST(CardNumberForm, OnlyTheTenDigitTextIsCanonical)
{
    EXPECT_TRUE(CardNumber::isCanonical(u"0012345678"));
    EXPECT_FALSE(CardNumber::isCanonical(u"12345678"));
    EXPECT_FALSE(CardNumber::isCanonical(u"0087654321")); // above 24 bits
    EXPECT_FALSE(CardNumber::isCanonical(u""));
    EXPECT_FALSE(CardNumber::isCanonical(u" 012345678"));
}

// --- The register ----------------------------------------------------------

CardEntry entry(const QString& card, const QString& name = QStringLiteral("张三"))
{
    // The entry is valid as it stands, so a case that spoils one field is refused for that field.
    // GuanXi stays unset, which the edit test below relies on.
    CardEntry e;
    e.DongHao = QStringLiteral("3");
    e.DanYuanHao = QStringLiteral("2");
    e.FangHao = QStringLiteral("101");
    e.CardID = card;
    e.XinMing = name;
    e.DianHua = QStringLiteral("13800000000");
    e.BeiZhu = QStringLiteral("备注");
    e.ExpDate = QDate(2050, 12, 30);
    return e;
}

class Register : public CardsDb {
protected:
    // Adds an entry that must be accepted and returns its idx. The check is EXPECT because gtest's
    // ASSERT macros return without a value and do not compile in a function returning int.
    int add(const CardEntry& e)
    {
        const CardRegisterResult r = AddCard(m_db, e);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return r.idx;
    }
    // Sorting by idx gives the cards in the order they were added, which the list comparisons
    // depend on. A null CardID reads as empty text.
    QStringList storedCards()
    {
        const SqlRows rows = m_db.Query(QStringLiteral("select CardID from ZhuHuCard order by idx"));
        QStringList out;
        for (qsizetype i = 0; i < rows.size(); ++i)
            out.append(rows.value(i, QStringLiteral("CardID")).toString());
        return out;
    }
};

struct AddCase {
    const char* name;
    CardEntry entry;
    QString message; // empty: added
    QString stored; // the CardID stored
};
void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}
// WithParamInterface adds just the parameter: CardsDb already derives from ::testing::Test, and
// TestWithParam would bring in a second copy of that base.
class AddTable : public Register, public ::testing::WithParamInterface<AddCase> { };

// Card 0000000042 is stored first, so the full list can be compared after each add. After a
// refusal it must still be the only row.
TEST_P(AddTable, StoresOnlyTheTenDigitFormAndRefusesTheRest)
{
    const AddCase& c = GetParam();
    // A card registered already, typed in its full form.
    add(entry(QStringLiteral("0000000042")));
    const CardRegisterResult r = AddCard(m_db, c.entry);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.ok, c.message.isEmpty());
    if (c.message.isEmpty()) {
        EXPECT_EQ(storedCards(), (QStringList { QStringLiteral("0000000042"), c.stored }));
    } else
        EXPECT_EQ(storedCards(), QStringList { QStringLiteral("0000000042") });
}

// Changes a copy and returns it, so calls can be nested to set several fields; the pointer to
// member picks the field.
CardEntry with(CardEntry e, QString CardEntry::*field, const QString& value)
{
    e.*field = value;
    return e;
}

// 42 is refused because it normalises to the 0000000042 already stored: duplicates are found by
// number, not by typed text. BadRoomFirst has a bad card, room and building at once and pins the
// order of the checks, as the room message is the one reported.
INSTANTIATE_TEST_SUITE_P(Add, AddTable,
    ::testing::Values(
        AddCase { "ShortFormNormalised", entry(QStringLiteral("12345678")), {}, QStringLiteral("0012345678") },
        AddCase { "AlreadyNormal", entry(QStringLiteral("0012345678")), {}, QStringLiteral("0012345678") },
        AddCase { "ThirtyTwoBitReaderNumber", entry(QStringLiteral("87654321")), {}, QStringLiteral("0003768241") },
        AddCase { "SameCardUnderAnotherText", entry(QStringLiteral("42")), kCardTakenText, {} },
        AddCase { "EmptyCard", entry(QString()), kBadCardText, {} },
        AddCase { "LettersCard", entry(QStringLiteral("12ab")), kBadCardText, {} },
        AddCase { "OverflowCard", entry(QStringLiteral("99999999999999999999")), kBadCardText, {} },
        AddCase { "NegativeCard", entry(QStringLiteral("-1")), {}, QStringLiteral("0016777215") },
        AddCase { "Beyond24BitsCard", entry(QStringLiteral("16777216")), {}, QStringLiteral("0000000000") },
        AddCase { "BadRoomFirst",
            with(with(entry(QStringLiteral("x")), &CardEntry::FangHao, QStringLiteral("1a")), &CardEntry::DongHao,
                QStringLiteral("b")),
            kBadRoomText, {} },
        AddCase { "BadBuilding", with(entry(QStringLiteral("1")), &CardEntry::DongHao, QStringLiteral("b")),
            kBadBuildingText, {} },
        AddCase { "BadUnit", with(entry(QStringLiteral("1")), &CardEntry::DanYuanHao, QString()), kBadUnitText, {} }),
    caseName<AddCase>);

struct TextCase {
    const char* name;
    QString text;
};
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}
class TextTable : public Register, public ::testing::WithParamInterface<TextCase> { };

// Sends one awkward text through add, read, search and edit. A plain row with another name and
// phone stands beside it, so a search that matches too much returns two rows.
TEST_P(TextTable, NamesAndRemarksAreStoredAndFoundAsTyped)
{
    const QString& text = GetParam().text;
    add(entry(QStringLiteral("1"), QStringLiteral("其他人")));
    CardEntry e = entry(QStringLiteral("2"), text);
    e.BeiZhu = text;
    e.DianHua = text;
    const int idx = add(e);
    const auto row = CardRowByIdx(m_db, idx);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->XinMing, text);
    EXPECT_EQ(row->BeiZhu, text);

    // The "contains" search matches the text itself: no wildcard, no quote.
    CardSearch search;
    search.XinMing = text;
    const CardSearchResult found = SearchCards(m_db, search);
    ASSERT_TRUE(found.ok) << found.message.toStdString();
    ASSERT_EQ(found.rows.size(), 1);
    EXPECT_EQ(found.rows[0].idx, idx);
    search = {};
    search.DianHua = text;
    EXPECT_EQ(SearchCards(m_db, search).rows.size(), 1);

    // An edit writes it back unchanged.
    e.CardID = QStringLiteral("0000000002");
    EXPECT_TRUE(EditCard(m_db, idx, e).ok);
    EXPECT_EQ(CardRowByIdx(m_db, idx)->BeiZhu, text);
}

// A percent sign taken as a wildcard would also find the plain row. A quote would end the string
// literal if the text were pasted into the SQL, and the emoji takes two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(Texts, TextTable,
    ::testing::Values(TextCase { "Quotes", QStringLiteral("O'Brien \"x\" '') or 1=1 --") },
        TextCase { "Percent", QStringLiteral("%") }, TextCase { "Underscore", QStringLiteral("a_b") },
        TextCase { "Bang", QStringLiteral("!%!") }, TextCase { "Emoji", QStringLiteral("王😀五") },
        TextCase { "TenThousand", QString(10000, QChar(u'长')) }),
    caseName<TextCase>);

struct SearchCase {
    const char* name;
    CardSearch search;
    QString message;
    QStringList cards; // newest first
};
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}
class SearchTable : public Register, public ::testing::WithParamInterface<SearchCase> { };

// The cards go in as 11, 12 and 123, and only 12 is in building 4. Comparing whole lists checks
// the newest-first order as well as the selection.
TEST_P(SearchTable, FindsByTheTickedConditions)
{
    add(entry(QStringLiteral("11"), QStringLiteral("张三")));
    add(with(entry(QStringLiteral("12"), QStringLiteral("李四")), &CardEntry::DongHao, QStringLiteral("4")));
    add(entry(QStringLiteral("123"), QStringLiteral("张五")));
    const CardSearchResult r = SearchCards(m_db, GetParam().search);
    EXPECT_EQ(r.message, GetParam().message);
    QStringList cards;
    for (const CardRow& row : r.rows)
        cards.append(row.CardID);
    EXPECT_EQ(cards, GetParam().cards);
}

// Ticks a single condition. An optional that holds an empty string still counts as ticked, which
// is how BadRoom gets its refusal.
CardSearch searchOf(std::optional<QString> CardSearch::*field, const QString& value)
{
    CardSearch s;
    s.*field = value;
    return s;
}

// A ticked building or room must be a number, so 四 and an empty room are refused, whereas an empty
// name is no condition at all. CardContains looks for 12 anywhere in the ten digits: 0000000012
// and 0000000123 match, 0000000011 does not.
INSTANTIATE_TEST_SUITE_P(Search, SearchTable,
    ::testing::Values(
        SearchCase { "NothingTickedFindsAll", {}, {},
            { QStringLiteral("0000000123"), QStringLiteral("0000000012"), QStringLiteral("0000000011") } },
        SearchCase {
            "Building", searchOf(&CardSearch::DongHao, QStringLiteral("4")), {}, { QStringLiteral("0000000012") } },
        SearchCase { "BadBuilding", searchOf(&CardSearch::DongHao, QStringLiteral("四")),
            QStringLiteral("栋号条件输入错误,操作终止"), {} },
        SearchCase {
            "BadRoom", searchOf(&CardSearch::FangHao, QString()), QStringLiteral("房号条件输入错误,操作终止"), {} },
        SearchCase { "CardContains", searchOf(&CardSearch::CardID, QStringLiteral("12")), {},
            { QStringLiteral("0000000123"), QStringLiteral("0000000012") } },
        SearchCase { "EmptyTextIgnored", searchOf(&CardSearch::XinMing, QString()), {},
            { QStringLiteral("0000000123"), QStringLiteral("0000000012"), QStringLiteral("0000000011") } },
        SearchCase { "NameContains", searchOf(&CardSearch::XinMing, QStringLiteral("张")), {},
            { QStringLiteral("0000000123"), QStringLiteral("0000000011") } }),
    caseName<SearchCase>);

// Follows one row through two edits. The first entry has no GuanXi and no expiry: the stored
// relation must survive and ExpDate must stay null. The second sets GuanXi and must overwrite the
// relation.
TEST_F(Register, EditLeavesTheRelationAndWritesNoExpiryBackAsNull)
{
    const int idx = add(entry(QStringLiteral("7")));
    // The card window stored the relation and there is no expiry.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("update ZhuHuCard set GuanXi = '儿子', ExpDate = null, DianHua = null"), {}));
    const auto row = CardRowByIdx(m_db, idx);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->ExpDate.has_value());
    EXPECT_EQ(row->DianHua, QString());

    CardEntry e = entry(row->CardID, QStringLiteral("新名字"));
    e.ExpDate = row->ExpDate;
    e.DianHua = row->DianHua;
    ASSERT_TRUE(EditCard(m_db, idx, e).ok);
    const SqlRows stored = m_db.Query(QStringLiteral("select GuanXi, ExpDate, XinMing from ZhuHuCard"));
    EXPECT_EQ(stored.value(0, QStringLiteral("GuanXi")).toString(), QStringLiteral("儿子"));
    EXPECT_TRUE(stored.value(0, QStringLiteral("ExpDate")).isNull());
    EXPECT_EQ(stored.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("新名字"));
    // The card window's edit writes its relation box.
    e.GuanXi = QStringLiteral("女儿");
    ASSERT_TRUE(EditCard(m_db, idx, e).ok);
    EXPECT_EQ(CardRowByIdx(m_db, idx)->GuanXi, QStringLiteral("女儿"));
}

struct GuardCase {
    const char* name;
    bool authorised; // CardidNDoor holds a row of the stored number
    // Sets DelFlag on the authorisation row, which blocks a deletion just the same. Without
    // authorised it has no effect.
    bool withdrawnOnly;
    // Receives the idx of card 0000000005; the mass deletes ignore it and pick their rows by
    // search.
    std::function<CardRegisterResult(TDataModule1&, int idx)> act;
    QString message; // empty: done
};
void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << c.name;
}
class GuardTable : public Register, public ::testing::WithParamInterface<GuardCase> { };

// A refused action must leave both cards in place. Whether the action is refused or done, an
// authorisation row that was there must remain.
TEST_P(GuardTable, AuthorisedCardsAreNeitherDeletedNorRenumbered)
{
    const GuardCase& c = GetParam();
    const int idx = add(entry(QStringLiteral("0000000005")));
    add(entry(QStringLiteral("0000000006")));
    if (c.authorised)
        addDoor(QStringLiteral("0000000005"), 1, 1, c.withdrawnOnly, false);
    const CardRegisterResult r = c.act(m_db, idx);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.ok, c.message.isEmpty());
    if (!c.message.isEmpty()) {
        EXPECT_TRUE(storedCards().contains(QStringLiteral("0000000005")));
        EXPECT_EQ(storedCards().size(), 2);
    }
    if (c.authorised) {
        EXPECT_EQ(doors(QStringLiteral("0000000005")).size(), 1);
    }
}

CardRegisterResult renumber(TDataModule1& db, int idx, const char* to)
{
    return EditCard(db, idx, entry(QString::fromLatin1(to)));
}
CardSearch byCard(const char* text)
{
    CardSearch s;
    s.CardID = QString::fromLatin1(text);
    return s;
}

// The search for 0000 finds both cards, and the authorisation of one is enough to stop the whole
// mass delete. The confirmation code is compared with case, so YES deletes nothing. Renumbering to
// 6 collides with the second card.
INSTANTIATE_TEST_SUITE_P(Guards, GuardTable,
    ::testing::Values(GuardCase { "DeleteAuthorised", true, false,
                          [](TDataModule1& db, int idx) { return DeleteCard(db, idx); }, kCardAuthorisedText },
        GuardCase { "DeleteWithdrawnOnly", true, true, [](TDataModule1& db, int idx) { return DeleteCard(db, idx); },
            kCardAuthorisedText },
        GuardCase { "DeleteFree", false, false, [](TDataModule1& db, int idx) { return DeleteCard(db, idx); }, {} },
        GuardCase { "MassDeleteAuthorised", true, false,
            [](TDataModule1& db, int) { return DeleteSearchedCards(db, byCard("0000"), QStringLiteral("yes")); },
            kCardAuthorisedText },
        GuardCase { "MassDeleteUpperCaseCode", false, false,
            [](TDataModule1& db, int) { return DeleteSearchedCards(db, byCard("0000"), QStringLiteral("YES")); },
            kConfirmCodeText },
        GuardCase { "MassDeleteFree", false, false,
            [](TDataModule1& db, int) { return DeleteSearchedCards(db, byCard("5"), QStringLiteral("yes")); }, {} },
        GuardCase { "RenumberAuthorised", true, false, [](TDataModule1& db, int idx) { return renumber(db, idx, "9"); },
            kCardAuthorisedText },
        GuardCase { "RenumberToTaken", false, false, [](TDataModule1& db, int idx) { return renumber(db, idx, "6"); },
            kCardTakenText },
        // The same number typed short is no change of number.
        GuardCase { "EditAuthorisedKeepingItsNumber", true, false,
            [](TDataModule1& db, int idx) { return renumber(db, idx, "5"); }, {} },
        GuardCase {
            "RenumberFree", false, false, [](TDataModule1& db, int idx) { return renumber(db, idx, "9"); }, {} },
        GuardCase { "RenumberToLetters", false, false,
            [](TDataModule1& db, int idx) { return renumber(db, idx, "nine"); }, kBadCardText }),
    caseName<GuardCase>);

// The text 0% occurs literally in 50%折扣. Read as a wildcard it would match 500 too, and both cards
// would be deleted.
TEST_F(Register, MassDeleteTakesOnlyWhatTheSearchFinds)
{
    add(entry(QStringLiteral("1"), QStringLiteral("50%折扣")));
    add(entry(QStringLiteral("2"), QStringLiteral("500")));
    CardSearch s;
    s.XinMing = QStringLiteral("0%");
    ASSERT_TRUE(DeleteSearchedCards(m_db, s, QStringLiteral("yes")).ok);
    EXPECT_EQ(storedCards(), QStringList { QStringLiteral("0000000002") });
}

// Rows go in by direct SQL because AddCard would not store a text such as 12345678 as typed. Card
// 0000000001 and its authorisation are canonical and go unlisted, which leaves three card lines in
// insertion order and then one authorisation line.
TEST_F(Register, CardsStoredInAnotherFormAreListedOnceAndLeftAlone)
{
    // Typed before entries were normalised.
    for (const char* card : { "12345678", "0000000001", "", "0087654321" })
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, XinMing) values (:c, '旧')"),
            { { QStringLiteral("c"), QString::fromLatin1(card) } }));
    addDoor(QStringLiteral("12345678"), 1, 2, false, true);
    addDoor(QStringLiteral("0000000001"), 1, 2, false, true);

    const QStringList lines = ListNonCanonicalCards(m_db, m_opLog.get());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("“12345678”")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("“”")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("“0087654321”")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("授权记录 卡号“12345678”，栋号:1, 单元:2")));
    const QString log = logText(*m_opLog);
    for (const QString& line : lines) {
        // A count of one shows that the finding was logged and not logged twice.
        EXPECT_EQ(log.count(line), 1);
    }
    // Nothing rewritten.
    EXPECT_EQ(storedCards(),
        (QStringList {
            QStringLiteral("12345678"), QStringLiteral("0000000001"), QString(), QStringLiteral("0087654321") }));
}

// Passing true also fills ZhuHuXinXi. Both entries carry the same name, room and phone, so the
// second add must find the first one's resident and make no other.
TEST_F(Register, CardWindowAddMakesTheResidentOnce)
{
    CardEntry e = entry(QStringLiteral("31"));
    e.GuanXi = QStringLiteral("本人");
    ASSERT_TRUE(AddCard(m_db, e, true).ok);
    ASSERT_TRUE(AddCard(m_db, entry(QStringLiteral("32")), true).ok);
    const SqlRows residents = m_db.Query(QStringLiteral("select XinMing, YiDongDianHua from ZhuHuXinXi"));
    ASSERT_EQ(residents.size(), 1);
    EXPECT_EQ(residents.value(0, QStringLiteral("YiDongDianHua")).toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(GetCardRec(m_db, QStringLiteral("0000000031")).GuanXi, QStringLiteral("本人"));
    EXPECT_EQ(GetCardRec(m_db, QStringLiteral("0000000032")).GuanXi, QString());
}

} // namespace
