#include "registry/ManagementAddress.h"

#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/DownloadRun.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "registry/DoorHosts.h"
#include "shell/SettingsFile.h"
#include "sim/DoorSim.h"
#include "testkit/EventLoop.h"
#include "testkit/TestDesk.h"

#include <QFile>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <ostream>

namespace desk::test {
namespace {

struct PayloadCase {
    const char* name;
    QString building;
    QString unit;
    IpOctets address;
    const char* hex;
};
void PrintTo(const PayloadCase& c, std::ostream* os)
{
    *os << c.name;
}
class ManagementPayload : public ::testing::TestWithParam<PayloadCase> { };

TEST_P(ManagementPayload, CarriesThePackedHostAndTheFourOctets)
{
    const PayloadCase& c = GetParam();
    EXPECT_EQ(ManagementAddressPayload(c.building, c.unit, c.address).toHex(), QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(Bytes, ManagementPayload,
    ::testing::Values(PayloadCase { "Building3Unit1", QStringLiteral("3"), QStringLiteral("1"), { 192, 168, 1, 10 },
                          "760301ffff05c0a8010a" },
        PayloadCase { "Building12IsByte0x12", QStringLiteral("12"), QStringLiteral("2"), { 10, 0, 0, 1 },
            "761202ffff050a000001" },
        PayloadCase { "NoNumberIsFF", QStringLiteral("1x"), QString(), { 1, 2, 3, 4 }, "76ffffffff0501020304" },
        PayloadCase { "LowByteOfEachOctet", QStringLiteral("1"), QStringLiteral("1"), { 0x1FF, 0x100, 7, 8 },
            "760101ffff05ff000708" }),
    [](const auto& info) { return std::string(info.param.name); });

// A push walks the hosts through the one engine: a host that resolves gets
// 0x76 and keeps the address; one that does not is named and never sent to.
TEST(ManagementPush, ReachesTheHostsThatResolveAndNamesTheOthers)
{
    testkit::TestDesk desk({ .doorsim = true });
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    ASSERT_TRUE(desk.addDoorHost(1, 1, 1));
    ASSERT_TRUE(desk.addDoorHost(1, 2, 1));
    ASSERT_TRUE(desk.addDoorHost(2, 1, 2));
    // Converter 9 has no row, 4-1 no converter number: neither resolves.
    ASSERT_TRUE(
        desk.exec(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (9, 3, 1, '')")));
    ASSERT_TRUE(
        desk.exec(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (null, 4, 1, '')")));
    const IpOctets target { 10, 20, 30, 40 };
    desk.settings().setConverterIp(target);

    QList<PushTarget> targets;
    for (const DoorHost& h : LoadDoorList(desk.db()).rows)
        targets.append({ QString::number(h.DongHao), QString::number(h.DanYuanHao) });
    ASSERT_EQ(targets.size(), 5);
    const IpOctets management { 192, 168, 7, 3 };
    const ManagementPushPlan plan = PlanManagementPush(desk.db(), targets, management);
    ASSERT_EQ(plan.steps.size(), 3);
    EXPECT_EQ(plan.unresolved, (QList<int> { 3, 4 }));

    desk.pacer().clear();
    DownloadRun run(desk.ackWait(), &desk.debugLog());
    const DownloadReport report = run.run(plan.steps, kManagementAddressPolicy);
    EXPECT_EQ(report.end, RunEnd::Completed);
    EXPECT_EQ(report.sentIds, (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(desk.pacer().requested(), (QList<int> { 200, 200, 200 })) << "200 ms after each host";
    const QList<std::pair<int, int>> reached { { 1, 1 }, { 1, 2 }, { 2, 1 } };
    for (const std::pair<int, int>& h : reached) {
        sim::SimHost* host = desk.host(h.first, h.second);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(testkit::waitUntil([host] { return !host->managementAddress.isEmpty(); }))
            << h.first << '-' << h.second;
        EXPECT_EQ(host->managementAddress, QStringLiteral("192.168.7.3"));
    }
    EXPECT_TRUE(desk.host(1, 1)->managementAddress == QStringLiteral("192.168.7.3"));
    EXPECT_EQ(desk.settings().ConverterIp(), target) << "a push leaves the converter target alone";

    const QString warning = UnresolvedHostsText(targets, plan.unresolved);
    EXPECT_TRUE(warning.startsWith(kInvalidAddressText + u'\n'));
    EXPECT_TRUE(warning.contains(QStringLiteral("3-1、4-1"))) << warning.toStdString();
    EXPECT_TRUE(UnresolvedHostsText(targets, {}).isEmpty());
}

TEST(ManagementPush, FiveHundredHostsSomeUnresolvable)
{
    testkit::TestDesk desk;
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    QList<PushTarget> targets;
    for (int b = 1; b <= 50; ++b) {
        for (int u = 1; u <= 10; ++u) {
            ASSERT_TRUE(desk.addDoorHost(b, u, 1 + (b % 3)));
            targets.append({ QString::number(b), QString::number(u) });
        }
    }
    // Every seventh building's hosts point at a converter nobody registered.
    ASSERT_TRUE(desk.exec(QStringLiteral("update DoorIP set IPAddr = 200 where DongHao % 7 = 0")));
    targets.append({ QStringLiteral("'; drop table DoorIP; --"), QStringLiteral("😀") });

    const ManagementPushPlan plan = PlanManagementPush(desk.db(), targets, { 172, 16, 0, 9 });
    EXPECT_EQ(plan.steps.size(), 430);
    EXPECT_EQ(plan.unresolved.size(), 71);
    DownloadRun run(desk.ackWait(), &desk.debugLog());
    const DownloadReport report = run.run(plan.steps, kManagementAddressPolicy);
    EXPECT_EQ(report.end, RunEnd::Completed);
    EXPECT_EQ(desk.fake().sent.size(), 430);
    EXPECT_EQ(desk.fake().sent.first(),
        BuildOuterFrame(ManagementAddressPayload(QStringLiteral("1"), QStringLiteral("1"), { 172, 16, 0, 9 })));
    const QString warning = UnresolvedHostsText(targets, plan.unresolved);
    EXPECT_TRUE(warning.contains(QStringLiteral("71 台"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("另有 51 台"))) << warning.toStdString();
    EXPECT_EQ(desk.db().Query(QStringLiteral("select Idx from DoorIP")).size(), 500);
}

struct PortsCase {
    const char* name;
    QString remote;
    QString local;
    bool ok;
    QString refusalStart;
};
void PrintTo(const PortsCase& c, std::ostream* os)
{
    *os << c.name;
}
class Ports : public ::testing::TestWithParam<PortsCase> { };

TEST_P(Ports, RefusesOutsideTheRangeAndTheSamePortTwice)
{
    const PortsCase& c = GetParam();
    const PortsCheck check = CheckPorts(c.remote, c.local);
    EXPECT_EQ(check.ok, c.ok) << check.message.toStdString();
    if (!c.ok) {
        EXPECT_TRUE(check.message.startsWith(c.refusalStart)) << check.message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Ports,
    ::testing::Values(PortsCase { "Defaults", QStringLiteral("10001"), QStringLiteral("10000"), true, {} },
        PortsCase { "Edges", QStringLiteral("1"), QStringLiteral("65535"), true, {} },
        PortsCase { "Blanks", QStringLiteral(" 10001 "), QStringLiteral("10000 "), true, {} },
        PortsCase { "RemoteZero", QStringLiteral("0"), QStringLiteral("10000"), false, QStringLiteral("对方Port") },
        PortsCase {
            "LocalAboveRange", QStringLiteral("10001"), QStringLiteral("65536"), false, QStringLiteral("本机Port") },
        PortsCase { "Negative", QStringLiteral("-1"), QStringLiteral("10000"), false, QStringLiteral("对方Port") },
        PortsCase { "NotANumber", QStringLiteral("10001"), QStringLiteral("1e3"), false, QStringLiteral("本机Port") },
        PortsCase { "Empty", QString(), QString(), false, QStringLiteral("对方Port") },
        PortsCase {
            "Huge", QStringLiteral("99999999999999999999"), QStringLiteral("1"), false, QStringLiteral("对方Port") },
        PortsCase { "Same", QStringLiteral("10000"), QStringLiteral("10000"), false,
            QStringLiteral("对方Port 与 本机Port 不能相同") }),
    [](const auto& info) { return std::string(info.param.name); });

NetworkSettingsInput input(const QString& remote, const QString& local)
{
    NetworkSettingsInput in;
    in.management = { 192, 168, 5, 77 };
    in.converterNetwork = { 10, 1, 2 };
    in.remotePort = remote;
    in.localPort = local;
    return in;
}

TEST(NetworkSettings, ARefusalChangesNothingAndAGoodChangeIsSaved)
{
    testkit::TestDesk desk;
    SystemInfo& settings = desk.settings();
    settings.setConverterIp({ 172, 16, 9, 44 });
    settings.setManagementIp({ 1, 2, 3, 4 });
    settings.setRemotePort(10001);
    settings.setLocalPort(10000);
    const SystemInfo before = settings;
    const QString file = desk.path(QStringLiteral("SystemInfo.dat"));
    ASSERT_TRUE(SaveSettings(file, settings));

    const NetworkSettingsResult refused
        = ApplyNetworkSettings(settings, &desk.fake(), input(QStringLiteral("7000"), QStringLiteral("7000")), file);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(settings == before) << "the settings keep their values";

    const NetworkSettingsResult done
        = ApplyNetworkSettings(settings, &desk.fake(), input(QStringLiteral("7001"), QStringLiteral("7000")), file);
    ASSERT_TRUE(done.ok) << done.message.toStdString();
    EXPECT_TRUE(done.restartNeeded) << "a service that cannot move says so";
    EXPECT_EQ(settings.ManagementIp(), (IpOctets { 192, 168, 5, 77 }));
    EXPECT_EQ(settings.ConverterIp(), (IpOctets { 10, 1, 2, 44 })) << "the converter target is kept apart";
    EXPECT_EQ(settings.RemotePort(), 7001);
    EXPECT_EQ(settings.LocalPort(), 7000);
    SystemInfo saved;
    ASSERT_TRUE(LoadSettings(file, saved));
    EXPECT_TRUE(saved == settings);

    // Without a settings file none is made.
    const QString missing = desk.path(QStringLiteral("none/SystemInfo.dat"));
    EXPECT_TRUE(
        ApplyNetworkSettings(settings, nullptr, input(QStringLiteral("7001"), QStringLiteral("7000")), missing).ok);
    EXPECT_FALSE(QFile::exists(missing));
}

quint16 freePort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

// The station's own service moves to a new local port without a restart:
// the old one is let go, answers come in on the new one.
TEST(NetworkSettings, TheForwardingServiceRebindsTheLocalPort)
{
    testkit::TestDesk desk({ .doorsim = true, .pacerDivisor = 10 });
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    ASSERT_TRUE(desk.addDoorHost(1, 1, 1));
    auto* service = dynamic_cast<UdpForwarder*>(desk.link().service());
    ASSERT_NE(service, nullptr);
    const quint16 oldPort = service->boundPort();
    const quint16 remote = service->config().remotePort;
    desk.settings().setLocalPort(oldPort);
    desk.settings().setRemotePort(remote);
    const quint16 newPort = freePort();
    ASSERT_NE(newPort, 0);

    const NetworkSettingsResult result
        = ApplyNetworkSettings(desk.settings(), service, input(QString::number(remote), QString::number(newPort)));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_FALSE(result.restartNeeded);
    EXPECT_EQ(service->boundPort(), newPort);
    EXPECT_EQ(desk.settings().LocalPort(), newPort);
    QUdpSocket old;
    EXPECT_TRUE(old.bind(QHostAddress::LocalHost, oldPort)) << "the old port is let go";

    desk.sim().setStation({ QHostAddress(QHostAddress::LocalHost), newPort });
    const AckOutcome ack = desk.ackWait().sendAndWait(
        ManagementAddressPayload(QStringLiteral("1"), QStringLiteral("1"), { 192, 168, 5, 77 }));
    EXPECT_EQ(ack.status, AckStatus::Acknowledged) << "the answer comes in on the new port";
    EXPECT_EQ(desk.host(1, 1)->managementAddress, QStringLiteral("192.168.5.77"));

    // A port another program holds refuses the change; nothing moves.
    const SystemInfo before = desk.settings();
    const NetworkSettingsResult taken
        = ApplyNetworkSettings(desk.settings(), service, input(QString::number(remote), QString::number(oldPort)));
    EXPECT_FALSE(taken.ok);
    EXPECT_TRUE(taken.message.startsWith(QStringLiteral("本机Port %1 无法打开").arg(oldPort)))
        << taken.message.toStdString();
    EXPECT_EQ(service->boundPort(), newPort);
    EXPECT_TRUE(desk.settings() == before);
}

} // namespace
} // namespace desk::test
