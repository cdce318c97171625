/*
 * Exercises residents at two levels: first the free functions that add, modify, delete and query,
 * then ResidentSource driven by a RegisterFlow. The fixture sets up two door hosts, since a save
 * for a unit without one is refused. Test values come from resident(), and fieldsOf() turns them
 * into the column-keyed form the flow's execute takes. Checks read the table back through
 * QueryResidents, so a refused save is also shown to have written nothing.
 */
#include "directory/Residents.h"

#include "cards/CardRegister.h"
#include "data/DataModule.h"
#include "data/RegisterFlow.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// CardID stays empty, so the card check is passed over unless a test sets it.
ResidentInput resident(int building, int unit, int room, const QString& name = QStringLiteral("张三"))
{
    ResidentInput r;
    r.DongHao = building;
    r.DanYuanHao = unit;
    r.FangHao = room;
    r.XinMing = name;
    r.GuHua = QStringLiteral("0571-88886666");
    r.YiDongDianHua = QStringLiteral("13800001111");
    r.BeiZhu = QStringLiteral("备注");
    return r;
}

// The reverse of ResidentSource::inputOf: the keys must be spelled as there, or the value would
// not reach the input.
RegisterFields fieldsOf(const ResidentInput& r)
{
    return { { QStringLiteral("DongHao"), r.DongHao }, { QStringLiteral("DanYuanHao"), r.DanYuanHao },
        { QStringLiteral("FangHao"), r.FangHao }, { QStringLiteral("XinMing"), r.XinMing },
        { QStringLiteral("GuHua"), r.GuHua }, { QStringLiteral("YiDongDianHua"), r.YiDongDianHua },
        { QStringLiteral("BeiZhu"), r.BeiZhu }, { QStringLiteral("CardID"), r.CardID } };
}

// Two door hosts: 1-1 behind converter 5, 2-1 behind converter 7.
class Residents : public ::testing::Test {
protected:
    // The hosts must exist before a test adds residents: AddResident takes SwitchIdx from them, 5
    // for building 1 unit 1 and 7 for building 2 unit 1.
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 5));
        ASSERT_TRUE(m_desk.addDoorHost(2, 1, 7));
    }
    TDataModule1& db() { return m_desk.db(); }
    SqlRows all() { return QueryResidents(db()); }
    void add(const ResidentInput& r)
    {
        const RegisterResult result = AddResident(db(), r);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
    }

    testkit::TestDesk m_desk;
};

// The converter is looked up at each save, not kept: the same row goes from 5 to 9 when the host's
// IPAddr changes, and to 7 when the resident moves to building 2. The last save passes no
// callback, which is allowed.
TEST_F(Residents, SaveTakesTheConverterOfTheUnitsDoorHostEachTime)
{
    QVariant told;
    const auto taken = [&](const QVariant& v) { told = v; };
    ASSERT_TRUE(AddResident(db(), resident(1, 1, 101), taken).ok);
    EXPECT_EQ(told.toInt(), 5);
    SqlRows rows = all();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("SwitchIdx")).toInt(), 5);
    EXPECT_EQ(rows.value(0, QStringLiteral("UserCode")).toString(), QString());

    // The host moved to another converter: the next save takes the new one.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("update DoorIP set IPAddr = 9 where DongHao = 1 and DanYuanHao = 1")));
    const qint64 idx = rows.value(0, QStringLiteral("Idx")).toLongLong();
    ASSERT_TRUE(ModifyResident(db(), idx, resident(1, 1, 102), taken).ok);
    EXPECT_EQ(told.toInt(), 9);
    rows = all();
    EXPECT_EQ(rows.value(0, QStringLiteral("SwitchIdx")).toInt(), 9);
    EXPECT_EQ(rows.value(0, QStringLiteral("FangHao")).toInt(), 102);

    // Moved to the other unit: that unit's converter.
    ASSERT_TRUE(ModifyResident(db(), idx, resident(2, 1, 102)).ok);
    EXPECT_EQ(all().value(0, QStringLiteral("SwitchIdx")).toInt(), 7);
}

