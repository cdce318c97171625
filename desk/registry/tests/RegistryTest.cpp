#include "data/DataModule.h"
#include "registry/DoorHosts.h"
#include "registry/UnitAddress.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace desk;

namespace {

// A small estate: converters 5 and 7 (7 listed twice), door hosts that use
// them, one without a converter number, one on converter 0, one on a
// converter the table does not list, and two that are no real entrance.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dm.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_dm.UpgradeSchema();
        converter(5, { 127, 0, 3, 5 });
        converter(7, { 127, 0, 3, 7 });
        converter(7, { 127, 0, 9, 7 });
        m_idx12_1 = host(12, 1, 5);
        host(12, 2, 7);
        host(3, 1, QVariant());
        host(4, 1, 0);
        host(5, 1, 9);
        m_idxBuilding0 = host(0, 1, 5);
        host(2, 10, 5);
        host(2, 9, 7);
        m_prompt.clear();
    }
    void TearDown() override { installPrompt(nullptr); }

    void converter(int number, const IpOctets& o)
    {
        ASSERT_TRUE(m_dm.Exec(QStringLiteral("insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu) "
                                             "values (:n, :a, :b, :c, :d, '')"),
            { { QStringLiteral("n"), number }, { QStringLiteral("a"), o[0] }, { QStringLiteral("b"), o[1] },
                { QStringLiteral("c"), o[2] }, { QStringLiteral("d"), o[3] } }));
    }
    int host(int dongHao, int danYuanHao, const QVariant& ipAddr)
    {
        EXPECT_TRUE(m_dm.Exec(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu, DownloadStatus) "
                                             "values (:ip, :d, :u, :b, 0)"),
            { { QStringLiteral("ip"), ipAddr }, { QStringLiteral("d"), dongHao }, { QStringLiteral("u"), danYuanHao },
                { QStringLiteral("b"), QStringLiteral("%1栋%2单元").arg(dongHao).arg(danYuanHao) } }));
        return m_dm.Query(QStringLiteral("select max(Idx) as m from DoorIP")).value(0, QStringLiteral("m")).toInt();
    }
    static QList<std::pair<int, int>> units(const DoorList& list)
    {
        QList<std::pair<int, int>> out;
        for (const DoorHost& h : list.rows)
            out.append({ h.DongHao, h.DanYuanHao });
        return out;
    }
    QList<bool> marks()
    {
        QList<bool> out;
        for (const DoorHost& h : LoadDoorList(m_dm).rows)
            out.append(h.DownloadStatus);
        return out;
    }

    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
    TDataModule1 m_dm;
    int m_idx12_1 = 0;
    int m_idxBuilding0 = 0;
};

using Units = QList<std::pair<int, int>>;

TEST_F(RegistryTest, DoorListIsOrderedByBuildingThenUnit)
{
    const DoorList all = LoadDoorList(m_dm);
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    EXPECT_EQ(
        units(all), (Units { { 0, 1 }, { 2, 9 }, { 2, 10 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 12, 1 }, { 12, 2 } }));
    EXPECT_EQ(all.current, -1);
    const DoorHost& first = all.rows.at(6);
    EXPECT_EQ(first.Idx, m_idx12_1);
    EXPECT_EQ(first.IPAddr, 5);
    EXPECT_EQ(first.BeiZhu, QStringLiteral("12栋1单元"));
    EXPECT_FALSE(all.rows.at(3).IPAddr.has_value()); // building 3 has no converter number
}

TEST_F(RegistryTest, RealUnitsOnlyLeaveOutBuildingZeroAndUnitsFromTen)
{
    const DoorList real = LoadDoorList(m_dm, m_idx12_1, true);
    EXPECT_EQ(units(real), (Units { { 2, 9 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 12, 1 }, { 12, 2 } }));
    EXPECT_EQ(real.current, 4);
    EXPECT_EQ(LoadDoorList(m_dm, m_idxBuilding0, true).current, -1); // filtered out: nothing to position on
    EXPECT_EQ(LoadDoorList(m_dm, m_idxBuilding0).current, 0);
}

