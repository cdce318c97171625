/*
 * Plays an operator's steps on a RegisterFlow over a small Demo table in a local database file and
 * compares the names left in the table. The test stands in for the window: it carries the fields
 * from step to step, refilling them from the flow when a row is picked or a change begins, and
 * hands them to execute. After each step it checks that the flow's key, if there is one, belongs
 * to the current row. The cases differ in their steps, so a new situation is a new row in the
 * list.
 */
#include "data/tests/DemoRegister.h"

#include "data/RegisterFlow.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace desk::test {
namespace {

// DeleteElsewhere goes straight to the database past the flow, as another station's delete would;
// the other steps act on the flow.
enum class Op { Query, Select, Clear, Add, Modify, Delete, Cancel, Execute, DeleteElsewhere };

struct Step {
    Op op;
    int row = -1; // Select: the grid row
    const char* name = ""; // Execute: the Name field; DeleteElsewhere: the record
    // For Modify and Delete this is the result of the begin call, for Execute the result's ok; the
    // other steps ignore it.
    bool ok = true; // Execute, Modify, Delete: whether it acts
};

struct FlowRow {
    const char* name;
    std::vector<Step> steps;
    const char* table; // the Demo names afterwards, in Idx order
};

class RegisterFlowTest : public ::testing::TestWithParam<FlowRow> {
protected:
    // Gives A, B and C the grid rows 0, 1 and 2, so a Select of 1 picks B.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        ASSERT_TRUE(DemoRegister::createTable(m_db));
        for (const char* n : { "A", "B", "C" })
            ASSERT_TRUE(DemoRegister::insert(m_db, QString::fromLatin1(n)));
    }

    // What every step must leave: a key only on a listed row, and that row
    // current, so the fields (filled from the current row) show the key's row.
    void expectKeyOnCurrentRow(const RegisterFlow& flow, size_t step) const
    {
        // A negative key means that no row is picked, and there is nothing to compare.
        if (flow.key() < 0)
            return;
        ASSERT_GE(flow.currentRow(), 0) << "step " << step;
        EXPECT_EQ(flow.rows().value(flow.currentRow(), QStringLiteral("Idx")).toLongLong(), flow.key())
            << "step " << step;
    }

    QTemporaryDir m_dir;
    TDataModule1 m_db;
    DemoRegister m_source;
};

TEST_P(RegisterFlowTest, WritesOnlyTheRowTheFieldsShow)
{
    RegisterFlow flow(m_source, m_db);
    // Lives across the steps on purpose: a second Execute sends what the first one left in the
    // fields, as a window would.
    RegisterFields fields;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        switch (s.op) {
        case Op::Query:
            flow.query();
            break;
        case Op::Select:
            flow.setCurrentRow(s.row);
            // Setting the current row moves the key, and the fields are filled from the same row,
            // so both speak of one record.
            fields = flow.rowValues(s.row);
            break;
        case Op::Clear:
            flow.clear();
            fields.clear();
            break;
        case Op::Add:
            flow.beginAdd();
            break;
        case Op::Modify:
        case Op::Delete: {
            const bool began = s.op == Op::Modify ? flow.beginModify() : flow.beginDelete();
            EXPECT_EQ(began, s.ok) << "step " << i;
            // Beginning a change narrows the grid to the row concerned, so the earlier row number
            // no longer holds and the fields are read again from the flow's current row. A refused
            // begin leaves them alone.
            if (began)
                fields = flow.rowValues(flow.currentRow());
            break;
        }
        case Op::Cancel:
            flow.cancel();
            break;
        case Op::Execute: {
            // Replaces the Name alone; other fields keep the values of the row loaded last. A
            // delete step has no name and sends an empty one.
            fields.insert(QStringLiteral("Name"), QString::fromUtf8(s.name));
            const RegisterResult r = flow.execute(fields);
            EXPECT_EQ(r.ok, s.ok) << "step " << i << ": " << r.message.toStdString();
            // In query mode "执行" is not offered; a change mode's refusal says why.
            if (!r.ok && flow.mode() != RegisterMode::Query) {
                EXPECT_FALSE(r.message.isEmpty()) << "step " << i;
            }
            break;
        }
        case Op::DeleteElsewhere:
            ASSERT_TRUE(m_db.Exec(QStringLiteral("delete from Demo where Name = :Name"),
                { { QStringLiteral("Name"), QString::fromUtf8(s.name) } }));
            break;
        }
        // Checked after refused steps too, since a refusal must not leave the key on a row the
        // fields do not show.
        expectKeyOnCurrentRow(flow, i);
    }
    EXPECT_EQ(DemoRegister::names(m_db).join(QLatin1Char(',')), QString::fromLatin1(GetParam().table));
}

