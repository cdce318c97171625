// The command flows against simulated converters on loopback.
#include "HostRecorder.h"
#include "core/Commands.h"
#include "core/Seal.h"
#include "sim/SimEstate.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::HostRecorder;

namespace {

const QString target = QStringLiteral("127.0.0.1");

ConverterSetup loopbackSetup()
{
    ConverterSetup s;
    s.ports.commandPort = 0;
    s.ports.ndbgPort = 0;
    s.ports.transferPort = 0;
    s.finishDelayMs = 10;
    return s;
}

NetworkFields goodFields()
{
    return { QStringLiteral("04:0C:1B:14:16:0C"), QStringLiteral("192.168.1.254"), QStringLiteral("255.255.0.0"),
        QStringLiteral("192.168.1.1"), QStringLiteral("一号楼") };
}

class BrindleExchanges : public testing::Test {
protected:
    // Starts one converter and a Commands object aimed at it.
    void startConverter(const ConverterSetup& setup = loopbackSetup())
    {
        QString error;
        ASSERT_TRUE(m_sim.add({ setup }, &error)) << error.toStdString();
        m_sim.run([this](SimEstate& e) {
            m_ports = e.converters().first()->ports();
            return true;
        });
        m_commands = std::make_unique<Commands>(m_host.host(), m_ports, m_host.grant());
    }
    Observed observed()
    {
        Observed o;
        m_sim.run([&](SimEstate& e) {
            o = e.converters().first()->observed();
            return true;
        });
        return o;
    }

    HostRecorder m_host;
    SimThread m_sim;
    Endpoints m_ports;
    std::unique_ptr<Commands> m_commands;
};

} // namespace

TEST_F(BrindleExchanges, TestAnswersAndItsFailures)
{
    startConverter();
    m_commands->test(target);
    m_commands->test(QStringLiteral("127.0.0.1 ")); // fails the pattern: nothing sent
    m_commands->test(QStringLiteral("255.255.255.255")); // passes the pattern, never sent
    EXPECT_EQ(m_host.boxTexts(),
        QStringList({ QStringLiteral("测试成功！"), QStringLiteral("请输入正确的【目标IP地址】！如：192.168.3.100"),
            QStringLiteral("目标地址没响应！") }));
    EXPECT_EQ(m_host.boxes().first().title, QStringLiteral("成功"));
    EXPECT_EQ(observed().requestTypes, QList<quint8>({ FrameType::Test }));
    EXPECT_EQ(m_host.waits(), QList<int>({ CommandReplyMs }));
}

TEST_F(BrindleExchanges, ForeignAndSilentConvertersCountAsNoReply)
{
    for (ConverterSetup::Mode mode : { ConverterSetup::Mode::ForeignType, ConverterSetup::Mode::Silent }) {
        SimThread sim;
        ConverterSetup setup = loopbackSetup();
        setup.mode = mode;
        QString error;
        ASSERT_TRUE(sim.add({ setup }, &error));
        Endpoints ports;
        sim.run([&](SimEstate& e) {
            ports = e.converters().first()->ports();
            return true;
        });
        HostRecorder host;
        Commands commands(host.host(), ports, host.grant());
        EXPECT_FALSE(commands.sendTest(target));
        EXPECT_FALSE(commands.challenge(target));
        EXPECT_FALSE(commands.ndbg(target, NdbgCommand::SetBaudRate, 9600, CommandReplyMs));
        commands.setBaudRate(target, QStringLiteral("9600"));
        EXPECT_EQ(host.boxTexts(), QStringList({ QStringLiteral("设置波特率失败！目标没响应。") }));
    }
}

struct StatusCase {
    const char* name;
    int simStatus;
    bool silent;
    QStringList events;
    QList<int> waits; // reply time-outs asked for, in order
};

class SettingsOutcomes : public BrindleExchanges, public testing::WithParamInterface<StatusCase> { };