TEST_F(Residents, UnitWithoutOneDoorHostIsRefusedAndNothingIsWritten)
{
    add(resident(1, 1, 101));
    const qint64 idx = all().value(0, QStringLiteral("Idx")).toLongLong();
    bool told = false;
    const auto taken = [&](const QVariant&) { told = true; };

    // Building 3 has no host, so prepare returns before it reaches the callback: told stays false
    // for both add and modify.
    RegisterResult result = AddResident(db(), resident(3, 1, 101), taken);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, kNoUnitHostText);
    result = ModifyResident(db(), idx, resident(3, 1, 101), taken);
    EXPECT_EQ(result.message, kNoUnitHostText);
    EXPECT_FALSE(told);

    // Two rows for one unit: its converter cannot be told.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao) values (8, 2, 1)")));
    // Unit 2-1 now has converters 7 and 8. The message starts with the same text as for no host,
    // followed by a line that includes the unit.
    result = AddResident(db(), resident(2, 1, 101));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(kNoUnitHostText));
    EXPECT_TRUE(result.message.contains(QStringLiteral("2栋1单元")));

    const SqlRows rows = all();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("FangHao")).toInt(), 101);
    EXPECT_EQ(rows.value(0, QStringLiteral("DongHao")).toInt(), 1);
}

struct TypedText {
    const char* name;
    QString text;
};

class ResidentTextStored : public Residents, public ::testing::WithParamInterface<TypedText> { };

// The same text is inserted and then updated, so the binding of both statements is covered. The
// modify passes no loaded row and therefore matches by Idx alone.
TEST_P(ResidentTextStored, InEveryTextColumnAsTyped)
{
    ResidentInput r = resident(1, 1, 101, GetParam().text);
    r.GuHua = GetParam().text;
    r.YiDongDianHua = GetParam().text;
    r.BeiZhu = GetParam().text;
    add(r);
    const qint64 idx = all().value(0, QStringLiteral("Idx")).toLongLong();
    ASSERT_TRUE(ModifyResident(db(), idx, r).ok);
    const SqlRows rows = all();
    ASSERT_EQ(rows.size(), 1);
    for (const char* column : { "XinMing", "GuHua", "YiDongDianHua", "BeiZhu" })
        EXPECT_EQ(rows.value(0, QLatin1String(column)).toString(), GetParam().text) << column;
}

INSTANTIATE_TEST_SUITE_P(Texts, ResidentTextStored,
    ::testing::Values(TypedText { "Quotes", QStringLiteral("O'Neil \"老王\"") },
        TypedText { "Percent", QStringLiteral("50%_打折 %") }, TypedText { "Emoji", QStringLiteral("王🏠😀") },
        TypedText { "Statement", QStringLiteral("x'); delete from ZhuHuXinXi; --") },
        TypedText { "TenThousand", QString(10000, QChar(0x738B)) }),
    [](const auto& info) { return std::string(info.param.name); });

struct CardCase {
    const char* name;
    const char* typed;
    const char* stored; // nullptr: refused
};

class ResidentCard : public Residents, public ::testing::WithParamInterface<CardCase> { };

TEST_P(ResidentCard, IsStoredInItsTenDigitFormOrRefused)
{
    ResidentInput r = resident(1, 1, 101);
    r.CardID = QString::fromUtf8(GetParam().typed);
    const RegisterResult result = AddResident(db(), r);
    // nullptr stands for refusal, so the table must stay empty and the comparison below, which
    // needs a string, is skipped.
    if (!GetParam().stored) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, kBadCardText);
        EXPECT_TRUE(all().isEmpty());
        return;
    }
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(all().value(0, QStringLiteral("CardID")).toString(), QString::fromUtf8(GetParam().stored));
}

