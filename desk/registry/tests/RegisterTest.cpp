#include "data/DataModule.h"
#include "registry/ConverterRegister.h"
#include "registry/DoorHostRegister.h"
#include "registry/RegistryChanged.h"
#include "registry/UnitAddress.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace desk;

namespace {

class Registers : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dm.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_dm.UpgradeSchema();
        ASSERT_TRUE(AddDoorHost(m_dm, { 5, 12, 1, QStringLiteral("东门") }).ok());
        ASSERT_TRUE(AddDoorHost(m_dm, { 7, 12, 2, QString() }).ok());
        m_idx12_2 = idxOf(12, 2);
        m_prompt.clear();
    }
    void TearDown() override { installPrompt(nullptr); }

    int idxOf(int dongHao, int danYuanHao)
    {
        for (const DoorHost& h : LoadDoorList(m_dm).rows) {
            if (h.DongHao == dongHao && h.DanYuanHao == danYuanHao)
                return h.Idx;
        }
        return -1;
    }
    QString tableText(const QString& table)
    {
        QStringList out;
        const SqlRows rows = m_dm.Query(QStringLiteral("select * from ") + table + QStringLiteral(" order by Idx"));
        for (const QVariantList& row : rows.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            out.append(cells.join(u'|'));
        }
        return out.join(u'\n');
    }

    QTemporaryDir m_dir;
    TssnRWLogFile m_log { m_dir.filePath(QStringLiteral("Log")) };
    ScriptedPrompt m_prompt;
    TDataModule1 m_dm { &m_log };
    RegistryChanged m_changes;
    int m_idx12_2 = -1;
};

// Refusals of add and modify: nothing is written, the text says why, and the
// registers do not announce a change.
struct RefusalRow {
    const char* name;
    DoorHostInput input;
    QString message;
};

class DoorHostRefusal : public Registers, public ::testing::WithParamInterface<RefusalRow> { };

TEST_P(DoorHostRefusal, AddAndModifyRefuseAndWriteNothing)
{
    const RefusalRow& row = GetParam();
    const QString before = tableText(QStringLiteral("DoorIP"));
    QSignalSpy spy(&m_changes, &RegistryChanged::doorHostsChanged);

    const RegistryResult added = AddDoorHost(m_dm, row.input, &m_changes);
    EXPECT_EQ(added.outcome, RegisterOutcome::Refused);
    EXPECT_EQ(added.message, row.message);
    const RegistryResult modified = ModifyDoorHost(m_dm, m_idx12_2, row.input, &m_changes);
    EXPECT_EQ(modified.outcome, RegisterOutcome::Refused);
    EXPECT_EQ(modified.message, row.message);

    EXPECT_EQ(tableText(QStringLiteral("DoorIP")), before);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "the window shows the refusal";
}