TEST_P(SettingsOutcomes, BoxesRebootAndIncrement)
{
    ConverterSetup setup = loopbackSetup();
    setup.configStatus = GetParam().simStatus;
    if (GetParam().silent)
        setup.mode = ConverterSetup::Mode::Silent;
    startConverter(setup);
    const Commands::SettingsOutcome outcome = m_commands->networkSettings(target, goodFields(), true, true);
    EXPECT_EQ(m_host.events(), GetParam().events);
    EXPECT_EQ(m_host.waits(), GetParam().waits);
    if (GetParam().simStatus == 1 || GetParam().simStatus == 0) {
        if (!GetParam().silent) {
            EXPECT_EQ(outcome.newIp, QStringLiteral("192.168.2.1"));
            const QList<QByteArray> commands = observed().commands;
            EXPECT_EQ(commands, QList<QByteArray>({ RebootCommandText() }));
            EXPECT_EQ(observed().configTexts.value(0), ConfigurationText(goodFields()));
        }
    } else {
        EXPECT_FALSE(outcome.newIp);
        EXPECT_TRUE(observed().commands.isEmpty());
    }
}

namespace {
const QString ask = QStringLiteral("[box] 即将变更目标设备【127.0.0.1】的配置信息。请问是否继续？");
const QString clear = QStringLiteral("[clear]");
} // namespace

