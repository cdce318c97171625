/*
 * Drives the registers from two stations on one database, under both SQLite and PostgreSQL, and
 * checks that a stale save, delete or add is refused and leaves the stored data alone. A table of
 * cases gives each register its source, its seed and two rival edits, so the test bodies need not
 * know which register they run. The conflict depends on order: both flows list and begin their
 * change before the first one executes. A separate test marks door hosts from alternating stations
 * and reads the marks back.
 */
#include "directory/Residents.h"
#include "operators/OperatorRegister.h"
#include "operators/Operators.h"
#include "registry/ConverterRegister.h"
#include "registry/DoorHostRegister.h"
#include "registry/DoorHosts.h"
#include "registry/RegistrySources.h"

#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TwoStations.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The registers on two stations sharing one database: both operators list the
// same record, the first saves, the second's save or delete is refused with
// the one message and the first's values stand. An add of what the other
// station has just added gets the register's duplicate message.
namespace desk::test {
namespace {

using dialect::SqlEngine;

// One row of the test table. The source is a factory rather than an object, so each flow gets a
// RegisterSource of its own and the two stations share no listing state through it.
struct RegisterCase {
    const char* name;
    std::function<std::unique_ptr<RegisterSource>()> source;
    // One record the register lists, stored by the first station.
    std::function<bool(TDataModule1&)> seed;
    RegisterFields firstFields;
    RegisterFields secondFields;
    QString column; // the column the two edits differ in
    // The duplicate message of an add of the seeded record (empty: the
    // register adds no single rows).
    QString duplicate;
};

// A single static object is handed out by reference, so it outlives the operator sources built on
// it. Both stations' sources get this same object, and a change made to it would carry over into
// later cases.
SignedInOperator& admin()
{
    static SignedInOperator me { {}, QStringLiteral("8888"), {}, 3 };
    return me;
}

// The resident seed runs this first so that building 1, unit 2 has a door host before AddResident
// is called for flat 301. The DoorHosts case uses it alone as its seed.
bool seedHost(TDataModule1& db)
{
    return db.Exec(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (1, 1, 2, '')"), {});
}

std::vector<RegisterCase> cases()
{
    // Keys are ASCII column names, so QLatin1String is enough to build them; Chinese text appears
    // only in the values, as QStringLiteral.
    const auto fields = [](std::initializer_list<std::pair<const char*, QVariant>> values) {
        RegisterFields f;
        for (const auto& [k, v] : values)
            f.insert(QLatin1String(k), v);
        return f;
    };
    // The two edits of a case agree on the record and differ in the named column. Residents, for
    // instance, has GuHua 111 against 222 on flat 1-2-301, so the value found afterwards tells
    // whose save stood.
    return {
        { "Residents", [] { return std::make_unique<ResidentSource>(); },
            [](TDataModule1& db) {
                return seedHost(db) && AddResident(db, { 1, 2, 301, QStringLiteral("王伟"), {}, {}, {}, {} }).ok;
            },
            fields({ { "DongHao", 1 }, { "DanYuanHao", 2 }, { "FangHao", 301 }, { "XinMing", QStringLiteral("王伟") },
                { "GuHua", QStringLiteral("111") } }),
            fields({ { "DongHao", 1 }, { "DanYuanHao", 2 }, { "FangHao", 301 }, { "XinMing", QStringLiteral("王伟") },
                { "GuHua", QStringLiteral("222") } }),
            QStringLiteral("GuHua"), {} },
        { "Operators", [] { return std::make_unique<OperatorSource>(admin(), [] { return QStringLiteral("pw"); }); },
            [](TDataModule1& db) {
                // Seeded through the register's own add rather than by plain SQL, the same call
                // the duplicate test later makes from the second station.
                return OperatorSource(admin(), [] { return QStringLiteral("pw"); })
                    .add(db,
                        { { QStringLiteral("OptCode"), QStringLiteral("0100") },
                            { QStringLiteral("OptName"), QStringLiteral("张") },
                            { QStringLiteral("OptGroup"), QString() }, { QStringLiteral("OptLevel"), 1 } })
                    .ok;
            },
            fields({ { "OptCode", QStringLiteral("0100") }, { "OptName", QStringLiteral("张一") }, { "OptLevel", 1 } }),
            fields({ { "OptCode", QStringLiteral("0100") }, { "OptName", QStringLiteral("张二") }, { "OptLevel", 1 } }),
            QStringLiteral("OptName"), kOperatorCodeExists },
        { "DoorHosts", [] { return std::make_unique<DoorHostSource>(); }, seedHost,
            fields({ { "IPAddr", 1 }, { "DongHao", 1 }, { "DanYuanHao", 2 }, { "BeiZhu", QStringLiteral("东门") } }),
            fields({ { "IPAddr", 1 }, { "DongHao", 1 }, { "DanYuanHao", 2 }, { "BeiZhu", QStringLiteral("西门") } }),
            QStringLiteral("BeiZhu"), kDoorHostExists },
        { "Converters", [] { return std::make_unique<ConverterSource>(); },
            [](TDataModule1& db) {
                return db.Exec(QStringLiteral("insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu) values "
                                              "(1, 192, 168, 1, 1, null)"),
                    {});
            },
            fields({ { "BeiZhu", QStringLiteral("一号") } }), fields({ { "BeiZhu", QStringLiteral("二号") } }),
            QStringLiteral("BeiZhu"), {} },
    };
}

// The result is placed straight after "from", so it may carry a where clause. Operators uses one
// to reach code 0100 alone, because the caller demands exactly one row; the other tables must hold
// nothing but the seeded record. An unknown name falls through to DefaultIP, so a new case needs
// its own branch here.
QString tableOf(const QString& name)
{
    if (name == QLatin1String("Residents"))
        return QStringLiteral("ZhuHuXinXi");
    if (name == QLatin1String("Operators"))
        return QStringLiteral("Operator where OptCode = '0100'");
    if (name == QLatin1String("DoorHosts"))
        return QStringLiteral("DoorIP");
    return QStringLiteral("DefaultIP");
}

class TwoStationsEdit : public ::testing::TestWithParam<SqlEngine> {
protected:
    ScriptedPrompt m_prompt;
    // Built from m_prompt and therefore declared after it: members are constructed in this order
    // and destroyed in reverse.
    ScopedPrompt m_install { m_prompt };
};

TEST_P(TwoStationsEdit, SecondSaveOrDeleteIsRefusedAndTheFirstsValuesStand)
{
    for (const RegisterCase& c : cases()) {
        for (const bool secondDeletes : { false, true }) {
            // Converters are only ever changed, never deleted one by one.
            if (secondDeletes && QLatin1String(c.name) == QLatin1String("Converters"))
                continue;
            SCOPED_TRACE(std::string(c.name) + (secondDeletes ? " delete" : " modify"));
            // Each pass opens and seeds its own pair, so the delete pass starts from the seed and
            // not from what the modify pass saved.
            TwoStations two;
            DESK_OPEN_TWO_STATIONS(two, GetParam());
            ASSERT_TRUE(c.seed(two.first()));
            const auto firstSource = c.source();
            const auto secondSource = c.source();
            RegisterFlow first(*firstSource, two.first());
            RegisterFlow second(*secondSource, two.second());
            // Both flows list before either writes, which leaves the second holding values that go
            // stale on the first's save. Listing it after that save would remove the conflict.
            for (RegisterFlow* flow : { &first, &second }) {
                flow->query();
                ASSERT_FALSE(flow->rows().isEmpty()) << flow->listError().toStdString();
                // The last listed row is taken as the seeded one; a single row gives index 0. If a
                // register lists other rows too, the seeded record has to come last.
                flow->setCurrentRow(static_cast<int>(flow->rows().size()) - 1);
            }
            ASSERT_TRUE(first.beginModify());
            ASSERT_TRUE(secondDeletes ? second.beginDelete() : second.beginModify());
            const auto edited = [](const RegisterFlow& flow, const RegisterFields& typed) {
                // Starting from the listed row keeps what the case does not type. Converters types
                // only BeiZhu, so its other values come from here.
                RegisterFields f = flow.rowValues(flow.currentRow());
                for (auto it = typed.begin(); it != typed.end(); ++it)
                    f.insert(it.key(), it.value());
                return f;
            };
            const RegisterResult done = first.execute(edited(first, c.firstFields));
            ASSERT_TRUE(done.ok) << done.message.toStdString();

            // The delete pass hands over the typed fields as well, and must be refused with the
            // same message as a modify.
            const RegisterResult refused = second.execute(edited(second, c.secondFields));
            EXPECT_FALSE(refused.ok);
            EXPECT_TRUE(refused.changedElsewhere);
            EXPECT_EQ(refused.message, kRecordChangedText);
            const QString firsts = c.firstFields.value(c.column).toString();
            // Reads the table itself through the second station, so the check rests on what is
            // stored and not on the rows a flow remembers.
            const SqlRows stored = two.second().Query(
                QStringLiteral("select ") + c.column + QStringLiteral(" from ") + tableOf(QString::fromLatin1(c.name)));
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.value(0, c.column).toString(), firsts);
            // Listed again: the second operator's fields show the first's values.
            ASSERT_GE(second.currentRow(), 0);
            // The test calls no query() after the refusal: the refused execute must itself have
            // renewed the rows and kept one current.
            EXPECT_EQ(second.rowValues(second.currentRow()).value(c.column).toString(), firsts);
        }
    }
    // Refusals come back in RegisterResult; a prompt raised anywhere along the way fails the test.
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

TEST_P(TwoStationsEdit, AddOfWhatTheOtherStationJustAddedIsADuplicate)
{
    for (const RegisterCase& c : cases()) {
        if (c.duplicate.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        TwoStations two;
        DESK_OPEN_TWO_STATIONS(two, GetParam());
        ASSERT_TRUE(c.seed(two.first()));
        const auto source = c.source();
        // These repeat the seeded record's identifying values but not its text: OptCode 0100 comes
        // with 张二 where the seed has 张. The add must be refused even though the records are not
        // equal throughout.
        RegisterFields fields = c.secondFields;
        fields.insert(QStringLiteral("OptGroup"), QString());
        const RegisterResult r = source->add(two.second(), fields);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.duplicate);
    }
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

// Two stations' publications end one after the other: the marks show the
// hosts of the one that ended last, never a mix of both.
TEST_P(TwoStationsEdit, PublicationMarksShowOnePublicationsHosts)
{
    TwoStations two;
    DESK_OPEN_TWO_STATIONS(two, GetParam());
    for (int unit = 1; unit <= 3; ++unit)
        ASSERT_TRUE(two.first().Exec(
            QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, DownloadStatus) values (1, 1, :u, 0)"),
            { { QStringLiteral("u"), unit } }));
    // Reads through the second station whichever one wrote, so the first's marks must be visible
    // across stations. Units are kept in list order, and the comparison expects them ascending.
    const auto marked = [&] {
        QList<int> units;
        for (const DoorHost& h : LoadDoorList(two.second()).rows) {
            if (h.DownloadStatus)
                units.append(h.DanYuanHao);
        }
        return units;
    };
    struct Step {
        TDataModule1* station;
        int unit;
        bool allHosts;
        QList<int> marked;
    };
    // Each step must replace the marks of the step before: after unit 1, marking unit 3 leaves { 3
    // } and not { 1, 3 }. The allHosts step passes unit 0 and expects all three hosts of building
    // 1.
    const Step steps[] = {
        { &two.first(), 1, false, { 1 } },
        { &two.second(), 3, false, { 3 } },
        { &two.first(), 0, true, { 1, 2, 3 } },
        { &two.second(), 2, false, { 2 } },
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(MarkPublicationReached(*step.station, 1, step.unit, step.allHosts));
        EXPECT_EQ(marked(), step.marked);
    }
}

// The lambda names the runs, so they end in /SQLite and /PostgreSQL instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Engines, TwoStationsEdit, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL),
    [](const auto& info) { return info.param == SqlEngine::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
} // namespace desk::test
