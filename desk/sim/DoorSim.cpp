#include "DoorSim.h"

#include "link/Frame.h"
#include "link/ReadBackFrames.h"
#include "shell/Gbk.h"

#include <algorithm>

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

namespace desk::sim {

namespace {

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

// Notice frames go out paced and unawaited: the hosts give no answer.
bool isNoticeCode(quint8 code)
{
    return code == 0x6D || code == 0x6E || code == 0x6F || code == 0x90;
}

} // namespace

bool ParseEndpoint(const QString& text, Endpoint* out)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QHostAddress address;
    if (!address.setAddress(text.left(colon)) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return false;
    out->address = address;
    out->port = static_cast<quint16>(port);
    return true;
}

bool ParseHost(const QString& text, quint8* building, quint8* unit)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 99 || part.size() > 2)
            return false;
    }
    *building = PackedByte(parts[0]);
    *unit = PackedByte(parts[1]);
    return true;
}

QString HostText(quint8 building, quint8 unit)
{
    return ByteToDecimalText(building, 1) + QLatin1Char('-') + ByteToDecimalText(unit, 1);
}

DoorSim::DoorSim(QObject* parent)
    : QObject(parent)
{
}

DoorSim::~DoorSim()
{
    stop();
}

int DoorSim::addConverter(const Endpoint& endpoint)
{
    m_converters.append(Converter { endpoint, nullptr, {} });
    return static_cast<int>(m_converters.size() - 1);
}

bool DoorSim::addHost(int converter, quint8 building, quint8 unit)
{
    if (converter < 0 || converter >= m_converters.size() || host(building, unit))
        return false;
    SimHost h;
    h.building = building;
    h.unit = unit;
    h.converter = converter;
    m_hosts.append(h);
    return true;
}

bool DoorSim::start(QString* error)
{
    stop();
    for (int i = 0; i < m_converters.size(); ++i) {
        Converter& c = m_converters[i];
        c.socket = new QUdpSocket(this);
        if (!c.socket->bind(c.endpoint.address, c.endpoint.port)) {
            if (error)
                *error = QStringLiteral("cannot bind %1:%2: %3")
                             .arg(c.endpoint.address.toString())
                             .arg(c.endpoint.port)
                             .arg(c.socket->errorString());
            stop();
            return false;
        }
        c.endpoint.port = c.socket->localPort();
        connect(c.socket, &QUdpSocket::readyRead, this, [this, i] { readPending(i); });
    }
    return true;
}

void DoorSim::stop()
{
    for (Converter& c : m_converters) {
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->close();
            c.socket->deleteLater();
            c.socket = nullptr;
        }
    }
}

Endpoint DoorSim::converterEndpoint(int index) const
{
    return index >= 0 && index < m_converters.size() ? m_converters[index].endpoint : Endpoint {};
}

SimHost* DoorSim::host(quint8 building, quint8 unit)
{
    for (SimHost& h : m_hosts) {
        if (h.building == building && h.unit == unit)
            return &h;
    }
    return nullptr;
}

bool DoorSim::swipe(quint32 card, quint8 building, quint8 unit, quint8 verdict, QString* error)
{
    const SimHost* h = host(building, unit);
    if (!h) {
        if (error)
            *error = QStringLiteral("host %1 is not played").arg(HostText(building, unit));
        return false;
    }
    if (!sendReport(h->converter, BuildSwipeReport(building, unit, card, verdict))) {
        if (error)
            *error = QStringLiteral("no station to report to (give --station, or let the station send first)");
        return false;
    }
    emit logLine(QStringLiteral("swipe %1 at %2 verdict %3")
                     .arg(SwipeCardNumberText(card), HostText(building, unit))
                     .arg(verdict));
    return true;
}

void DoorSim::readPending(int converter)
{
    QUdpSocket* socket = m_converters[converter].socket;
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        Endpoint sender { datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()) };
        takeFrame(converter, datagram.data(), sender);
    }
}

