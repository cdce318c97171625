#pragma once

#include "link/DownloadRun.h"
#include "link/ForwardingService.h"
#include "shell/SystemInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace desk {

class TDataModule1;

// Command 0x76: tells a door host the management PC's address.
inline constexpr quint8 kCommandManagementAddress = 0x76;
inline const QString kInvalidAddressText = QStringLiteral("无效的IP地址，操作终止");

// [0x76, building, unit, 0xFF, 0xFF, 5, a, b, c, d]: building and unit
// packed from the operator's texts (12 -> 0x12, no number -> 0xFF), the
// address octets most significant first (the low byte of each).
QByteArray ManagementAddressPayload(const QString& building, const QString& unit, const IpOctets& address);

// "a.b.c.d" of the low bytes.
QString OctetsText(const IpOctets& octets);

// A door host a push goes to, as the operator's texts.
struct PushTarget {
    QString building;
    QString unit;
};

// What a push will send. Every target is resolved to its converter first;
// one that does not resolve (no such host, no converter number, no converter
// row, a number that does not fit its byte) gets no step and is named in
// `unresolved` instead. Step ids are the targets' indexes. The resolution
// works on a copy: the settings' converter target is never touched by a push.
struct ManagementPushPlan {
    QList<DownloadStep> steps;
    QList<int> unresolved;
};
ManagementPushPlan PlanManagementPush(TDataModule1& db, const QList<PushTarget>& targets, const IpOctets& address);

// The warning for hosts that were not sent to: kInvalidAddressText, then the
// hosts (the first 20 and how many more) and what to do. Empty when none.
QString UnresolvedHostsText(const QList<PushTarget>& targets, const QList<int>& unresolved);

// The two ports as typed: decimal integers from 1 to 65535, not the same for
// both directions. On a refusal `message` says which box and why.
struct PortsCheck {
    bool ok = false;
    quint16 remote = 0;
    quint16 local = 0;
    QString message;
};
PortsCheck CheckPorts(const QString& remoteText, const QString& localText);

// What "确定" of the ports and address window writes.
struct NetworkSettingsInput {
    IpOctets management {};
    // The first three octets of the converters' network; the fourth octet of
    // the converter target stays as it is.
    std::array<quint32, 3> converterNetwork {};
    QString remotePort;
    QString localPort;
};

struct NetworkSettingsResult {
    bool ok = false; // false: nothing changed, `message` says why
    QString message;
    // The settings hold the new ports, but the running service keeps the
    // old ones until the station is started again.
    bool restartNeeded = false;
    // The settings changed in memory, but the settings file could not be
    // written (the file and the reason).
    QString saveError;
};

// Checks the ports, then moves the running forwarding service to them when
// they differ from the settings (a local port that cannot be bound refuses
// the whole change), then writes the management address, the converter
// network and the ports into the settings and, when `settingsPath` names an
// existing file, saves it. Nothing is changed on a refusal.
NetworkSettingsResult ApplyNetworkSettings(SystemInfo& settings, ForwardingService* service,
    const NetworkSettingsInput& input, const QString& settingsPath = {});

} // namespace desk