// 1234 is padded to ten digits. 87654321 exceeds 24 bits, so just the low 24 count: 87654321 - 5 *
// 16777216 = 3768241, stored as 0003768241.
INSTANTIATE_TEST_SUITE_P(Cards, ResidentCard,
    ::testing::Values(CardCase { "Empty", "", "" }, CardCase { "Short", "1234", "0000001234" },
        CardCase { "Spaces", " 1234 ", "0000001234" }, CardCase { "Above24Bits", "87654321", "0003768241" },
        CardCase { "Letters", "12ab", nullptr }, CardCase { "Statement", "1' or '1'='1", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

// Rows come back in Idx order, here the order of adding. Filter 0 gives 101, 201, 102; filter 5
// drops the resident of building 2; converter 6 belongs to no resident and gives an empty list.
TEST_F(Residents, ListIsRestrictedToTheConverterWhenOneIsGiven)
{
    add(resident(1, 1, 101));
    add(resident(2, 1, 201));
    add(resident(1, 1, 102));
    const auto rooms = [&](int switchIdx) {
        QList<int> out;
        const SqlRows rows = QueryResidents(db(), switchIdx);
        for (qsizetype i = 0; i < rows.size(); ++i)
            out << rows.value(i, QStringLiteral("FangHao")).toInt();
        return out;
    };
    EXPECT_EQ(rooms(0), QList<int>({ 101, 201, 102 }));
    EXPECT_EQ(rooms(5), QList<int>({ 101, 102 }));
    EXPECT_EQ(rooms(7), QList<int>({ 201 }));
    EXPECT_TRUE(rooms(6).isEmpty());
}

// The refused modify carries room 999, so finding 101 afterwards shows that the row was left
// alone.
TEST_F(Residents, DeleteWithoutAKeyWritesNothing)
{
    add(resident(1, 1, 101));
    EXPECT_FALSE(DeleteResident(db(), -1).ok);
    EXPECT_FALSE(ModifyResident(db(), -1, resident(1, 1, 999)).ok);
    EXPECT_EQ(all().size(), 1);
    EXPECT_EQ(all().value(0, QStringLiteral("FangHao")).toInt(), 101);
}

// The register flow over the residents: the key follows the current row, and
// each "执行" writes only the row the operator picked.
TEST_F(Residents, RegisterFlowWritesOnlyThePickedRow)
{
    add(resident(1, 1, 101, QStringLiteral("甲")));
    add(resident(1, 1, 102, QStringLiteral("乙")));
    add(resident(2, 1, 201, QStringLiteral("丙")));
    int filter = 0;
    QVariant told;
    // Both callbacks capture by reference, so assigning filter later changes what the next query
    // lists, and told keeps the last converter a save took.
    ResidentSource source([&] { return filter; }, [&](const QVariant& v) { told = v; });
    RegisterFlow flow(source, db());
    flow.query();
    ASSERT_EQ(flow.rows().size(), 3);

    // Row 1 is 乙, the second resident added; its Idx is the key the following modify writes to.
    flow.setCurrentRow(1);
    const qint64 second = flow.rows().value(1, QStringLiteral("Idx")).toLongLong();
    EXPECT_EQ(flow.key(), second);
    ASSERT_TRUE(flow.beginModify());
    EXPECT_EQ(flow.rowValues(flow.currentRow()).value(QStringLiteral("XinMing")).toString(), QStringLiteral("乙"));
    ResidentInput changed = resident(1, 1, 102, QStringLiteral("乙改"));
    ASSERT_TRUE(flow.execute(fieldsOf(changed)).ok);
    EXPECT_EQ(told.toInt(), 5);
    EXPECT_EQ(flow.key(), second);

    // The list after the change follows the converter the save took.
    filter = told.toInt();
    flow.query();
    QStringList names;
    for (qsizetype i = 0; i < flow.rows().size(); ++i)
        names << flow.rows().value(i, QStringLiteral("XinMing")).toString();
    // 丙 is behind converter 7 and drops out of the list restricted to 5, though its record
    // remains.
    EXPECT_EQ(names, QStringList({ QStringLiteral("甲"), QStringLiteral("乙改") }));

    // Delete, then a second "执行" in the same mode reaches no other record.
    flow.setCurrentRow(0);
    ASSERT_TRUE(flow.beginDelete());
    ASSERT_TRUE(flow.execute({}).ok);
    EXPECT_EQ(flow.key(), -1);
    // The delete has left no key. Even if the call reached DeleteResident, an index of -1 would be
    // refused there.
    const RegisterResult again = flow.execute({});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(all().size(), 2);

    // After "清空" the fields no longer show the keyed row: modify is refused.
    flow.setCurrentRow(0);
    ASSERT_TRUE(flow.beginModify());
    flow.clear();
    EXPECT_FALSE(flow.execute(fieldsOf(resident(9, 9, 9))).ok);
    // all() ignores the filter, so index 1 in Idx order is 丙, whose room is still 201.
    EXPECT_EQ(all().value(1, QStringLiteral("FangHao")).toInt(), 201);
}

} // namespace
} // namespace desk::test