void DoorSim::takeFrame(int converter, const QByteArray& datagram, const Endpoint& sender)
{
    m_converters[converter].lastSender = sender;
    emit frameReceived(converter, datagram);
    if (datagram.size() < 8 || static_cast<quint8>(datagram[0]) != 0x5A || static_cast<quint8>(datagram[1]) != 0xA0) {
        emit logLine(QStringLiteral("ignored: %1").arg(hex(datagram)));
        return;
    }
    const qsizetype length = std::min<qsizetype>(static_cast<quint8>(datagram[2]), datagram.size());
    const QByteArrayView payload
        = QByteArrayView(datagram).sliced(kOuterHeaderSize).first(std::max<qsizetype>(0, length - 8));
    if (payload.isEmpty())
        return;

    // Card commands are inner frames (0x5A, code, length, building, unit);
    // the other commands start with their code (code, building, unit).
    const bool inner = static_cast<quint8>(payload[0]) == 0x5A;
    const qsizetype at = inner ? 1 : 0;
    if (payload.size() < at + 3)
        return;
    const auto code = static_cast<quint8>(payload[at]);
    quint8 building = inner ? 0xFF : static_cast<quint8>(payload[1]);
    quint8 unit = inner ? 0xFF : static_cast<quint8>(payload[2]);
    if (inner && payload.size() >= 5) {
        building = static_cast<quint8>(payload[3]);
        unit = static_cast<quint8>(payload[4]);
    }
    const bool everyHost = (building == 0xFF && unit == 0xFF) || code == kCommandCheckMode;
    // A frame for every host would draw an answer from each of them at once;
    // the station awaits none, and the hosts give none.
    const bool answered = !everyHost && code != kCommandNetworkReset && !isNoticeCode(code);

    emit logLine(QStringLiteral("frame 0x%1 for %2: %3")
                     .arg(code, 2, 16, QLatin1Char('0'))
                     .arg(everyHost ? QStringLiteral("every host") : HostText(building, unit), hex(datagram)));
    for (SimHost& h : m_hosts) {
        if (h.converter != converter || h.faults.silent)
            continue;
        if (!everyHost && (h.building != building || h.unit != unit))
            continue;
        ++h.framesTaken;
        if (!h.faults.nack)
            apply(h, code, payload);
        if (!answered)
            continue;
        if (!h.faults.nack && (code == kCommandReadBackCount || code == kCommandReadBackCard)) {
            const QByteArray report = readBackAnswer(h, code, payload);
            if (!report.isEmpty())
                sendLater(h, report);
            continue;
        }
        answer(h, h.faults.nack ? 0 : answerResult(h, code, payload), payload.toByteArray());
    }
}

QByteArray DoorSim::readBackAnswer(const SimHost& host, quint8 code, QByteArrayView payload) const
{
    QList<quint32> table(host.cards.begin(), host.cards.end());
    std::sort(table.begin(), table.end());
    if (code == kCommandReadBackCount) {
        const qsizetype count = std::clamp<qsizetype>(table.size() + host.faults.extraCount, 0, 0xFFFF);
        return BuildReadBackCountReport(host.building, host.unit, static_cast<quint16>(count));
    }
    if (payload.size() < 8)
        return {};
    const int index = static_cast<quint8>(payload[6]) << 8 | static_cast<quint8>(payload[7]);
    if (index == host.faults.silentIndex || index >= table.size())
        return {};
    return BuildReadBackCardReport(host.building, host.unit, static_cast<quint16>(index), table[index]);
}

void DoorSim::sendLater(const SimHost& host, const QByteArray& inner)
{
    const int converter = host.converter;
    const int copies = host.faults.twice ? 2 : 1;
    const auto send = [this, converter, inner, copies] {
        for (int i = 0; i < copies; ++i)
            sendReport(converter, inner);
    };
    if (host.faults.delayMs <= 0)
        send();
    else
        QTimer::singleShot(host.faults.delayMs, Qt::PreciseTimer, this, send);
}

void DoorSim::apply(SimHost& host, quint8 code, QByteArrayView payload)
{
    const bool hasCard = payload.size() >= 11;
    switch (code) {
    case 0x70:
        if (hasCard)
            host.cards.insert(littleEndian32(payload, 7));
        break;
    case 0x71:
        if (hasCard)
            host.cards.remove(littleEndian32(payload, 7));
        break;
    case 0x72:
        host.cards.clear();
        break;
    case kCommandCheckMode:
        if (payload.size() >= 7)
            host.checkMode = static_cast<quint8>(payload[6]);
        break;
    case kCommandNetworkReset:
        ++host.resets;
        break;
    case 0x76: // management address: [0x76, b, u, FF, FF, 5, a, b, c, d]
        if (payload.size() >= 10)
            host.managementAddress = QStringLiteral("%1.%2.%3.%4")
                                         .arg(static_cast<quint8>(payload[6]))
                                         .arg(static_cast<quint8>(payload[7]))
                                         .arg(static_cast<quint8>(payload[8]))
                                         .arg(static_cast<quint8>(payload[9]));
        break;
    default:
        if (isNoticeCode(code))
            applyNotice(host, code, payload);
        else
            applyReaderParameter(host, code, payload);
        break;
    }
}