INSTANTIATE_TEST_SUITE_P(BrindleExchanges, SettingsOutcomes,
    testing::Values(
        // The seal checks out: written, then the reboot is logged, then the IP advances.
        // Challenge and configuration wait 1 s each, then the reboot's challenge and command.
        StatusCase { "written", 0, false,
            { clear, ask, QStringLiteral("[box] 设置成功！将在下次重启设备时生效。"), QStringLiteral("发出重启指令"),
                QStringLiteral("目标设备已接收到重启指令"), QStringLiteral("目标设备即将重启！") },
            { 1000, 1000, 1000, 1000 } },
        StatusCase {
            "sealRejected", 2, false, { clear, ask, QStringLiteral("[box] 数据包检验错误！") }, { 1000, 1000 } },
        StatusCase { "readBackFailed", 3, false, { clear, ask, QStringLiteral("[box] 配置信息写入校验错误！") },
            { 1000, 1000 } },
        StatusCase { "otherStatusSilent", 7, false, { clear, ask }, { 1000, 1000 } },
        StatusCase { "noChallenge", 0, true, { clear, ask, QStringLiteral("[box] 目标地址没响应！") }, { 1000 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrindleExchanges, SettingsStopAtTheFirstBadFieldOrANo)
{
    startConverter();
    NetworkFields f = goodFields();
    f.mac = QStringLiteral("02:00:00:00:00:00");
    f.mask = QStringLiteral("255.255.0");
    EXPECT_FALSE(m_commands->networkSettings(target, f, true, true).sent);
    m_host.answer(BoxAnswer::No);
    EXPECT_FALSE(m_commands->networkSettings(target, goodFields(), true, true).sent);
    EXPECT_EQ(m_host.boxTexts().first(),
        QStringLiteral("请输入正确的【MAC地址】！如：00:12:34:56:78:90，且第一个16进制值必须是4的整数倍"));
    EXPECT_EQ(m_host.boxes().first().title, QStringLiteral("信息："));
    EXPECT_EQ(m_host.boxes().size(), 2);
    EXPECT_TRUE(observed().requestTypes.isEmpty());
}

TEST_F(BrindleExchanges, ConverterChecksTheSealAgainstItsChallenge)
{
    startConverter();
    const QByteArray text = ConfigurationText(goodFields());
    ASSERT_TRUE(m_commands->challenge(target));
    EXPECT_EQ(m_commands->sendConfiguration(target, QByteArray(8, 'x'), text), 2);
    const std::optional<QByteArray> key = m_commands->challenge(target);
    ASSERT_TRUE(key);
    EXPECT_EQ(m_commands->sendConfiguration(target, *key, text), 1);
    // A challenge serves once.
    EXPECT_EQ(m_commands->sendConfiguration(target, *key, text), 2);
    EXPECT_EQ(observed().badSeals, 2);
}

TEST_F(BrindleExchanges, DeleteAddressTableThenLoadQuietly)
{
    startConverter();
    m_commands->deleteAddressTable(target);
    EXPECT_EQ(m_host.events(),
        QStringList({ clear, QStringLiteral("发出指令"), QStringLiteral("目标设备已接收到指令"),
            QStringLiteral("执行指令完毕") }));
    const Observed o = observed();
    EXPECT_EQ(o.commands, QList<QByteArray>({ DeleteAddressTableCommandText() }));
    ASSERT_EQ(o.ndbg.size(), 1);
    EXPECT_EQ(o.ndbg.first().command, NdbgCommand::LoadAddressTable);
    // Challenge and the two command replies wait 1 s each, the load query 5 s.
    EXPECT_EQ(m_host.waits(), QList<int>({ 1000, 1000, 1000, 5000 }));
}

TEST_F(BrindleExchanges, DeleteWithoutFinishTimesOut)
{
    ConverterSetup setup = loopbackSetup();
    setup.finishCommands = false;
    setup.loadValue = 0;
    startConverter(setup);
    m_commands->deleteAddressTable(target);
    EXPECT_EQ(m_host.logs(),
        QStringList(
            { QStringLiteral("发出指令"), QStringLiteral("目标设备已接收到指令"), QStringLiteral("执行指令超时") }));
    EXPECT_EQ(m_commands->loadAddressTable(target, true), 0u);
    EXPECT_EQ(m_host.logs().last(), QStringLiteral("目标设备加载地址表失败！"));
}

TEST_F(BrindleExchanges, DeleteAndLoadAgainstNobody)
{
    // A port nobody listens on: challenge fails, the load query gets no answer.
    m_commands = std::make_unique<Commands>(m_host.host(), Endpoints { {}, 9, 9, 9 }, m_host.grant(100));
    m_commands->deleteAddressTable(target);
    EXPECT_EQ(m_host.events(),
        QStringList({ clear, QStringLiteral("无法发送指令，可能目标地址设备发生异常！"),
            QStringLiteral("目标设备加载地址表失败！"), QStringLiteral("[box] 目标设备没响应！") }));
}

TEST_F(BrindleExchanges, BaudRate)
{
    startConverter();
    m_commands->setBaudRate(target, QStringLiteral("115200"));
    EXPECT_EQ(m_host.boxTexts(), QStringList({ QStringLiteral("设置波特率成功！") }));
    EXPECT_EQ(observed().ndbg.value(0).value, 115200u);
    EXPECT_EQ(m_host.waits(), QList<int>({ CommandReplyMs })); // not the 5 s of the load query
}

TEST_F(BrindleExchanges, BaudRateReportedOtherwise)
{
    ConverterSetup setup = loopbackSetup();
    setup.fixedBaudRate = 9600;
    startConverter(setup);
    m_commands->setBaudRate(target, QStringLiteral("19200"));
    EXPECT_EQ(m_host.boxTexts(),
        QStringList({ QStringLiteral("波特率不正确！"), QStringLiteral("设置波特率失败！目标没响应。") }));
}

TEST_F(BrindleExchanges, FactoryResetArmingAndBroadcast)
{
    startConverter();
    // Endpoints aim the "broadcast" at the converter on loopback.
    Endpoints aimed = m_ports;
    aimed.broadcast = QHostAddress(QHostAddress::LocalHost);
    Commands commands(m_host.host(), aimed, m_host.grant());

    m_host.answer(BoxAnswer::Yes);
    m_host.answer(BoxAnswer::Cancel);
    EXPECT_FALSE(commands.armFactoryReset());
    EXPECT_TRUE(commands.armFactoryReset()); // empty script answers Yes twice
    m_host.answer(BoxAnswer::No);
    EXPECT_FALSE(commands.factoryReset());
    EXPECT_TRUE(commands.factoryReset());
    const QList<BoxRequest> shown = m_host.boxes();
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[0].icon, BoxIcon::Warning);
    EXPECT_EQ(shown[1].title, QStringLiteral("请仔细阅读："));
    EXPECT_EQ(shown.last().text, QStringLiteral("恢复出厂设置命令已发出！"));
    // Nothing is awaited; give the converter a moment to take the datagram.
    for (int i = 0; i < 100 && observed().commands.isEmpty(); ++i)
        QThread::msleep(10);
    EXPECT_EQ(observed().commands, QList<QByteArray>({ FactoryResetCommandText() }));
    EXPECT_TRUE(m_host.waits().isEmpty());
}

TEST_F(BrindleExchanges, FactoryResetThatCannotBeSentSaysSo)
{
    // Port 0 is refused by the network stack: the datagram never leaves.
    Endpoints aimed = m_ports;
    aimed.broadcast = QHostAddress(QHostAddress::LocalHost);
    aimed.commandPort = 0;
    Commands commands(m_host.host(), aimed, m_host.grant());
    m_host.answer(BoxAnswer::Yes);
    EXPECT_FALSE(commands.factoryReset());
    EXPECT_EQ(m_host.boxes().last().text, QStringLiteral("恢复出厂设置命令发送失败！"));
}
