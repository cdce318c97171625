#include "data/RowCondition.h"
#include "data/RegisterFlow.h"
#include "data/tests/DemoRegister.h"

#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TwoStations.h"

#include <gtest/gtest.h>

// Two stations on one database, on each engine: a write conditioned on the
// values a row was read with never overwrites what the other station stored.
namespace desk::test {
namespace {

using dialect::SqlEngine;

std::string engineName(const ::testing::TestParamInfo<SqlEngine>& info)
{
    return info.param == SqlEngine::SQLite ? "SQLite" : "PostgreSQL";
}

class RowConditions : public ::testing::TestWithParam<SqlEngine> {
protected:
    void SetUp() override
    {
        DESK_OPEN_TWO_STATIONS(m_two, GetParam());
        ASSERT_TRUE(DemoRegister::createTable(a()));
    }

    TDataModule1& a() { return m_two.first(); }
    TDataModule1& b() { return m_two.second(); }

    ScriptedPrompt m_prompt;
    ScopedPrompt m_install { m_prompt };
    TwoStations m_two;
    DemoRegister m_source;
};

TEST_P(RowConditions, ExecCountedGivesTheRowsWritten)
{
    for (const char* n : { "A", "B", "C" })
        ASSERT_TRUE(DemoRegister::insert(a(), QString::fromLatin1(n), QStringLiteral("x")));
    qint64 changed = -1;
    ASSERT_TRUE(a().ExecCounted(QStringLiteral("update Demo set Note = 'y' where Name <> 'A'"), {}, &changed));
    EXPECT_EQ(changed, 2);
    ASSERT_TRUE(a().ExecCounted(QStringLiteral("update Demo set Note = 'z' where Name = 'none'"), {}, &changed));
    EXPECT_EQ(changed, 0);
    // A query in between writes nothing, whatever the statement before it did.
    ASSERT_TRUE(a().ExecCounted(QStringLiteral("delete from Demo where Name = 'A'"), {}, &changed));
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(a().ExecCounted(QStringLiteral("select Name from Demo"), {}, &changed));
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(a().ExecCounted(QStringLiteral("update NoSuchTable set x = 1"), {}, &changed));
    EXPECT_EQ(changed, 0);
}

// Null, empty and text values as stored; the row read with them is written
// while nobody changed it and refused once the other station did.
struct NoteCase {
    const char* name;
    QVariant stored;
    QVariant otherStation; // what the other station stores after the read
    bool written;
};

TEST_P(RowConditions, ConditionComparesNullsAndTextsAsListed)
{
    const NoteCase cases[] = {
        { "NullUntouched", QVariant(), QVariant(), true },
        { "EmptyUntouched", QStringLiteral(""), QStringLiteral(""), true },
        { "TextUntouched", QStringLiteral("门卫"), QStringLiteral("门卫"), true },
        { "NullMadeText", QVariant(), QStringLiteral("新"), false },
        { "TextMadeNull", QStringLiteral("旧"), QVariant(), false },
        { "TextChanged", QStringLiteral("旧"), QStringLiteral("新"), false },
        // The lists show a null text as empty: the operator saw no difference.
        { "EmptyMadeNull", QStringLiteral(""), QVariant(), true },
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(a().Exec(QStringLiteral("delete from Demo"), {}));
        ASSERT_TRUE(DemoRegister::insert(a(), QStringLiteral("N"), c.stored));
        const SqlRows read = a().Query(QStringLiteral("select Idx, Name, Note from Demo"));
        ASSERT_EQ(read.size(), 1);
        ASSERT_TRUE(
            b().Exec(QStringLiteral("update Demo set Note = :Note"), { { QStringLiteral("Note"), c.otherStation } }));
        const RowCondition same(read, 0, { QStringLiteral("Name"), QStringLiteral("Note") });
        const RowWrite w = WriteRow(a(), QStringLiteral("update Demo set Name = 'M' where Idx = :Idx") + same.sql(),
            same.with({ { QStringLiteral("Idx"), read.value(0, QStringLiteral("Idx")) } }));
        EXPECT_EQ(w, c.written ? RowWrite::Written : RowWrite::Changed);
        EXPECT_EQ(DemoRegister::names(b()), QStringList { c.written ? QStringLiteral("M") : QStringLiteral("N") });
    }
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

// The register pattern on two stations: both list the same record, the
// first writes, the second's modify or delete is refused with the one
// message and its fields show the first's values.
struct TwoOperators {
    const char* name;
    bool firstDeletes; // the first station deletes instead of changing
    bool secondDeletes;
};

TEST_P(RowConditions, SecondOperatorGetsTheMessageAndSeesTheFirstsValues)
{
    const TwoOperators cases[] = {
        { "ModifyAfterModify", false, false },
        { "DeleteAfterModify", false, true },
        { "ModifyAfterDelete", true, false },
        { "DeleteAfterDelete", true, true },
    };
    for (const TwoOperators& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(a().Exec(QStringLiteral("delete from Demo"), {}));
        ASSERT_TRUE(DemoRegister::insert(a(), QStringLiteral("Gate"), QStringLiteral("old")));
        DemoRegister firstSource;
        DemoRegister secondSource;
        RegisterFlow first(firstSource, a());
        RegisterFlow second(secondSource, b());
        for (RegisterFlow* flow : { &first, &second }) {
            flow->query();
            flow->setCurrentRow(0);
        }
        ASSERT_TRUE(c.firstDeletes ? first.beginDelete() : first.beginModify());
        ASSERT_TRUE(c.secondDeletes ? second.beginDelete() : second.beginModify());
        const RegisterFields firstFields { { QStringLiteral("Name"), QStringLiteral("Gate") },
            { QStringLiteral("Note"), QStringLiteral("first") } };
        ASSERT_TRUE(first.execute(firstFields).ok);

        const RegisterFields secondFields { { QStringLiteral("Name"), QStringLiteral("Gate") },
            { QStringLiteral("Note"), QStringLiteral("second") } };
        const RegisterResult r = second.execute(secondFields);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.changedElsewhere);
        EXPECT_EQ(r.message, kRecordChangedText);

        const SqlRows stored = b().Query(QStringLiteral("select Note from Demo"));
        if (c.firstDeletes) {
            EXPECT_TRUE(stored.isEmpty());
            // Gone: nothing keyed, so a second "执行" reaches nothing.
            EXPECT_EQ(second.key(), -1);
            EXPECT_EQ(second.execute(secondFields).message, RegisterFlow::noRowText(second.mode()));
        } else {
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.value(0, QStringLiteral("Note")).toString(), QStringLiteral("first"));
            // Listed again: the fields now load the first station's values,
            // and the operator may write over them knowingly.
            ASSERT_EQ(second.currentRow(), 0);
            EXPECT_EQ(second.rowValues(0).value(QStringLiteral("Note")).toString(), QStringLiteral("first"));
            EXPECT_TRUE(second.execute(secondFields).ok);
        }
    }
}

TEST_P(RowConditions, OneTransactionStoresAllOrNothing)
{
    QString error;
    const bool ok = InOneTransaction(
        a(),
        [&](QString* why) {
            return a().Exec(QStringLiteral("insert into Demo (Name) values ('kept?')"), {}, why)
                && a().Exec(QStringLiteral("insert into NoSuchTable (Name) values ('x')"), {}, why);
        },
        &error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(DemoRegister::names(b()).isEmpty());

    EXPECT_TRUE(InOneTransaction(a(), [&](QString* why) {
        return a().Exec(QStringLiteral("insert into Demo (Name) values ('one')"), {}, why)
            && a().Exec(QStringLiteral("insert into Demo (Name) values ('two')"), {}, why);
    }));
    EXPECT_EQ(DemoRegister::names(b()), (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
}

TEST_P(RowConditions, LockedAddSeesTheOtherStationsRow)
{
    // The look-up inside the locked step reads what the other station
    // committed, and a refusal inside it leaves nothing behind.
    ASSERT_TRUE(DemoRegister::insert(b(), QStringLiteral("Gate")));
    const RegisterResult r = m_source.add(a(), { { QStringLiteral("Name"), QStringLiteral("Gate") } });
    EXPECT_EQ(r.message, QStringLiteral("名称已经存在，请定义其他名称"));
    bool refused = false;
    EXPECT_FALSE(WithTableLocked(a(), QStringLiteral("Demo"), [&] {
        refused = !a().Query(QStringLiteral("select Idx from Demo where Name = 'Gate'")).isEmpty();
        return !refused && DemoRegister::insert(a(), QStringLiteral("Gate"));
    }));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(WithTableLocked(
        a(), QStringLiteral("Demo"), [&] { return DemoRegister::insert(a(), QStringLiteral("Door")); }));
    EXPECT_EQ(DemoRegister::names(b()), (QStringList { QStringLiteral("Gate"), QStringLiteral("Door") }));
    // The next write runs outside any transaction again.
    EXPECT_TRUE(a().beginTransaction());
    EXPECT_TRUE(a().commit());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, RowConditions, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL), engineName);

} // namespace
} // namespace desk::test