void DoorSim::applyReaderParameter(SimHost& host, quint8 code, QByteArrayView payload)
{
    // Command payloads: code, building, unit, 0xFF, 0xFF, count, data from byte 6.
    const bool hasCard = payload.size() >= 10;
    switch (code) {
    case 0x80:
        if (hasCard)
            host.managementCards.insert(littleEndian32(payload, 6));
        break;
    case 0x85:
        if (hasCard)
            host.managementCards.remove(littleEndian32(payload, 6));
        break;
    case 0x81:
        if (payload.size() >= 7)
            host.unlockSeconds = static_cast<quint8>(payload[6]);
        break;
    default:
        break;
    }
}

void DoorSim::applyNotice(SimHost& host, quint8 code, QByteArrayView payload)
{
    if (payload.size() < 9)
        return;
    const int length = std::min<int>(static_cast<quint8>(payload[2]), static_cast<int>(payload.size()));
    const auto selector = static_cast<quint8>(payload[7]);
    const int page = selector >> 4;
    const auto wipe = [&host](int p) {
        for (int i = 0; i < 3; ++i) {
            if (p == 0 || p == i + 1)
                host.notice[i] = QStringList(7);
        }
    };
    switch (code) {
    case 0x6E: // start: the pages about to come are emptied
        wipe(page);
        break;
    case 0x90:
        wipe(page);
        ++host.noticeClears;
        break;
    case 0x6F:
        ++host.noticesEnded;
        break;
    case 0x6D: {
        const int line = (selector & 0x0F) - 2; // code 2 is the date, 3 to 8 lines 1 to 6
        if (page < 1 || page > 3 || line < 0 || line > 6 || length < 9)
            break;
        host.notice[page - 1][line] = fromGbk(payload.sliced(8, length - 9));
        break;
    }
    default:
        break;
    }
}

quint8 DoorSim::answerResult(const SimHost& host, quint8 code, QByteArrayView payload)
{
    if (code != 0x7C)
        return 1;
    // The card's three low bytes, least significant first.
    if (payload.size() < 9)
        return 0;
    const quint32 card = static_cast<quint8>(payload[6]) | static_cast<quint32>(static_cast<quint8>(payload[7])) << 8
        | static_cast<quint32>(static_cast<quint8>(payload[8])) << 16;
    return host.cards.contains(card) ? 1 : 0;
}

QString NoticeText(const SimHost& host)
{
    QStringList out;
    out << QStringLiteral("%1: %2 notices ended, %3 clears")
               .arg(HostText(host.building, host.unit))
               .arg(host.noticesEnded)
               .arg(host.noticeClears);
    for (int p = 0; p < 3; ++p) {
        const QStringList& page = host.notice[p];
        bool any = false;
        for (const QString& line : page)
            any = any || !line.isEmpty();
        if (!any)
            continue;
        out << QStringLiteral("page %1  %2").arg(p + 1).arg(page[0]);
        for (int i = 1; i < page.size(); ++i)
            out << QStringLiteral("  %1 %2").arg(i).arg(page[i]);
    }
    return out.join(QLatin1Char('\n'));
}

void DoorSim::answer(const SimHost& host, quint8 result, const QByteArray& payload)
{
    const quint8 building = host.building;
    const quint8 unit = host.unit;
    const int copies = host.faults.twice ? 2 : 1;
    const auto send = [this, building, unit, result, payload, copies] {
        for (int i = 0; i < copies; ++i)
            sendAnswer(building, unit, result, payload);
    };
    if (host.faults.delayMs <= 0)
        send();
    else
        QTimer::singleShot(host.faults.delayMs, Qt::PreciseTimer, this, send);
}

void DoorSim::sendAnswer(quint8 building, quint8 unit, quint8 result, const QByteArray& payload)
{
    SimHost* h = host(building, unit);
    if (!h || !sendReport(h->converter, BuildAckReport(building, unit, result)))
        return;
    ++m_acksSent;
    if (result == 1)
        h->acknowledged.append(payload);
}

Endpoint DoorSim::replyTo(int converter) const
{
    return m_station.port != 0 ? m_station : m_converters[converter].lastSender;
}

bool DoorSim::sendReport(int converter, const QByteArray& inner)
{
    QUdpSocket* socket = m_converters[converter].socket;
    const Endpoint to = replyTo(converter);
    if (!socket || to.address.isNull() || to.port == 0)
        return false;
    const QByteArray datagram = BuildOuterFrame(inner);
    const bool sent = socket->writeDatagram(datagram, to.address, to.port) == datagram.size();
    if (sent)
        emit logLine(QStringLiteral("report to %1:%2: %3").arg(to.address.toString()).arg(to.port).arg(hex(datagram)));
    return sent;
}

} // namespace desk::sim