// Row numbers refer to the grid as it stands at that step. In DeleteModeGoesOnWithTheNextRowPicked
// row 1 is B at first; once B is deleted the grid holds A and C, so the second Select of 1 picks C
// and only A remains. A -1 before a name fills the unused row position.
INSTANTIATE_TEST_SUITE_P(Register, RegisterFlowTest,
    ::testing::Values(
        // After "执行" the original listed the table again and keyed its first
        // row: the second "执行" then overwrote A.
        FlowRow { "SecondModifyStaysOnTheChangedRow",
            { { Op::Query }, { Op::Select, 1 }, { Op::Modify }, { Op::Execute, -1, "B2" }, { Op::Execute, -1, "B3" } },
            "A,B3,C" },
        // ... and the second "执行" in delete mode deleted A.
        FlowRow { "SecondDeleteInTheSameModeDeletesNothing",
            { { Op::Query }, { Op::Select, 1 }, { Op::Delete }, { Op::Execute }, { Op::Execute, -1, "", false } },
            "A,C" },
        FlowRow { "DeleteModeGoesOnWithTheNextRowPicked",
            { { Op::Query }, { Op::Select, 1 }, { Op::Delete }, { Op::Execute }, { Op::Select, 1 }, { Op::Execute } },
            "A" },
        // Keys and clicks alike move the key: the last row picked is changed.
        FlowRow { "EveryRowChangeMovesTheKey",
            { { Op::Query }, { Op::Select, 0 }, { Op::Select, 2 }, { Op::Modify }, { Op::Execute, -1, "C2" } },
            "A,B,C2" },
        FlowRow { "ClearedFieldsAreNeverWrittenOverTheKeyedRow",
            { { Op::Query }, { Op::Select, 1 }, { Op::Modify }, { Op::Clear }, { Op::Execute, -1, "X", false } },
            "A,B,C" },
        FlowRow { "ModifyOrDeleteWithoutAPickedRowDoesNothing",
            { { Op::Query }, { Op::Modify, -1, "", false }, { Op::Delete, -1, "", false } }, "A,B,C" },
        FlowRow { "RowGoneSinceItWasPickedIsKeyedNoMore",
            { { Op::Query }, { Op::Select, 1 }, { Op::Modify }, { Op::DeleteElsewhere, -1, "B" }, { Op::Query },
                { Op::Modify, -1, "", false }, { Op::Delete, -1, "", false } },
            "A,C" },
        FlowRow { "QueryKeepsTheKeyOnItsRow",
            { { Op::Query }, { Op::Select, 2 }, { Op::Query }, { Op::Modify }, { Op::Execute, -1, "C2" } }, "A,B,C2" },
        FlowRow { "AddKeysNothingAndRefusesADuplicate",
            { { Op::Query }, { Op::Select, 0 }, { Op::Add }, { Op::Execute, -1, "D" }, { Op::Execute, -1, "D", false },
                { Op::Cancel }, { Op::Modify, -1, "", false } },
            "A,B,C,D" },
        FlowRow { "CancelListsAgainAndLeavesChangeModes",
            { { Op::Query }, { Op::Select, 1 }, { Op::Delete }, { Op::Cancel }, { Op::Execute, -1, "", false } },
            "A,B,C" }),
    [](const ::testing::TestParamInfo<FlowRow>& info) { return std::string(info.param.name); });

// Shares the fixture of the scripted cases but has no parameter, so GetParam must not be called
// here or in SetUp.
TEST_F(RegisterFlowTest, ModeLineKeyTextAndNullsReadAsTheWindowShowsThem)
{
    // The fourth record, with a null Note; it is listed as row 3.
    ASSERT_TRUE(DemoRegister::insert(m_db, QStringLiteral("D"), QVariant()));
    RegisterFlow flow(m_source, m_db);
    EXPECT_EQ(flow.modeLine(), QStringLiteral("执行功能：查询"));
    // The key text before anything is picked.
    EXPECT_EQ(flow.keyText(), QStringLiteral("-1"));
    flow.query();
    flow.setCurrentRow(3);
    const RegisterFields values = flow.rowValues(3);
    EXPECT_EQ(values.value(QStringLiteral("Note")).toString(), QString()) << "a null shows empty";
    // The value must be present as an empty text, not as an invalid variant.
    EXPECT_TRUE(values.value(QStringLiteral("Note")).isValid());
    ASSERT_TRUE(flow.beginModify());
    EXPECT_EQ(flow.modeLine(), QStringLiteral("执行功能：修改"));
    EXPECT_TRUE(flow.confirming());
    EXPECT_EQ(flow.rows().size(), 1) << "the grid holds the row being changed alone";
    EXPECT_EQ(flow.keyText(), flow.rows().value(0, QStringLiteral("Idx")).toString());
    flow.cancel();
    EXPECT_EQ(flow.modeLine(), QStringLiteral("执行功能：查询"));
    EXPECT_FALSE(flow.confirming());
    // Cancel lists the whole table again: A, B, C and the added D.
    EXPECT_EQ(flow.rows().size(), 4);
}

} // namespace
} // namespace desk::test
