/*
 * Exercises the operator register's add, modify and delete rules, its code filter, and the
 * password change against a database in a temporary directory. OperatorSource supplies the listing
 * and the rules for a signed-in operator, and RegisterFlow leads it through a begin step and then
 * execute. Results are judged from the Operator table itself as well as from the returned value,
 * so a refusal that still wrote something would show. The fixture adds operators of level 2 and 3
 * beside the built-ins, giving the level rules someone to act on and someone to be refused by.
 */
#include "operators/OperatorRegister.h"
#include "data/DataModule.h"
#include "data/RegisterFlow.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "operators/PasswordChange.h"
#include "operators/SignInThrottle.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

const QString kDefault = QStringLiteral("2468");

class OperatorRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before open(), which receives HashPassword as a callback, so hashes made while
        // opening are cheap as well.
        setPasswordHashCost(PasswordHashCost::Minimum);
        // The throttle is a process-wide static, so failures counted in an earlier test would
        // otherwise carry over and add waits here.
        signInThrottle().recordSuccess();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes")), &HashPassword).ok);
        m_db.UpgradeSchema();
        // Beside the built-ins 8888 (level 4) and 0001 (level 3).
        add(QStringLiteral("0100"), QStringLiteral("值班员"), 2);
        add(QStringLiteral("0200"), QStringLiteral("副管理员"), 3);
    }
    void TearDown() override
    {
        m_db.close();
        setPasswordHashCost(PasswordHashCost::Interactive);
    }

    // Derives the password from the code, so 0100 gets "pw-0100"; tests rely on this to check that
    // a password is unchanged. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void add(const QString& code, const QString& name, int level)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) values "
                                             "(:c, :n, 'g', :l, :p)"),
            { { QStringLiteral("c"), code }, { QStringLiteral("n"), name }, { QStringLiteral("l"), level },
                { QStringLiteral("p"), HashPassword(QStringLiteral("pw-") + code) } }));
    }

    // Every operator row as "code|name|group|level", in Idx order.
    QStringList table()
    {
        // The password column is left out, so comparing two of these lists says nothing about
        // credentials; tests check those separately.
        QStringList out;
        const SqlRows rows
            = m_db.Query(QStringLiteral("select OptCode, OptName, OptGroup, OptLevel from Operator order by Idx"));
        for (qsizetype r = 0; r < rows.size(); ++r)
            out << rows.value(r, QStringLiteral("OptCode")).toString() + u'|'
                    + rows.value(r, QStringLiteral("OptName")).toString() + u'|'
                    + rows.value(r, QStringLiteral("OptGroup")).toString() + u'|'
                    + rows.value(r, QStringLiteral("OptLevel")).toString();
        return out;
    }

    // Returns a position in the flow's present list, valid only until that list is read again, or
    // -1 when the code is not listed. The delete case uses the -1 to show that the row is gone.
    static int rowOf(const RegisterFlow& flow, const QString& code)
    {
        for (qsizetype r = 0; r < flow.rows().size(); ++r) {
            if (flow.rows().value(r, QStringLiteral("OptCode")).toString() == code)
                return static_cast<int>(r);
        }
        return -1;
    }

    QTemporaryDir m_dir;
    TDataModule1 m_db;
    ScriptedPrompt m_prompt;
    // Declared after the prompt it installs: members are destroyed in reverse order, so the guard
    // goes first while the prompt still exists. The pacer pair below follows the same order.
    ScopedPrompt m_promptInstall { m_prompt };
    TestPacer m_pacer;
    ScopedPacer m_pacerInstall { m_pacer };
};

enum class Act { Add, Modify, Delete };

