/*
 * Exercises listing, updating and deleting community names against a TestDesk database. Each test
 * gets its own fixture object; the update helper sets rows up through the code under test, and
 * direct SQL adds what that code would not produce, such as a second name for one building.
 * Results are mostly read back through table(), which flattens the list to "name@building" strings
 * in listed order. Two parameterised suites each run one body over a set of texts: buildings that
 * must be refused and names that must be stored unchanged.
 */
#include "directory/CommunityNames.h"

#include "cards/CardRegister.h"
#include "data/DataModule.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

namespace desk::test {
using namespace Qt::StringLiterals;
namespace {

class CommunityNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString(); }

    // "name@building" per row, in the window's order.
    QStringList table()
    {
        const CommunityNameList list = ListCommunityNames(m_desk.db());
        EXPECT_TRUE(list.ok) << list.error.toStdString();
        QStringList out;
        for (const CommunityName& row : list.rows)
            out << row.XiaoQuMing + QLatin1Char('@') + QString::number(row.DongHao);
        return out;
    }
    void update(const QString& name, const QString& building)
    {
        const RegisterResult result = UpdateCommunityName(m_desk.db(), name, building);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
    }

    testkit::TestDesk m_desk;
};

TEST_F(CommunityNames, UpdateKeepsOneNamePerBuildingAndListsByNameThenBuilding)
{
    update(QStringLiteral("南苑"), QStringLiteral("3"));
    update(QStringLiteral("北苑"), QStringLiteral("12"));
    update(QStringLiteral("北苑"), QStringLiteral("2"));
    // Building 2 before 12 shows that numbers are ordered as integers; as text, "12" would come
    // first.
    EXPECT_EQ(table(), QStringList({ u"北苑@2"_s, u"北苑@12"_s, u"南苑@3"_s }));

    // Renaming a building replaces its row, also when older data held several.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values ('旧名', 3)")));
    // Building 3 has two rows by now. The typed " 3 " is trimmed to 3, both rows go and one comes
    // back.
    update(QStringLiteral("西苑"), QStringLiteral(" 3 "));
    EXPECT_EQ(table(), QStringList({ u"北苑@2"_s, u"北苑@12"_s, u"西苑@3"_s }));
}

TEST_F(CommunityNames, DeleteRemovesEveryRowOfTheBuildingOnly)
{
    update(QStringLiteral("南苑"), QStringLiteral("3"));
    update(QStringLiteral("北苑"), QStringLiteral("4"));
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values ('旧名', 3)")));
    // Both rows of building 3 match the delete, and the row of building 4 shows that others stay.
    ASSERT_TRUE(DeleteCommunityName(m_desk.db(), QStringLiteral("3")).ok);
    EXPECT_EQ(table(), QStringList({ u"北苑@4"_s }));
    // A building without a name: nothing to remove, nothing wrong.
    EXPECT_TRUE(DeleteCommunityName(m_desk.db(), QStringLiteral("99")).ok);
    EXPECT_EQ(table(), QStringList({ u"北苑@4"_s }));
}

// name becomes the suffix of the test name, so it must be unique in the suite and use letters,
// digits or underscores only.
struct BadBuilding {
    const char* name;
    const char* text;
};

class CommunityBuildingRefused : public CommunityNames, public ::testing::WithParamInterface<BadBuilding> { };

TEST_P(CommunityBuildingRefused, ByUpdateAndDeleteWithTheTextNamedAndNothingWritten)
{
    update(QStringLiteral("南苑"), QStringLiteral("3"));
    const QString typed = QString::fromUtf8(GetParam().text);
    // Both calls run while the list is built, before the first check, so the table comparison
    // below covers update and delete together.
    for (const RegisterResult& result :
        { UpdateCommunityName(m_desk.db(), QStringLiteral("北苑"), typed), DeleteCommunityName(m_desk.db(), typed) }) {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith(kBadBuildingText)) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(typed));
    }
    EXPECT_EQ(table(), QStringList({ u"南苑@3"_s }));
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
}

