#include "SimConverter.h"

#include "SimTransfer.h"
#include "core/Fields.h"

#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <cstring>

namespace brindle {

namespace {

void putAddress(QByteArray& out, const QHostAddress& address)
{
    const quint32 v = address.toIPv4Address();
    out.append(char(v >> 24)).append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

// The converter reads the addresses of its configuration file by the
// classic rules.
QHostAddress addressOrNull(const QString& text)
{
    const std::optional<quint32> v = InetAddr(text);
    return v ? QHostAddress(*v) : QHostAddress();
}

} // namespace

SimConverter::SimConverter(ConverterSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_challenge(8, '\0')
{
    if (m_setup.reportedIp.isNull())
        m_setup.reportedIp = m_setup.address;
}

SimConverter::~SimConverter() = default;

bool SimConverter::start(QString* error)
{
    auto fail = [&](const QString& what, const QString& why) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(what, m_setup.address.toString(), why);
        return false;
    };
    m_command = new QUdpSocket(this);
    if (!m_command->bind(m_setup.address, m_setup.ports.commandPort, QUdpSocket::ShareAddress))
        return fail(QStringLiteral("command port"), m_command->errorString());
    m_ndbg = new QUdpSocket(this);
    if (!m_ndbg->bind(m_setup.address, m_setup.ports.ndbgPort))
        return fail(QStringLiteral("NDBG port"), m_ndbg->errorString());
    m_transfer = new QTcpServer(this);
    if (!m_transfer->listen(m_setup.address, m_setup.ports.transferPort))
        return fail(QStringLiteral("transfer port"), m_transfer->errorString());
    connect(m_command, &QUdpSocket::readyRead, this, &SimConverter::onCommandDatagrams);
    connect(m_ndbg, &QUdpSocket::readyRead, this, &SimConverter::onNdbgDatagrams);
    connect(m_transfer, &QTcpServer::newConnection, this, &SimConverter::onTransferConnection);
    return true;
}

Endpoints SimConverter::ports() const
{
    Endpoints e = m_setup.ports;
    if (m_command)
        e.commandPort = m_command->localPort();
    if (m_ndbg)
        e.ndbgPort = m_ndbg->localPort();
    if (m_transfer)
        e.transferPort = m_transfer->serverPort();
    return e;
}

QByteArray SimConverter::discoveryReply() const
{
    QByteArray body;
    body.append(reinterpret_cast<const char*>(m_setup.device.data()), 8);
    putAddress(body, m_setup.reportedIp);
    putAddress(body, m_setup.mask);
    putAddress(body, m_setup.gateway);
    body.append(reinterpret_cast<const char*>(m_setup.mac.data()), 6);
    if (!m_setup.shortReply) {
        body.append(char(1)).append(char(0));
        // The alias goes first: a last value would run on to the end of the text.
        body.append(
            ToGbk(QStringLiteral("nickname:%1 conprog:%2 ipswitch:%3 netcfg:%4 updatesvr:%5 standard:%6 hostid:%7")
                      .arg(m_setup.alias, m_setup.conprog, m_setup.ipswitch, m_setup.netcfg, m_setup.updatesvr,
                          m_setup.standard, m_setup.hostid)));
        body.append('\0');
    }
    return MakeFrame(FrameType::DiscoveryReply, body);
}

void SimConverter::answerDiscovery(const QHostAddress& to, quint16 port)
{
    if (m_setup.mode == ConverterSetup::Mode::Silent)
        return;
    QByteArray frame = discoveryReply();
    if (m_setup.mode == ConverterSetup::Mode::ForeignType)
        frame[1] = char(0x85);
    m_command->writeDatagram(frame, to, port);
}

Observed SimConverter::observed() const
{
    QMutexLocker lock(&m_lock);
    return m_observed;
}

void SimConverter::record(const std::function<void(Observed&)>& change)
{
    QMutexLocker lock(&m_lock);
    change(m_observed);
}

void SimConverter::log(const QString& line) const
{
    if (m_logSink)
        m_logSink(QStringLiteral("[%1] %2").arg(m_setup.address.toString(), line));
}

void SimConverter::reply(const QByteArray& frame, const QHostAddress& to, quint16 port)
{
    if (m_setup.mode == ConverterSetup::Mode::Silent)
        return;
    QByteArray out = frame;
    if (m_setup.mode == ConverterSetup::Mode::ForeignType)
        out[1] = char(quint8(out[1]) + 1);
    m_command->writeDatagram(out, to, port);
}

void SimConverter::onCommandDatagrams()
{
    while (m_command->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_command->receiveDatagram();
        handleCommand(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void SimConverter::handleCommand(const QByteArray& datagram, const QHostAddress& from, quint16 port)
{
    const std::optional<FrameHeader> header = ReadHeader(datagram);
    if (!header || header->marker != FrameMarker)
        return;
    record([&](Observed& o) { o.requestTypes.append(header->type); });
    const QByteArray payload = datagram.mid(FrameHeaderSize, qMax(0, int(header->length) - FrameHeaderSize));
    switch (header->type) {
    case FrameType::Test:
        log(QStringLiteral("test"));
        reply(MakeFrame(FrameType::TestReply), from, port);
        break;
    case FrameType::Challenge: {
        m_challenge.resize(8);
        for (int i = 0; i < 8; ++i)
            m_challenge[i] = char(QRandomGenerator::global()->bounded(256));
        log(QStringLiteral("challenge %1").arg(QString::fromLatin1(m_challenge.toHex())));
        reply(MakeFrame(FrameType::ChallengeReply, m_challenge), from, port);
        break;
    }
    case FrameType::Config: {
        const std::optional<QByteArray> text = OpenSealedBlock(payload, m_challenge);
        m_challenge = QByteArray(8, '\0'); // one use only
        int status = m_setup.configStatus;
        if (status == 0)
            status = text ? 1 : 2;
        if (text) {
            record([&](Observed& o) { o.configTexts.append(*text); });
            if (status == 1)
                m_pendingConfig = *text;
        } else {
            record([](Observed& o) { ++o.badSeals; });
        }
        log(QStringLiteral("configuration, seal %1, status %2")
                .arg(text ? QStringLiteral("intact") : QStringLiteral("broken"))
                .arg(status));
        QByteArray body(1, char(status));
        reply(MakeFrame(FrameType::ConfigReply, body), from, port);
        break;
    }
    case FrameType::Discovery:
        answerDiscovery(from, port);
        break;
    case FrameType::Command: {
        std::optional<QByteArray> text = OpenSealedBlock(payload, m_challenge);
        if (!text)
            text = OpenSealedBlock(payload, QByteArray(8, '\0'));
        m_challenge = QByteArray(8, '\0');
        if (!text) {
            record([](Observed& o) { ++o.badSeals; });
            log(QStringLiteral("command with a broken seal"));
            reply(MakeFrame(FrameType::CommandAccepted, QByteArray(1, '\0')), from, port);
            break;
        }
        record([&](Observed& o) { o.commands.append(*text); });
        log(QStringLiteral("command: %1").arg(QString::fromLatin1(*text)));
        reply(MakeFrame(FrameType::CommandAccepted, QByteArray(1, '\1')), from, port);
        if (*text == RebootCommandText() && !m_pendingConfig.isEmpty()) {
            applyConfiguration(m_pendingConfig);
            m_pendingConfig.clear();
        } else if (*text == FactoryResetCommandText()) {
            applyConfiguration(QByteArrayLiteral("NICKNAME=unnamed\r\nMAC=00:11:22:33:33:44\r\n"));
        }
        if (m_setup.finishCommands) {
            QTimer::singleShot(m_setup.finishDelayMs, this,
                [this, from, port] { reply(MakeFrame(FrameType::CommandFinished), from, port); });
        }
        break;
    }
    default:
        log(QStringLiteral("unknown request type 0x%1").arg(header->type, 2, 16, QLatin1Char('0')));
        break;
    }
}

void SimConverter::applyConfiguration(const QByteArray& text)
{
    // What discovery reports changes after the reboot that follows a setting.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        const qsizetype eq = l.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = l.left(eq);
        const QByteArray value = l.mid(eq + 1);
        if (key == "NICKNAME") {
            m_setup.alias = FromGbkField(value);
        } else if (key == "MAC" && IsValidMac(QString::fromLatin1(value))) {
            const QByteArray hex = QByteArray::fromHex(value);
            std::memcpy(m_setup.mac.data(), hex.constData(), 6);
        } else if (key == "IPADDR") {
            m_setup.reportedIp = addressOrNull(QString::fromLatin1(value));
        } else if (key == "NETMASK") {
            m_setup.mask = addressOrNull(QString::fromLatin1(value));
        } else if (key == "GATEWAY") {
            m_setup.gateway = addressOrNull(QString::fromLatin1(value));
        }
    }
    log(QStringLiteral("configuration in force"));
}

void SimConverter::onNdbgDatagrams()
{
    while (m_ndbg->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_ndbg->receiveDatagram();
        const std::optional<NdbgMessage> request = ParseNdbg(d.data());
        if (!request)
            continue;
        record([&](Observed& o) { o.ndbg.append(*request); });
        quint32 value = 0;
        quint32 command = request->command;
        if (command == NdbgCommand::LoadAddressTable)
            value = m_setup.loadValue;
        else if (command == NdbgCommand::SetBaudRate)
            value = m_setup.fixedBaudRate ? m_setup.fixedBaudRate : request->value;
        else
            continue;
        log(QStringLiteral("NDBG %1 value %2, answering %3").arg(command).arg(request->value).arg(value));
        if (m_setup.mode == ConverterSetup::Mode::Silent)
            continue;
        if (m_setup.mode == ConverterSetup::Mode::ForeignType)
            command
                = command == NdbgCommand::LoadAddressTable ? NdbgCommand::SetBaudRate : NdbgCommand::LoadAddressTable;
        m_ndbg->writeDatagram(NdbgDatagram(command, value), d.senderAddress(), quint16(d.senderPort()));
    }
}

void SimConverter::onTransferConnection()
{
    while (QTcpSocket* socket = m_transfer->nextPendingConnection())
        new SimTransferSession(this, socket);
}

} // namespace brindle