// Which fields matter depends on act. Add uses code, name_ and level, and leaves target empty.
// Modify finds the row by target and ignores code. Delete uses target alone, so its name and level
// are placeholders. name_ is the operator's name, while name labels the test.
struct ExecuteCase {
    const char* name;
    QString signedInCode;
    int signedInLevel;
    Act act;
    QString target; // the listed row modify or delete picks
    QString code;
    QString name_;
    int level;
    bool ok;
    QString refusalStart; // the message's first words when refused
};
void PrintTo(const ExecuteCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kAdmin = QStringLiteral("0001");
// Far longer than an operator's name or code may be; the length cases use it for both.
const QString kLong = QString(10000, u'长');

class OperatorExecute : public OperatorRegisterTest, public ::testing::WithParamInterface<ExecuteCase> { };

TEST_P(OperatorExecute, WritesOnlyWhatTheRulesAllow)
{
    const ExecuteCase& c = GetParam();
    SignedInOperator me { QStringLiteral("grp"), c.signedInCode, QStringLiteral("me"), c.signedInLevel };
    OperatorSource source(me, [] { return kDefault; });
    RegisterFlow flow(source, m_db);
    // Fills the flow's rows, which rowOf searches below; without it no target could be found.
    flow.query();
    RegisterFields fields { { QStringLiteral("OptCode"), c.code }, { QStringLiteral("OptName"), c.name_ },
        { QStringLiteral("OptGroup"), QStringLiteral("组") }, { QStringLiteral("OptLevel"), c.level } };
    if (c.act == Act::Add) {
        flow.beginAdd();
    } else {
        const int row = rowOf(flow, c.target);
        // A row the operator may not change must still be listed. Level 2 sees the level 3 row
        // 0200, so its refusal comes from the rules and not from a missing row.
        ASSERT_GE(row, 0) << "listed: " << c.target.toStdString();
        flow.setCurrentRow(row);
        // Beginning succeeds even in the cases that end in refusal; the rules have their say in
        // execute().
        ASSERT_TRUE(c.act == Act::Modify ? flow.beginModify() : flow.beginDelete());
        if (c.act == Act::Delete)
            fields = flow.rowValues(0);
        else
            fields.insert(QStringLiteral("OptCode"), c.target);
    }
    // Taken just before execute(), so any difference found later was made by that one call.
    const QStringList before = table();

    const RegisterResult result = flow.execute(fields);

    EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
    if (!c.ok) {
        // Only the opening words are compared, because the length refusals are given in the table
        // by their first words alone.
        EXPECT_TRUE(result.message.startsWith(c.refusalStart)) << result.message.toStdString();
        EXPECT_EQ(table(), before) << "a refusal writes nothing";
        return;
    }
    const QStringList after = table();
    switch (c.act) {
    case Act::Add:
        ASSERT_EQ(after.size(), before.size() + 1);
        // Rows come in Idx order and the new one is expected at the end: AdminAddsLevel3 yields
        // "0300|张三|组|3".
        EXPECT_EQ(after.last(), c.code + u'|' + c.name_ + QStringLiteral("|组|") + QString::number(c.level));
        EXPECT_TRUE(CheckOperator(m_db, c.code, kDefault)) << "a new operator has the default password";
        // VerifyPassword also accepts a credential kept as plain text, so a working password does
        // not prove that it was hashed; the column is read to make sure.
        EXPECT_TRUE(IsHashedPassword(m_db.Query(QStringLiteral("select Pw from Operator where OptCode = :c"),
                                             { { QStringLiteral("c"), c.code } })
                                         .value(0, QStringLiteral("Pw"))
                                         .toString()));
        break;
    case Act::Modify:
        // Searched for anywhere in the list, since a modified row keeps its place instead of
        // moving to the end.
        EXPECT_TRUE(after.contains(c.target + u'|' + c.name_ + QStringLiteral("|组|") + QString::number(c.level)));
        EXPECT_TRUE(CheckOperator(m_db, c.target, QStringLiteral("pw-") + c.target)) << "the password stays";
        break;
    case Act::Delete:
        EXPECT_EQ(after.size(), before.size() - 1);
        // Looks in the flow's own rows, so the list must have been refreshed by execute() and not
        // just the table.
        EXPECT_EQ(rowOf(flow, c.target), -1);
        break;
    }
}

// Level 1 is the lowest that can be given and the operator's own level the highest, except that 4
// is refused even to a level 4 operator. Level2CannotDemoteASuperior asks for level 1, a value
// level 2 may give, so the refusal must come from the row's present level of 3.
// MaintainerCodeTaken uses 8888, which the list never shows, so the duplicate check has to look
// beyond the listed rows. A code of three spaces counts as empty.
INSTANTIATE_TEST_SUITE_P(Rules, OperatorExecute,
    ::testing::Values(ExecuteCase { "AdminAddsLevel3", kAdmin, 3, Act::Add, {}, QStringLiteral("0300"),
                          QStringLiteral("张三"), 3, true, {} },
        ExecuteCase {
            "AdminAddsLevel1", kAdmin, 3, Act::Add, {}, QStringLiteral("0301"), QStringLiteral("李四"), 1, true, {} },
        ExecuteCase { "AdminCannotGiveLevel4", kAdmin, 3, Act::Add, {}, QStringLiteral("0302"), QStringLiteral("x"), 4,
            false, kOperatorLevelExceeded },
        ExecuteCase { "MaintainerCannotGiveLevel4", QStringLiteral("8888"), 4, Act::Add, {}, QStringLiteral("0303"),
            QStringLiteral("x"), 4, false, kOperatorLevelExceeded },
        ExecuteCase { "Level2AddsLevel2", QStringLiteral("0100"), 2, Act::Add, {}, QStringLiteral("0304"),
            QStringLiteral("x"), 2, true, {} },
        ExecuteCase { "Level2CannotGiveLevel3", QStringLiteral("0100"), 2, Act::Add, {}, QStringLiteral("0305"),
            QStringLiteral("x"), 3, false, kOperatorLevelExceeded },
        ExecuteCase { "LevelZeroRefused", kAdmin, 3, Act::Add, {}, QStringLiteral("0306"), QStringLiteral("x"), 0,
            false, kOperatorLevelExceeded },
        ExecuteCase { "LevelNegativeRefused", kAdmin, 3, Act::Add, {}, QStringLiteral("0307"), QStringLiteral("x"), -1,
            false, kOperatorLevelExceeded },
        ExecuteCase { "MaintainerCodeTaken", kAdmin, 3, Act::Add, {}, QStringLiteral("8888"), QStringLiteral("x"), 1,
            false, kOperatorCodeExists },
        ExecuteCase { "ListedCodeTaken", kAdmin, 3, Act::Add, {}, QStringLiteral("0100"), QStringLiteral("x"), 1, false,
            kOperatorCodeExists },
        ExecuteCase { "BlankCode", kAdmin, 3, Act::Add, {}, QStringLiteral("   "), QStringLiteral("x"), 1, false,
            kOperatorCodeEmpty },
        ExecuteCase { "QuotesAndWildcardsStoredAsTyped", kAdmin, 3, Act::Add, {}, QStringLiteral("a'b\"c%_;--"),
            QStringLiteral("O'Brien \"%\" 😀"), 2, true, {} },
        ExecuteCase { "TenThousandCharacterName", kAdmin, 3, Act::Add, {}, QStringLiteral("0308"), kLong, 1, false,
            QStringLiteral("操作员姓名最多") },
        ExecuteCase { "TenThousandCharacterCode", kAdmin, 3, Act::Add, {}, kLong, QStringLiteral("x"), 1, false,
            QStringLiteral("操作员工号最多") },
        ExecuteCase { "AdminModifiesLevel2", kAdmin, 3, Act::Modify, QStringLiteral("0100"), {}, QStringLiteral("改名"),
            3, true, {} },
        ExecuteCase { "ModifyToLevel4Refused", kAdmin, 3, Act::Modify, QStringLiteral("0100"), {}, QStringLiteral("x"),
            4, false, kOperatorLevelExceeded },
        ExecuteCase { "Level2CannotDemoteASuperior", QStringLiteral("0100"), 2, Act::Modify, QStringLiteral("0200"), {},
            QStringLiteral("x"), 1, false, kOperatorLevelExceeded },
        ExecuteCase { "AdminDeletesAnother", kAdmin, 3, Act::Delete, QStringLiteral("0100"), {}, {}, 0, true, {} },
        ExecuteCase { "OwnRowRefused", kAdmin, 3, Act::Delete, kAdmin, {}, {}, 0, false, kOperatorOwnRow },
        ExecuteCase { "Level2CannotDeleteLevel3", QStringLiteral("0100"), 2, Act::Delete, QStringLiteral("0200"), {},
            {}, 0, false, kOperatorLevelExceeded }),
    [](const auto& info) { return std::string(info.param.name); });

struct FilterCase {
    const char* name;
    QString typed;
    QStringList listed;
};
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}
class OperatorFilter : public OperatorRegisterTest, public ::testing::WithParamInterface<FilterCase> { };

