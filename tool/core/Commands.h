#pragma once

#include "Fields.h"
#include "Frame.h"
#include "Host.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

namespace brindle {

// The reply time-outs of the command exchanges, in milliseconds.
inline constexpr int CommandReplyMs = 1000; // command port and the baud rate
inline constexpr int LoadReplyMs = 5000; // the load-address-table query

// The management commands to one converter. Every exchange uses a fresh UDP
// socket with a system-chosen port, waits synchronously (the calling thread is
// blocked for at most the time-out; the event loop does not run) and ends with
// its socket closed. Replies are taken from that socket whatever their sender.
// Nothing is retried.
//
// The flow methods (test, networkSettings, ...) are the dialog's buttons:
// they log through Host::appendLog, show their boxes through Host::ask and
// return what the dialog must change in its fields. The exchange methods
// (sendTest, challenge, ...) are the bare protocol steps with result values.
class Commands final {
public:
    explicit Commands(Host host, Endpoints endpoints = {}, WaitGrant grant = {});

    // The random value r of each sealed block. Defaults to a generator seeded
    // from the time at construction.
    void setRandomSource(std::function<quint32()> random);
    const Endpoints& endpoints() const { return m_endpoints; }

    // --- flows (dialog buttons) ---------------------------------------------
    // "&T.测试": checks the target against the IPv4 pattern, sends the test.
    void test(const QString& targetIp);

    struct SettingsOutcome {
        int status = 0; // 0 no reply (or not sent), else the 0x83 status
        bool sent = false; // false when validation or the question stopped it
        std::optional<QString> newIp; // the advanced IP text for field 1003
    };
    // "&S.设置": empties the log, validates the fields, asks, challenge, sends
    // the sealed configuration; on status 1 reboots when `rebootAfter`
    // (1022) and advances the IP when `autoIncrement` (1019).
    SettingsOutcome networkSettings(
        const QString& targetIp, const NetworkFields& fields, bool rebootAfter, bool autoIncrement);

    // The reboot flow (after a successful setting or upgrade).
    void reboot(const QString& targetIp);
    // "删除地址表": challenge, sealed rm command, 0x85 then 0x86, then the
    // load query without reporting.
    void deleteAddressTable(const QString& targetIp);
    // NDBG command 10, waits up to 5 s. Returns the reply's value when a valid
    // reply came.
    std::optional<quint32> loadAddressTable(const QString& targetIp, bool report);
    // "设置" (1031): NDBG command 20 with the number at the start of the combo text.
    void setBaudRate(const QString& targetIp, const QString& comboText);
    // Checking 1029: the two warnings; true when both were answered Yes (the
    // dialog then enables 1028, otherwise unchecks 1029).
    bool armFactoryReset();
    // Clicking 1028: asks, then broadcasts the sealed reset script once with
    // a zero challenge and confirms. Returns true when it was sent.
    bool factoryReset();

    // --- exchanges -----------------------------------------------------------
    // The target as the installer typed it, read strictly (ParseIpv4): a
    // text that is no dotted address sends nothing, rather than reaching
    // whatever a short, octal or hexadecimal form would make of it. The
    // all-ones address counts as no address, so a command meant for one
    // converter never reaches all of them.
    static std::optional<QHostAddress> TargetAddress(const QString& targetIp);
    bool sendTest(const QString& targetIp);
    std::optional<QByteArray> challenge(const QString& targetIp); // 8 bytes
    // Sends the sealed configuration; the 0x83 status, 0 without a reply.
    int sendConfiguration(const QString& targetIp, const QByteArray& challenge, const QByteArray& text);
    // Sends a sealed command (type 0x05) to the target; the 0x85 status,
    // nothing without a reply. With `awaitFinish` and status 1 it then waits
    // for 0x86 on the same socket and sets `finished`.
    std::optional<quint8> sendCommand(const QString& targetIp, const QByteArray& challenge, const QByteArray& text,
        bool awaitFinish = false, bool* finished = nullptr);
    // One NDBG request and its valid reply (same command), within `timeoutMs`.
    std::optional<quint32> ndbg(const QString& targetIp, quint32 command, quint32 value, int timeoutMs);

private:
    // The one sealed-command exchange: `afterSend` runs once the command has
    // left, `afterAccept` when status 1 came back, before the wait for 0x86.
    std::optional<quint8> runCommand(const QString& targetIp, const QByteArray& challenge, const QByteArray& text,
        bool awaitFinish, const std::function<void()>& afterSend, const std::function<void()>& afterAccept,
        bool* finished);

    Host m_host;
    Endpoints m_endpoints;
    WaitGrant m_grant;
    std::function<quint32()> m_random;
};

} // namespace brindle
