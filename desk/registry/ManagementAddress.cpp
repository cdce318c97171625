#include "ManagementAddress.h"

#include "UnitAddress.h"
#include "link/Frame.h"
#include "shell/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace desk {

namespace {

constexpr int kNamedHosts = 20;

bool portOf(const QString& text, quint16* port)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

QString portRefusal(const QString& caption, const QString& text)
{
    return QStringLiteral("%1 输入错误：“%2”不是 1 到 65535 之间的整数，请重新输入").arg(caption, text.left(20));
}

} // namespace

QByteArray ManagementAddressPayload(const QString& building, const QString& unit, const IpOctets& address)
{
    QByteArray payload(10, '\0');
    payload[0] = static_cast<char>(kCommandManagementAddress);
    payload[1] = static_cast<char>(PackedByte(building));
    payload[2] = static_cast<char>(PackedByte(unit));
    payload[3] = static_cast<char>(0xFF);
    payload[4] = static_cast<char>(0xFF);
    payload[5] = 5;
    for (int i = 0; i < 4; ++i)
        payload[6 + i] = static_cast<char>(address[static_cast<size_t>(i)] & 0xFF);
    return payload;
}

QString OctetsText(const IpOctets& octets)
{
    QStringList parts;
    for (const quint32 o : octets)
        parts << QString::number(o & 0xFF);
    return parts.join(u'.');
}

ManagementPushPlan PlanManagementPush(TDataModule1& db, const QList<PushTarget>& targets, const IpOctets& address)
{
    ManagementPushPlan plan;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const PushTarget& t = targets[i];
        const int id = static_cast<int>(i);
        IpOctets converter {};
        bool buildingOk = false;
        bool unitOk = false;
        const int building = t.building.trimmed().toInt(&buildingOk);
        const int unit = t.unit.trimmed().toInt(&unitOk);
        if (!buildingOk || !unitOk || !FitsPackedByte(building) || !FitsPackedByte(unit)
            || !ResolveUnitAddress(db, t.building.trimmed(), t.unit.trimmed(), converter)) {
            plan.unresolved.append(id);
            continue;
        }
        DownloadStep step;
        step.id = id;
        step.building = building;
        step.unit = unit;
        step.payload = ManagementAddressPayload(t.building.trimmed(), t.unit.trimmed(), address);
        plan.steps.append(step);
    }
    return plan;
}

QString UnresolvedHostsText(const QList<PushTarget>& targets, const QList<int>& unresolved)
{
    if (unresolved.isEmpty())
        return {};
    QStringList named;
    for (const int id : unresolved) {
        if (named.size() == kNamedHosts)
            break;
        const PushTarget t = targets.value(id);
        named << QStringLiteral("%1-%2").arg(t.building.left(8), t.unit.left(8));
    }
    QString hosts = named.join(QStringLiteral("、"));
    if (unresolved.size() > kNamedHosts)
        hosts += QStringLiteral(" 等（另有 %1 台）").arg(unresolved.size() - kNamedHosts);
    return kInvalidAddressText + u'\n'
        + QStringLiteral("%1 台门口主机（栋号-单元号）找不到所接的IP转换器，没有发送：%2。"
                         "请在“单元管理”中给主机设好转换器号，并在“Switch IP定义”中有该转换器，然后再下载。")
              .arg(unresolved.size())
              .arg(hosts);
}

PortsCheck CheckPorts(const QString& remoteText, const QString& localText)
{
    PortsCheck check;
    if (!portOf(remoteText, &check.remote)) {
        check.message = portRefusal(QStringLiteral("对方Port"), remoteText);
        return check;
    }
    if (!portOf(localText, &check.local)) {
        check.message = portRefusal(QStringLiteral("本机Port"), localText);
        return check;
    }
    if (check.remote == check.local) {
        check.message
            = QStringLiteral("对方Port 与 本机Port 不能相同（都是 %1）：门口机发来的数据会与发出的命令混在一起，"
                             "请为两个方向各设一个端口")
                  .arg(check.local);
        return check;
    }
    check.ok = true;
    return check;
}

NetworkSettingsResult ApplyNetworkSettings(
    SystemInfo& settings, ForwardingService* service, const NetworkSettingsInput& input, const QString& settingsPath)
{
    NetworkSettingsResult result;
    const PortsCheck ports = CheckPorts(input.remotePort, input.localPort);
    if (!ports.ok) {
        result.message = ports.message;
        return result;
    }
    for (const quint32 o : input.management) {
        if (o > 255) {
            result.message = QStringLiteral("管理机IP地址输入错误：每一段都在 0 到 255 之间");
            return result;
        }
    }
    for (const quint32 o : input.converterNetwork) {
        if (o > 255) {
            result.message = QStringLiteral("转换器网段输入错误：每一段都在 0 到 255 之间");
            return result;
        }
    }

    const bool portsChanged = ports.local != static_cast<quint32>(settings.LocalPort())
        || ports.remote != static_cast<quint32>(settings.RemotePort());
    if (portsChanged) {
        QString why;
        const PortChange change
            = service ? service->ChangePorts(ports.local, ports.remote, &why) : PortChange::RestartNeeded;
        if (change == PortChange::Failed) {
            result.message
                = QStringLiteral("本机Port %1 无法打开（%2）：端口可能已被其他程序占用，请换一个端口。设置没有改变。")
                      .arg(ports.local)
                      .arg(why);
            return result;
        }
        result.restartNeeded = change == PortChange::RestartNeeded;
    }

    settings.setManagementIp(input.management);
    IpOctets converter = settings.ConverterIp();
    for (size_t i = 0; i < 3; ++i)
        converter[i] = input.converterNetwork[i];
    settings.setConverterIp(converter);
    settings.setRemotePort(ports.remote);
    settings.setLocalPort(ports.local);
    result.ok = true;

    if (!settingsPath.trimmed().isEmpty() && QFileInfo(settingsPath).isFile()) {
        QString error;
        if (!SaveSettings(settingsPath, settings, &error))
            result.saveError = QDir::toNativeSeparators(settingsPath) + QStringLiteral("：") + error;
    }
    return result;
}

} // namespace desk