TEST_P(OperatorFilter, ListsBelowTheMaintainerByCodeContaining)
{
    // These two codes contain SQL LIKE wildcards. Were the filter text used as a pattern, "%"
    // would list every row below the maintainer instead of this one.
    add(QStringLiteral("5%1"), QStringLiteral("percent"), 1);
    add(QStringLiteral("5_1"), QStringLiteral("underscore"), 1);
    SignedInOperator me { {}, kAdmin, {}, 3 };
    const QString typed = GetParam().typed;
    // The optional third argument supplies the filter text; the execute tests leave it out.
    OperatorSource source(
        me, [] { return kDefault; }, [typed] { return typed; });
    const SqlRows rows = source.list(m_db);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    QStringList codes;
    for (qsizetype r = 0; r < rows.size(); ++r)
        codes << rows.value(r, QStringLiteral("OptCode")).toString();
    EXPECT_EQ(codes, GetParam().listed);
}

// Expected codes are in listing order, built-in 0001 first and the rows added by the test last.
// "00" matches 0001, 0100 and 0200 but neither 5%1 nor 5_1. The quote case would list everything
// if its text became part of the statement, so an empty result shows that it is matched as plain
// text.
INSTANTIATE_TEST_SUITE_P(Codes, OperatorFilter,
    ::testing::Values(
        FilterCase { "EmptyListsAllButTheMaintainer", {},
            { kAdmin, QStringLiteral("0100"), QStringLiteral("0200"), QStringLiteral("5%1"), QStringLiteral("5_1") } },
        FilterCase { "Contains", QStringLiteral("00"), { kAdmin, QStringLiteral("0100"), QStringLiteral("0200") } },
        FilterCase { "MaintainerNeverListed", QStringLiteral("8888"), {} },
        FilterCase { "PercentIsLiteral", QStringLiteral("%"), { QStringLiteral("5%1") } },
        FilterCase { "UnderscoreIsLiteral", QStringLiteral("_"), { QStringLiteral("5_1") } },
        FilterCase { "QuoteFindsNothing", QStringLiteral("' or '1'='1"), {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorRegisterTest, AddListsEveryOperatorThenTheFilterAgain)
{
    SignedInOperator me { {}, kAdmin, {}, 3 };
    QString typed = QStringLiteral("0300");
    // The default password is blank here to reach the fallback checked below. The filter is
    // captured by reference and reads "0300", the code about to be added.
    OperatorSource source(
        me, [] { return QString(); }, [&typed] { return typed; });
    RegisterFlow flow(source, m_db);
    flow.beginAdd();
    ASSERT_TRUE(
        flow.execute({ { QStringLiteral("OptCode"), typed }, { QStringLiteral("OptName"), QStringLiteral("新") },
                         { QStringLiteral("OptGroup"), QString() }, { QStringLiteral("OptLevel"), 1 } })
            .ok);
    // The four are 0001, 0100, 0200 and the new 0300; 8888 exists but is not listed. With the
    // filter applied there would be just one.
    EXPECT_EQ(flow.rows().size(), 4) << "all listed after an add";
    EXPECT_TRUE(CheckOperator(m_db, typed, QStringLiteral("6957"))) << "a blank default falls back to the factory one";
    flow.query();
    EXPECT_EQ(flow.rows().size(), 1) << "the next list filters again";
}

// new1 is the new password and new2 its repetition; message is compared in full, so it is empty
// for a successful change.
struct ChangeCase {
    const char* name;
    QString old;
    QString new1;
    QString new2;
    bool ok;
    QString message;
};
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}
class PasswordChangeRules : public OperatorRegisterTest, public ::testing::WithParamInterface<ChangeCase> { };

TEST_P(PasswordChangeRules, ChangesOnlyWithTheOldPasswordAndTwoEqualNewOnes)
{
    const ChangeCase& c = GetParam();
    const QString code = QStringLiteral("0100");
    const PasswordChangeResult result = ChangePassword(m_db, code, c.old, c.new1, c.new2);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.message, c.message);
    // The old password must work exactly when the change failed, so one comparison covers both
    // outcomes.
    EXPECT_EQ(CheckOperator(m_db, code, QStringLiteral("pw-0100")), !c.ok) << "the old password stays on a failure";
    if (c.ok) {
        EXPECT_TRUE(CheckOperator(m_db, code, c.new1));
        const QString stored = m_db.Query(QStringLiteral("select Pw from Operator where OptCode = '0100'"))
                                   .value(0, QStringLiteral("Pw"))
                                   .toString();
        EXPECT_TRUE(IsHashedPassword(stored));
        EXPECT_FALSE(stored.contains(c.new1));
    }
    // Guards the update's where clause: a statement that touched more than the chosen row would
    // break this operator's password.
    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("0200"), QStringLiteral("pw-0200"))) << "nobody else changes";
}