TEST_F(RegistryTest, DownloadStatusMarksOneHostOrAll)
{
    ASSERT_TRUE(SetDownloadStatus(m_dm, 12, 1, 1, false));
    EXPECT_EQ(marks(), (QList<bool> { false, false, false, false, false, false, true, false }));
    ASSERT_TRUE(SetDownloadStatus(m_dm, 12, 1, 0x100, false)); // low byte 0 clears
    EXPECT_FALSE(marks().contains(true));
    ASSERT_TRUE(SetDownloadStatus(m_dm, 0, 0, 1, true));
    EXPECT_FALSE(marks().contains(false));
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

TEST_F(RegistryTest, DownloadStatusFailureIsReportedAndLogged)
{
    const TssnRWLogFile log(m_dir.filePath(QStringLiteral("Log")));
    TDataModule1 dm(&log);
    ASSERT_TRUE(dm.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
    dm.close();
    EXPECT_FALSE(SetDownloadStatus(dm, 12, 1, 1, false));
    ASSERT_EQ(m_prompt.shown().size(), 1);
    const QString text = m_prompt.shown().at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("执行错误：update DoorIP set DownloadStatus"))) << text.toStdString();
    EXPECT_EQ(m_prompt.shown().at(0).buttons, PromptButtons::Abort);
    QFile file(log.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written.count('\n'), 2);
    EXPECT_TRUE(written.contains(toGbk(text)));
}

struct ResolveRow {
    const char* name;
    QString building;
    QString unit;
    bool found;
    IpOctets result;
};

class ResolveUnit : public RegistryTest, public ::testing::WithParamInterface<ResolveRow> { };

TEST_P(ResolveUnit, FindsTheConverterOrKeepsTheFirstThreeOctets)
{
    const ResolveRow& row = GetParam();
    IpOctets address { 127, 0, 0, 99 };
    EXPECT_EQ(ResolveUnitAddress(m_dm, row.building, row.unit, address), row.found);
    EXPECT_EQ(address, row.result);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

const IpOctets untouched { 127, 0, 0, 0 };

INSTANTIATE_TEST_SUITE_P(Hosts, ResolveUnit,
    ::testing::Values(ResolveRow { "Found", QStringLiteral("12"), QStringLiteral("1"), true, { 127, 0, 3, 5 } },
        ResolveRow { "LeadingZeros", QStringLiteral("012"), QStringLiteral("01"), true, { 127, 0, 3, 5 } },
        ResolveRow {
            "TwoConverterRowsTakeTheFirst", QStringLiteral("12"), QStringLiteral("2"), true, { 127, 0, 3, 7 } },
        ResolveRow { "HostNotListed", QStringLiteral("12"), QStringLiteral("3"), false, untouched },
        ResolveRow { "NoConverterNumber", QStringLiteral("3"), QStringLiteral("1"), false, untouched },
        ResolveRow { "ConverterZeroNotListed", QStringLiteral("4"), QStringLiteral("1"), false, untouched },
        ResolveRow { "ConverterRowMissing", QStringLiteral("5"), QStringLiteral("1"), false, untouched },
        ResolveRow { "BuildingNotANumber", QStringLiteral("1x"), QStringLiteral("1"), false, untouched },
        ResolveRow { "QuoteInText", QStringLiteral("12' or '1'='1"), QStringLiteral("1"), false, untouched },
        ResolveRow { "EmptyUnit", QStringLiteral("12"), QString(), false, untouched }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, ConverterZeroResolvesOnceListed)
{
    converter(0, { 127, 0, 4, 0 });
    IpOctets address {};
    EXPECT_TRUE(ResolveUnitAddress(m_dm, QStringLiteral("4"), QStringLiteral("1"), address));
    EXPECT_EQ(address, (IpOctets { 127, 0, 4, 0 }));
}

TEST_F(RegistryTest, RoutesFollowTheRegistry)
{
    DatabaseRoutes routes(m_dm);
    EXPECT_EQ(routes.converterFor(0x12, 0x01), QHostAddress(QStringLiteral("127.0.3.5")));
    EXPECT_EQ(routes.converterFor(0x02, 0x09), QHostAddress(QStringLiteral("127.0.3.7")));
    EXPECT_FALSE(routes.converterFor(0x12, 0x03).has_value());
    EXPECT_FALSE(routes.converterFor(0x1A, 0x01).has_value()); // not a decimal building
    EXPECT_FALSE(routes.converterFor(0xFF, 0xFF).has_value());
    EXPECT_EQ(routes.allConverters(),
        (QList<QHostAddress> { QHostAddress(QStringLiteral("127.0.3.5")), QHostAddress(QStringLiteral("127.0.3.7")) }));

    // a change in the register applies to the next look-up
    ASSERT_TRUE(m_dm.Exec(
        QStringLiteral("update DoorIP set IPAddr = 7 where Idx = :i"), { { QStringLiteral("i"), m_idx12_1 } }));
    EXPECT_EQ(routes.converterFor(0x12, 0x01), QHostAddress(QStringLiteral("127.0.3.7")));
}

} // namespace