INSTANTIATE_TEST_SUITE_P(Checks, DoorHostRefusal,
    ::testing::Values(RefusalRow { "Duplicate", { 9, 12, 1, QStringLiteral("x") }, kDoorHostExists },
        RefusalRow { "BuildingAbove99", { 5, 100, 1, {} }, DoorHostOutOfRangeText(100, 1) },
        RefusalRow { "UnitAbove99", { 5, 1, 100, {} }, DoorHostOutOfRangeText(1, 100) },
        RefusalRow { "NegativeBuilding", { 5, -1, 1, {} }, DoorHostOutOfRangeText(-1, 1) },
        RefusalRow { "NegativeUnit", { 5, 3, -12, {} }, DoorHostOutOfRangeText(3, -12) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registers, ModifyKeepsItsOwnPairAndTakesAllFourValues)
{
    QSignalSpy spy(&m_changes, &RegistryChanged::doorHostsChanged);
    ASSERT_TRUE(ModifyDoorHost(m_dm, m_idx12_2, { 9, 12, 2, QStringLiteral("西门") }, &m_changes).ok());
    ASSERT_TRUE(ModifyDoorHost(m_dm, m_idx12_2, { 9, 99, 0, QStringLiteral("西门") }, &m_changes).ok());
    const DoorList list = QueryDoorHosts(m_dm, 9);
    ASSERT_EQ(list.rows.size(), 1);
    EXPECT_EQ(list.rows[0].Idx, m_idx12_2);
    EXPECT_EQ(list.rows[0].DongHao, 99);
    EXPECT_EQ(list.rows[0].DanYuanHao, 0);
    EXPECT_EQ(list.rows[0].BeiZhu, QStringLiteral("西门"));
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(Registers, NoKeyWritesNothing)
{
    const QString before = tableText(QStringLiteral("DoorIP"));
    EXPECT_EQ(ModifyDoorHost(m_dm, -1, { 1, 1, 1, {} }).outcome, RegisterOutcome::NothingToDo);
    EXPECT_EQ(DeleteDoorHost(m_dm, -1).outcome, RegisterOutcome::NothingToDo);
    EXPECT_EQ(ModifyConverterRemark(m_dm, -1, QStringLiteral("x")).outcome, RegisterOutcome::NothingToDo);
    EXPECT_EQ(tableText(QStringLiteral("DoorIP")), before);
}

TEST_F(Registers, DeleteAndQueryByConverter)
{
    ASSERT_TRUE(AddDoorHost(m_dm, { 0, 3, 1, {} }).ok()); // after "清空": converter 0
    EXPECT_EQ(QueryDoorHosts(m_dm).rows.size(), 3);
    EXPECT_EQ(QueryDoorHosts(m_dm, 7).rows.size(), 1);
    EXPECT_EQ(QueryDoorHosts(m_dm, 8).current, -1);
    QSignalSpy spy(&m_changes, &RegistryChanged::doorHostsChanged);
    ASSERT_TRUE(DeleteDoorHost(m_dm, m_idx12_2, &m_changes).ok());
    EXPECT_EQ(idxOf(12, 2), -1);
    EXPECT_EQ(spy.count(), 1);
}

// Operator texts reach the tables unchanged, as bound values.
struct TextRow {
    const char* name;
    QString text;
};

class RemarkText : public Registers, public ::testing::WithParamInterface<TextRow> { };

TEST_P(RemarkText, StoredAsTyped)
{
    const QString text = GetParam().text;
    ASSERT_TRUE(AddDoorHost(m_dm, { 1, 20, 1, text }).ok());
    const DoorList list = LoadDoorList(m_dm, idxOf(20, 1));
    ASSERT_GE(list.current, 0);
    EXPECT_EQ(list.rows.at(list.current).BeiZhu, text);
    ASSERT_TRUE(InitialiseConverters(m_dm, { 127, 0, 5, 0 }).ok());
    const int idx = QueryConverters(m_dm, 3).rows.value(0).Idx;
    ASSERT_TRUE(ModifyConverterRemark(m_dm, idx, text).ok());
    EXPECT_EQ(QueryConverters(m_dm, 3).rows.value(0).BeiZhu, text);
    EXPECT_EQ(QueryConverters(m_dm, 4).rows.value(0).BeiZhu, QString());
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, RemarkText,
    ::testing::Values(TextRow { "Quotes", QStringLiteral("it's \"east\"'; drop table DoorIP; --") },
        TextRow { "Percent", QStringLiteral("100% _%_") }, TextRow { "Emoji", QStringLiteral("门🚪口") },
        TextRow { "TenThousand", QString(10000, QChar(u'栋')) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registers, InitialiseMakesTheConverters)
{
    ASSERT_TRUE(InitialiseConverters(m_dm, { 192, 168, 1, 77 }).ok());
    QSignalSpy spy(&m_changes, &RegistryChanged::convertersChanged);
    ASSERT_TRUE(InitialiseConverters(m_dm, { 10, 20, 30, 40 }, &m_changes).ok()); // replaces, no doubles
    EXPECT_EQ(spy.count(), 1);
    const ConverterList all = QueryConverters(m_dm);
    ASSERT_EQ(all.rows.size(), 255);
    EXPECT_EQ(all.rows.first().SwitchIdx, 1);
    EXPECT_EQ(all.rows.first().address, (IpOctets { 10, 20, 30, 1 }));
    EXPECT_EQ(all.rows.last().address, (IpOctets { 10, 20, 30, 255 }));
    IpOctets address { 0, 0, 0, 0 };
    EXPECT_TRUE(ResolveUnitAddress(m_dm, QStringLiteral("12"), QStringLiteral("1"), address));
    EXPECT_EQ(address, (IpOctets { 10, 20, 30, 5 }));
}

TEST_F(Registers, InitialiseFailingHalfWayLeavesTheTableAsItWas)
{
    ASSERT_TRUE(InitialiseConverters(m_dm, { 192, 168, 1, 0 }).ok());
    ASSERT_TRUE(ModifyConverterRemark(m_dm, QueryConverters(m_dm, 9).rows.value(0).Idx, QStringLiteral("九号")).ok());
    ASSERT_TRUE(m_dm.ExecSql(QStringLiteral("CREATE TRIGGER failHalfWay BEFORE INSERT ON DefaultIP "
                                            "WHEN NEW.SwitchIdx = 128 BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const QString before = tableText(QStringLiteral("DefaultIP"));
    QSignalSpy spy(&m_changes, &RegistryChanged::convertersChanged);

    const RegistryResult r = InitialiseConverters(m_dm, { 10, 0, 0, 0 }, &m_changes);
    EXPECT_EQ(r.outcome, RegisterOutcome::DatabaseError);
    EXPECT_EQ(r.message, QStringLiteral("数据库写入错误，操作终止"));
    EXPECT_EQ(tableText(QStringLiteral("DefaultIP")), before);
    EXPECT_EQ(spy.count(), 0);

    QFile file(m_log.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = fromGbk(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("数据库写入错误，操作终止"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("insert into DefaultIP"))) << written.toStdString();
    // the database is usable afterwards (no transaction left open)
    ASSERT_TRUE(m_dm.ExecSql(QStringLiteral("DROP TRIGGER failHalfWay")));
    EXPECT_TRUE(InitialiseConverters(m_dm, { 10, 0, 0, 0 }).ok());
    EXPECT_EQ(QueryConverters(m_dm).rows.size(), 255);
}

TEST_F(Registers, TwoRowsForOnePairAreAnErrorNamingThePair)
{
    ASSERT_TRUE(InitialiseConverters(m_dm, { 127, 0, 3, 0 }).ok());
    // an older station let the operator modify a host into a duplicate
    ASSERT_TRUE(m_dm.Exec(
        QStringLiteral("update DoorIP set DanYuanHao = 1 where Idx = :i"), { { QStringLiteral("i"), m_idx12_2 } }));
    IpOctets address { 127, 0, 0, 9 };
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(ResolveUnitAddress(m_dm, QStringLiteral("12"), QStringLiteral("1"), address, &error));
    EXPECT_EQ(address, (IpOctets { 127, 0, 0, 0 }));
    EXPECT_EQ(error, DuplicateDoorHostText(12, 1, 2));
    EXPECT_TRUE(error.contains(QStringLiteral("12栋1单元")));

    RegistryRoutes routes(m_dm);
    EXPECT_FALSE(routes.converterFor(0x12, 0x01).has_value()) << "frames go to every converter instead";
    EXPECT_EQ(routes.allConverters(),
        (QList<QHostAddress> { QHostAddress(QStringLiteral("127.0.3.5")), QHostAddress(QStringLiteral("127.0.3.7")) }));

    ASSERT_TRUE(DeleteDoorHost(m_dm, m_idx12_2).ok());
    EXPECT_TRUE(ResolveUnitAddress(m_dm, QStringLiteral("12"), QStringLiteral("1"), address, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(Registers, RoutesFollowTheRegistersWhenTheyAnnounceAChange)
{
    ASSERT_TRUE(InitialiseConverters(m_dm, { 127, 0, 3, 0 }).ok());
    RegistryRoutes routes(m_dm);
    routes.follow(m_changes);
    EXPECT_EQ(routes.converterFor(0x12, 0x02), QHostAddress(QStringLiteral("127.0.3.7")));
    EXPECT_FALSE(routes.converterFor(0x30, 0x01).has_value());

    ASSERT_TRUE(AddDoorHost(m_dm, { 9, 30, 1, {} }, &m_changes).ok());
    EXPECT_EQ(routes.converterFor(0x30, 0x01), QHostAddress(QStringLiteral("127.0.3.9")));
    ASSERT_TRUE(ModifyDoorHost(m_dm, m_idx12_2, { 8, 12, 2, {} }, &m_changes).ok());
    EXPECT_EQ(routes.converterFor(0x12, 0x02), QHostAddress(QStringLiteral("127.0.3.8")));
    ASSERT_TRUE(InitialiseConverters(m_dm, { 127, 0, 4, 0 }, &m_changes).ok());
    EXPECT_EQ(routes.converterFor(0x12, 0x02), QHostAddress(QStringLiteral("127.0.4.8")));
    ASSERT_TRUE(DeleteDoorHost(m_dm, m_idx12_2, &m_changes).ok());
    EXPECT_FALSE(routes.converterFor(0x12, 0x02).has_value());
    EXPECT_FALSE(routes.allConverters().contains(QHostAddress(QStringLiteral("127.0.4.8"))));
    EXPECT_FALSE(routes.converterFor(0xFF, 0xFF).has_value());
}

} // namespace
