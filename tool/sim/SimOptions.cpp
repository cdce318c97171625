#include "SimOptions.h"

#include "core/Fields.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace brindle {

namespace {

QString withIndex(QString text, int index)
{
    return text.replace(QStringLiteral("%n"), QString::number(index + 1));
}

bool parsePort(const QString& text, quint16* port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString* message, int* exitCode)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Plays one or many IP converters for brindle: discovery (long or short replies), test, challenge,\n"
        "sealed configuration and commands, NDBG 10 and 20, and firmware and file transfers.\n"
        "Each converter listens on its own address (127.x.y.z on one machine) on the command, NDBG and\n"
        "transfer ports. Texts may hold %n, replaced by the converter's number (1, 2, ...)."));
    const QCommandLineOption help(
        QStringList { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows this help."));
    p.addOption(help);
    const QCommandLineOption address(QStringLiteral("address"),
        QStringLiteral("Address of a converter (repeatable; default 127.0.0.1)."), QStringLiteral("ip"));
    const QCommandLineOption count(QStringLiteral("count"),
        QStringLiteral("Number of converters; addresses count on from the last --address, skipping .0 and .255."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption commandPort(QStringLiteral("command-port"), QStringLiteral("UDP command port (34000)."),
        QStringLiteral("port"), QStringLiteral("34000"));
    const QCommandLineOption ndbgPort(QStringLiteral("ndbg-port"), QStringLiteral("UDP NDBG port (44444)."),
        QStringLiteral("port"), QStringLiteral("44444"));
    const QCommandLineOption transferPort(QStringLiteral("transfer-port"), QStringLiteral("TCP transfer port (35000)."),
        QStringLiteral("port"), QStringLiteral("35000"));
    const QCommandLineOption broadcast(QStringLiteral("broadcast"),
        QStringLiteral("Also take discovery requests broadcast to the command port (wildcard address)."));
    const QCommandLineOption shortReply(
        QStringLiteral("short"), QStringLiteral("Answer discovery with short replies (no texts)."));
    const QCommandLineOption alias(
        QStringLiteral("alias"), QStringLiteral("Alias (default 未命名)."), QStringLiteral("text"));
    const QCommandLineOption conprog(
        QStringLiteral("conprog"), QStringLiteral("Kernel version text."), QStringLiteral("text"));
    const QCommandLineOption ipswitch(
        QStringLiteral("ipswitch"), QStringLiteral("Main module version text."), QStringLiteral("text"));
    const QCommandLineOption standard(
        QStringLiteral("standard"), QStringLiteral("Standard text."), QStringLiteral("text"));
    const QCommandLineOption hostid(QStringLiteral("hostid"), QStringLiteral("Host number text (default %n)."),
        QStringLiteral("text"), QStringLiteral("%n"));
    const QCommandLineOption mac(QStringLiteral("mac"),
        QStringLiteral("MAC of the first converter; the last octet counts on."), QStringLiteral("mac"));
    const QCommandLineOption mode(QStringLiteral("mode"),
        QStringLiteral("normal, silent (never answers) or foreign (answers with other frame types)."),
        QStringLiteral("mode"), QStringLiteral("normal"));
    const QCommandLineOption configStatus(QStringLiteral("config-status"),
        QStringLiteral("Configuration answer: 0 checks the seal (1 intact, 2 broken); 1, 2 or 3 always."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption noFinish(
        QStringLiteral("no-finish"), QStringLiteral("Never send 'command finished' (0x86)."));
    const QCommandLineOption loadValue(QStringLiteral("load-value"),
        QStringLiteral("Answer to loading the address table (1 loaded, 0 not)."), QStringLiteral("n"),
        QStringLiteral("1"));
    const QCommandLineOption baud(QStringLiteral("baud-fixed"),
        QStringLiteral("Always report this baud rate (default: the one asked for)."), QStringLiteral("rate"),
        QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("transfer-fault"),
        QStringLiteral("none, fail (report failure), close-early (drop after the first block), silent (no reports "
                       "after the end), garbage (noise around the reports), close-after-end (close without a "
                       "report), reset-midway (reset once half the file came), never-read (accept, never read), "
                       "answer-twice (send the result twice, stay connected)."),
        QStringLiteral("fault"), QStringLiteral("none"));
    const QCommandLineOption stageDelay(QStringLiteral("stage-delay"),
        QStringLiteral("Milliseconds between stage reports (default 500)."), QStringLiteral("ms"),
        QStringLiteral("500"));
    const QCommandLineOption store(QStringLiteral("store"),
        QStringLiteral("Folder for received files (one sub-folder per converter)."), QStringLiteral("dir"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print nothing but errors."));
    p.addOptions({ address, count, commandPort, ndbgPort, transferPort, broadcast, shortReply, alias, conprog, ipswitch,
        standard, hostid, mac, mode, configStatus, noFinish, loadValue, baud, fault, stageDelay, store, quiet });

    auto bad = [&](const QString& text) -> std::optional<SimOptions> {
        *message = text + QStringLiteral("\n\n") + p.helpText();
        *exitCode = 2;
        return std::nullopt;
    };
    if (!p.parse(arguments))
        return bad(p.errorText());
    if (p.isSet(help)) {
        *message = p.helpText();
        *exitCode = 0;
        return std::nullopt;
    }
    if (!p.positionalArguments().isEmpty())
        return bad(QStringLiteral("unexpected argument: ") + p.positionalArguments().first());

    ConverterSetup base;
    if (!parsePort(p.value(commandPort), &base.ports.commandPort) || !parsePort(p.value(ndbgPort), &base.ports.ndbgPort)
        || !parsePort(p.value(transferPort), &base.ports.transferPort))
        return bad(QStringLiteral("a port must be a number from 0 to 65535"));
    base.shortReply = p.isSet(shortReply);
    if (p.isSet(conprog))
        base.conprog = p.value(conprog);
    if (p.isSet(ipswitch))
        base.ipswitch = p.value(ipswitch);
    if (p.isSet(standard))
        base.standard = p.value(standard);
    const QString modeText = p.value(mode);
    if (modeText == QLatin1String("silent"))
        base.mode = ConverterSetup::Mode::Silent;
    else if (modeText == QLatin1String("foreign"))
        base.mode = ConverterSetup::Mode::ForeignType;
    else if (modeText != QLatin1String("normal"))
        return bad(QStringLiteral("unknown mode: ") + modeText);
    bool ok = false;
    base.configStatus = p.value(configStatus).toInt(&ok);
    if (!ok || base.configStatus < 0 || base.configStatus > 255)
        return bad(QStringLiteral("--config-status takes 0 to 255"));
    base.finishCommands = !p.isSet(noFinish);
    base.loadValue = p.value(loadValue).toUInt(&ok);
    if (!ok)
        return bad(QStringLiteral("--load-value takes a number"));
    base.fixedBaudRate = p.value(baud).toUInt(&ok);
    if (!ok)
        return bad(QStringLiteral("--baud-fixed takes a number"));
    const QString faultText = p.value(fault);
    using Fault = ConverterSetup::TransferFault;
    const QList<std::pair<QString, Fault>> faults { { QStringLiteral("none"), Fault::None },
        { QStringLiteral("fail"), Fault::Fail }, { QStringLiteral("close-early"), Fault::CloseEarly },
        { QStringLiteral("silent"), Fault::Silent }, { QStringLiteral("garbage"), Fault::Garbage },
        { QStringLiteral("close-after-end"), Fault::CloseAfterEnd },
        { QStringLiteral("reset-midway"), Fault::ResetMidway }, { QStringLiteral("never-read"), Fault::NeverRead },
        { QStringLiteral("answer-twice"), Fault::AnswerTwice } };
    bool known = false;
    for (const auto& [name, value] : faults) {
        if (name == faultText) {
            base.transferFault = value;
            known = true;
        }
    }
    if (!known)
        return bad(QStringLiteral("unknown transfer fault: ") + faultText);
    base.stageDelayMs = p.value(stageDelay).toInt(&ok);
    if (!ok || base.stageDelayMs < 0)
        return bad(QStringLiteral("--stage-delay takes milliseconds"));
    base.storeDir = p.value(store);
    if (p.isSet(mac)) {
        if (!IsValidMac(p.value(mac)))
            return bad(QStringLiteral("--mac takes six hexadecimal pairs, the first a multiple of 4"));
        const QByteArray hex = QByteArray::fromHex(p.value(mac).toLatin1());
        std::copy(hex.begin(), hex.begin() + 6, base.mac.begin());
    }

    QList<quint32> addresses;
    for (const QString& a : p.values(address)) {
        const std::optional<quint32> v = ParseIpv4(a);
        if (!v)
            return bad(QStringLiteral("not an IPv4 address: ") + a);
        addresses.append(*v);
    }
    if (addresses.isEmpty())
        addresses.append(0x7F000001u);
    const int wanted = p.value(count).toInt(&ok);
    if (!ok || wanted < 0 || wanted > 65535)
        return bad(QStringLiteral("--count takes 0 to 65535"));
    while (addresses.size() < wanted) {
        quint32 next = addresses.last() + 1;
        while ((next & 0xFF) == 0 || (next & 0xFF) == 0xFF)
            ++next;
        addresses.append(next);
    }

    SimOptions options;
    options.listenForBroadcasts = p.isSet(broadcast);
    options.quiet = p.isSet(quiet);
    for (int i = 0; i < addresses.size(); ++i) {
        ConverterSetup s = base;
        s.address = QHostAddress(addresses[i]);
        s.reportedIp = s.address;
        s.alias = withIndex(p.isSet(alias) ? p.value(alias) : s.alias, i);
        s.hostid = withIndex(p.value(hostid), i);
        s.mac[5] = quint8(s.mac[5] + i);
        s.mac[4] = quint8(s.mac[4] + (i >> 8));
        s.device[7] = quint8(i);
        options.converters.append(s);
    }
    return options;
}

} // namespace brindle