// These texts fail toInt as a whole: "12a" and "3 or 1=1" have characters after the digits,
// 99999999999 exceeds the int maximum 2147483647, and full-width digits are not accepted as
// decimal digits.
INSTANTIATE_TEST_SUITE_P(Texts, CommunityBuildingRefused,
    ::testing::Values(BadBuilding { "Empty", "" }, BadBuilding { "Letters", "abc" },
        BadBuilding { "DigitsThenLetter", "12a" }, BadBuilding { "Fraction", "1.5" },
        BadBuilding { "TooLarge", "99999999999" }, BadBuilding { "Statement", "3 or 1=1" },
        BadBuilding { "FullWidthDigits", "１２" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommunityNames, EmptyNameIsRefused)
{
    // Building 3 has to be valid here, because the building is checked before the name; the two
    // spaces then trim to an empty name.
    const RegisterResult result = UpdateCommunityName(m_desk.db(), QStringLiteral("  "), QStringLiteral("3"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, kEmptyCommunityNameText);
    EXPECT_TRUE(table().isEmpty());
}

struct TypedName {
    const char* name;
    QString text;
};

class CommunityNameStored : public CommunityNames, public ::testing::WithParamInterface<TypedName> { };

// The name travels as a bound value, so quotes and SQL text in it are data; finding exactly one
// row with the same text shows that nothing in it was executed or altered.
TEST_P(CommunityNameStored, AsTyped)
{
    update(GetParam().text, QStringLiteral("7"));
    const CommunityNameList list = ListCommunityNames(m_desk.db());
    ASSERT_EQ(list.rows.size(), 1);
    EXPECT_EQ(list.rows.front().XiaoQuMing, GetParam().text);
    EXPECT_EQ(list.rows.front().DongHao, 7);
}

INSTANTIATE_TEST_SUITE_P(Texts, CommunityNameStored,
    ::testing::Values(TypedName { "Quotes", QStringLiteral("O'Neil \"花园\"") },
        TypedName { "Percent", QStringLiteral("100%_满意") }, TypedName { "Emoji", QStringLiteral("阳光🌞小区") },
        TypedName { "Statement", QStringLiteral("x'); delete from XiaoQuXinXi; --") },
        TypedName { "TenThousand", QString(10000, QChar(0x82B1)) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommunityNames, FailedInsertKeepsTheOldName)
{
    update(QStringLiteral("南苑"), QStringLiteral("3"));
    // The trigger makes the insert fail after the delete has already run, so the old row can
    // survive by rollback alone. PostgreSQL needs a separate trigger function, while the other
    // branch uses SQLite's raise(abort).
    if (m_desk.db().engine() == dialect::SqlEngine::PostgreSQL) {
        ASSERT_TRUE(m_desk.exec(QStringLiteral(
            "create function refuseBoom() returns trigger language plpgsql as $$ begin if new.XiaoQuMing = 'boom' "
            "then raise exception 'refused'; end if; return new; end $$")));
        ASSERT_TRUE(m_desk.exec(QStringLiteral(
            "create trigger refuseBoom before insert on XiaoQuXinXi for each row execute function refuseBoom()")));
    } else {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("create trigger refuseBoom before insert on XiaoQuXinXi when "
                                               "new.XiaoQuMing = 'boom' begin select raise(abort, 'refused'); end")));
    }
    const RegisterResult result = UpdateCommunityName(m_desk.db(), QStringLiteral("boom"), QStringLiteral("3"));
    EXPECT_FALSE(result.ok);
    // The executor showed the failing statement; the old name survived.
    ASSERT_FALSE(m_desk.prompt().texts().isEmpty());
    EXPECT_TRUE(m_desk.prompt().texts().front().startsWith(QStringLiteral("执行错误：")));
    EXPECT_EQ(table(), QStringList({ u"南苑@3"_s }));
}

} // namespace
} // namespace desk::test
