#include "Commands.h"

#include "Seal.h"
#include "Udp.h"

#include <QRandomGenerator>

namespace brindle {

namespace {

const QString titleInfo = QStringLiteral("信息：");

// Bytes the tool reads of each reply, and the least that holds what it reads.
constexpr int TestReadMax = 128;
constexpr int ChallengeRead = 12;
constexpr int FinishedReadMax = 12;
constexpr int StatusRead = 5;

} // namespace

Commands::Commands(Host host, Endpoints endpoints, WaitGrant grant)
    : m_host(std::move(host))
    , m_endpoints(std::move(endpoints))
    , m_grant(std::move(grant))
    , m_random([] { return QRandomGenerator::global()->generate(); })
{
}

void Commands::setRandomSource(std::function<quint32()> random)
{
    m_random = std::move(random);
}

std::optional<QHostAddress> Commands::TargetAddress(const QString& targetIp)
{
    const std::optional<quint32> address = ParseIpv4(targetIp);
    // The all-ones address is the broadcast: a command meant for one
    // converter never goes to all of them.
    if (!address || *address == 0xFFFFFFFFu)
        return std::nullopt;
    return QHostAddress(*address);
}

bool Commands::sendTest(const QString& targetIp)
{
    const std::optional<QHostAddress> to = TargetAddress(targetIp);
    if (!to)
        return false;
    UdpExchange exchange;
    if (!exchange.send(*to, m_endpoints.commandPort, MakeFrame(FrameType::Test)))
        return false;
    return exchange.await(FrameOfType(FrameType::TestReply, 2), TestReadMax, Grant(m_grant, CommandReplyMs))
        .has_value();
}

std::optional<QByteArray> Commands::challenge(const QString& targetIp)
{
    const std::optional<QHostAddress> to = TargetAddress(targetIp);
    if (!to)
        return std::nullopt;
    UdpExchange exchange;
    if (!exchange.send(*to, m_endpoints.commandPort, MakeFrame(FrameType::Challenge)))
        return std::nullopt;
    const std::optional<QByteArray> reply = exchange.await(
        FrameOfType(FrameType::ChallengeReply, ChallengeRead), ChallengeRead, Grant(m_grant, CommandReplyMs));
    if (!reply)
        return std::nullopt;
    return reply->mid(4, 8);
}

int Commands::sendConfiguration(const QString& targetIp, const QByteArray& challenge, const QByteArray& text)
{
    const std::optional<QHostAddress> to = TargetAddress(targetIp);
    if (!to)
        return 0;
    UdpExchange exchange;
    if (!exchange.send(*to, m_endpoints.commandPort, SealedFrame(FrameType::Config, text, challenge, m_random())))
        return 0;
    const std::optional<QByteArray> reply
        = exchange.await(FrameOfType(FrameType::ConfigReply, StatusRead), StatusRead, Grant(m_grant, CommandReplyMs));
    return reply ? quint8(reply->at(4)) : 0;
}

std::optional<quint8> Commands::sendCommand(
    const QString& targetIp, const QByteArray& challenge, const QByteArray& text, bool awaitFinish, bool* finished)
{
    return runCommand(targetIp, challenge, text, awaitFinish, {}, {}, finished);
}

std::optional<quint8> Commands::runCommand(const QString& targetIp, const QByteArray& challenge, const QByteArray& text,
    bool awaitFinish, const std::function<void()>& afterSend, const std::function<void()>& afterAccept, bool* finished)
{
    if (finished)
        *finished = false;
    const std::optional<QHostAddress> to = TargetAddress(targetIp);
    UdpExchange exchange;
    const bool sent = to
        && exchange.send(*to, m_endpoints.commandPort, SealedFrame(FrameType::Command, text, challenge, m_random()));
    if (afterSend)
        afterSend();
    if (!sent)
        return std::nullopt;
    const std::optional<QByteArray> reply = exchange.await(
        FrameOfType(FrameType::CommandAccepted, StatusRead), StatusRead, Grant(m_grant, CommandReplyMs));
    if (!reply)
        return std::nullopt;
    const quint8 status = quint8(reply->at(4));
    if (status == 1 && afterAccept)
        afterAccept();
    if (awaitFinish && status == 1) {
        const bool done
            = exchange
                  .await(FrameOfType(FrameType::CommandFinished, 2), FinishedReadMax, Grant(m_grant, CommandReplyMs))
                  .has_value();
        if (finished)
            *finished = done;
    }
    return status;
}

std::optional<quint32> Commands::ndbg(const QString& targetIp, quint32 command, quint32 value, int timeoutMs)
{
    const std::optional<QHostAddress> to = TargetAddress(targetIp);
    if (!to)
        return std::nullopt;
    UdpExchange exchange;
    if (!exchange.send(*to, m_endpoints.ndbgPort, NdbgDatagram(command, value)))
        return std::nullopt;
    const std::optional<QByteArray> reply = exchange.await(
        [command](QByteArrayView d) { return ParseNdbg(d, command).has_value(); }, NdbgSize, Grant(m_grant, timeoutMs));
    if (!reply)
        return std::nullopt;
    return ParseNdbg(*reply, command)->value;
}

void Commands::test(const QString& targetIp)
{
    if (!IsValidIpv4(targetIp)) {
        m_host.inform(QStringLiteral("信息"), QStringLiteral("请输入正确的【目标IP地址】！如：192.168.3.100"));
        return;
    }
    if (sendTest(targetIp))
        m_host.inform(QStringLiteral("成功"), QStringLiteral("测试成功！"));
    else
        m_host.inform(QStringLiteral("失败"), QStringLiteral("目标地址没响应！"));
}

Commands::SettingsOutcome Commands::networkSettings(
    const QString& targetIp, const NetworkFields& fields, bool rebootAfter, bool autoIncrement)
{
    SettingsOutcome outcome;
    m_host.clear();
    struct Check {
        bool ok;
        const char16_t* text;
    };
    const Check checks[] = {
        { IsValidMac(fields.mac), u"请输入正确的【MAC地址】！如：00:12:34:56:78:90，且第一个16进制值必须是4的整数倍" },
        { IsValidIpv4(fields.ip), u"请输入正确的【IP地址】！如：192.168.3.100" },
        { IsValidIpv4(fields.mask), u"请输入正确的【子网掩码】！如：255.255.0.0" },
        { IsValidIpv4(fields.gateway), u"请输入正确的【网关】！如：192.168.1.1" },
    };
    for (const Check& check : checks) {
        if (!check.ok) {
            m_host.inform(titleInfo, QString::fromUtf16(check.text));
            return outcome;
        }
    }
    const BoxRequest question { BoxIcon::Question, BoxButtons::YesNo, titleInfo,
        QStringLiteral("即将变更目标设备【%1】的配置信息。请问是否继续？").arg(targetIp) };
    if (m_host.show(question) != BoxAnswer::Yes)
        return outcome;

    const QByteArray text = ConfigurationText(fields);
    const std::optional<QByteArray> key = challenge(targetIp);
    if (!key) {
        m_host.inform(titleInfo, QStringLiteral("目标地址没响应！"));
        return outcome;
    }
    outcome.sent = true;
    outcome.status = sendConfiguration(targetIp, *key, text);
    const QString failed = QStringLiteral("设置失败");
    switch (outcome.status) {
    case 0:
        m_host.inform(failed, QStringLiteral("目标地址没响应！"));
        break;
    case 2:
        m_host.inform(failed, QStringLiteral("数据包检验错误！"));
        break;
    case 3:
        m_host.inform(failed, QStringLiteral("配置信息写入校验错误！"));
        break;
    case 1:
        m_host.inform(QStringLiteral("设置成功"), QStringLiteral("设置成功！将在下次重启设备时生效。"));
        if (rebootAfter)
            reboot(targetIp);
        if (autoIncrement)
            outcome.newIp = NextIpAddress(fields.ip);
        break;
    default:
        break;
    }
    return outcome;
}

void Commands::reboot(const QString& targetIp)
{
    const std::optional<QByteArray> key = challenge(targetIp);
    if (!key) {
        m_host.inform(titleInfo, QStringLiteral("无法发送重启指令，可能目标地址设备发生异常！"));
        return;
    }
    const std::optional<quint8> status = runCommand(
        targetIp, *key, RebootCommandText(), false, [this] { m_host.log(QStringLiteral("发出重启指令")); }, {},
        nullptr);
    if (status == 1) {
        m_host.log(QStringLiteral("目标设备已接收到重启指令"));
        m_host.log(QStringLiteral("目标设备即将重启！"));
    } else {
        m_host.log(QStringLiteral("错误：目标设备没响应重启指令！"));
    }
}

void Commands::deleteAddressTable(const QString& targetIp)
{
    const std::optional<QByteArray> key = challenge(targetIp);
    m_host.clear();
    if (!key) {
        m_host.log(QStringLiteral("无法发送指令，可能目标地址设备发生异常！"));
    } else {
        bool finished = false;
        const std::optional<quint8> status = runCommand(
            targetIp, *key, DeleteAddressTableCommandText(), true, [this] { m_host.log(QStringLiteral("发出指令")); },
            [this] { m_host.log(QStringLiteral("目标设备已接收到指令")); }, &finished);
        if (status == 1)
            m_host.log(finished ? QStringLiteral("执行指令完毕") : QStringLiteral("执行指令超时"));
        else
            m_host.log(QStringLiteral("错误：目标设备没响应指令！"));
    }
    loadAddressTable(targetIp, false);
}

std::optional<quint32> Commands::loadAddressTable(const QString& targetIp, bool report)
{
    const std::optional<quint32> value = ndbg(targetIp, NdbgCommand::LoadAddressTable, 0, LoadReplyMs);
    if (!value) {
        m_host.log(QStringLiteral("目标设备加载地址表失败！"));
        m_host.inform(titleInfo, QStringLiteral("目标设备没响应！"));
    } else if (report) {
        m_host.log(
            *value != 0 ? QStringLiteral("目标设备加载地址表成功！") : QStringLiteral("目标设备加载地址表失败！"));
    }
    return value;
}

void Commands::setBaudRate(const QString& targetIp, const QString& comboText)
{
    const quint32 rate = BaudRateFromText(comboText);
    const std::optional<quint32> value = ndbg(targetIp, NdbgCommand::SetBaudRate, rate, CommandReplyMs);
    if (value && *value == rate) {
        m_host.inform(titleInfo, QStringLiteral("设置波特率成功！"));
        return;
    }
    if (value)
        m_host.inform(titleInfo, QStringLiteral("波特率不正确！"));
    m_host.inform(titleInfo, QStringLiteral("设置波特率失败！目标没响应。"));
}

bool Commands::armFactoryReset()
{
    const BoxRequest first { BoxIcon::Warning, BoxButtons::YesNoCancel, QStringLiteral("是否继续？"),
        QStringLiteral("即将激活【全局恢复出厂设置】功能！") };
    if (m_host.show(first) != BoxAnswer::Yes)
        return false;
    const BoxRequest second { BoxIcon::Warning, BoxButtons::YesNoCancel, QStringLiteral("请仔细阅读："),
        QStringLiteral("注意事项：该功能把整个局域网内【所有】的IP转换器恢复到出厂设置状态，务必谨慎操作！\r\n\r\n"
                       "操作方法：\r\n    IP转换器上电10秒后且20秒前点击【全局恢复出厂设置】按钮即可\r\n\r\n"
                       "请问是否继续？") };
    return m_host.show(second) == BoxAnswer::Yes;
}

bool Commands::factoryReset()
{
    const BoxRequest question { BoxIcon::Question, BoxButtons::YesNoCancel, titleInfo,
        QStringLiteral("即将发出恢复出厂设置命令，是否继续？") };
    if (m_host.show(question) != BoxAnswer::Yes)
        return false;
    bool sent = false;
    {
        UdpExchange exchange;
        sent = exchange.send(m_endpoints.broadcast, m_endpoints.commandPort,
            SealedFrame(FrameType::Command, FactoryResetCommandText(), QByteArray(8, '\0'), m_random()));
    }
    // A datagram the network refused must not be reported as sent.
    if (!sent) {
        m_host.log(QStringLiteral("恢复出厂设置命令发送失败"));
        m_host.inform(titleInfo, QStringLiteral("恢复出厂设置命令发送失败！"));
        return false;
    }
    m_host.inform(titleInfo, QStringLiteral("恢复出厂设置命令已发出！"));
    return true;
}

} // namespace brindle