// EmptyNew passes two equal empty strings, so comparing them alone would let it through; the
// separate emptiness check is what refuses it. Differ varies only in the case of one letter, which
// pins the comparison as exact. The 10000-character password is accepted because a hash string of
// bounded length is stored, whatever was typed.
INSTANTIATE_TEST_SUITE_P(Rules, PasswordChangeRules,
    ::testing::Values(
        ChangeCase { "Changed", QStringLiteral("pw-0100"), QStringLiteral("n3w"), QStringLiteral("n3w"), true, {} },
        ChangeCase { "HostileNewPassword", QStringLiteral("pw-0100"), QStringLiteral("'; drop table Operator; -- 😀%"),
            QStringLiteral("'; drop table Operator; -- 😀%"), true, {} },
        ChangeCase {
            "LongNewPassword", QStringLiteral("pw-0100"), QString(10000, u'x'), QString(10000, u'x'), true, {} },
        ChangeCase { "WrongOld", QStringLiteral("nope"), QStringLiteral("n3w"), QStringLiteral("n3w"), false,
            kOldPasswordWrong },
        ChangeCase { "EmptyNew", QStringLiteral("pw-0100"), {}, {}, false, kNewPasswordEmpty },
        ChangeCase { "Differ", QStringLiteral("pw-0100"), QStringLiteral("abc"), QStringLiteral("abC"), false,
            kNewPasswordsDiffer }),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a match, a mismatch (0100 has "pw-0100") and a code without any row, which gives false
// just like a wrong password.
TEST_F(OperatorRegisterTest, TellsWhetherAnOperatorStillHasAPassword)
{
    EXPECT_TRUE(OperatorHasPassword(m_db, kAdmin, QStringLiteral("6957")));
    EXPECT_FALSE(OperatorHasPassword(m_db, QStringLiteral("0100"), QStringLiteral("6957")));
    EXPECT_FALSE(OperatorHasPassword(m_db, QStringLiteral("nobody"), QStringLiteral("6957")));
}

} // namespace
