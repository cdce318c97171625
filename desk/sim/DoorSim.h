#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QUdpSocket;

namespace desk::sim {

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};
// "127.0.0.2:10001"; false when it is not an IPv4 address and a port.
bool ParseEndpoint(const QString& text, Endpoint* out);
// "12-3": building 12, unit 3, packed as the station sends them (0x12, 0x03).
bool ParseHost(const QString& text, quint8* building, quint8* unit);
QString HostText(quint8 building, quint8 unit);

// How late a late host answers unless told: past the station's 3 s wait.
inline constexpr int kLateAnswerMs = 3500;

// Faults a host plays on request.
struct HostFaults {
    bool silent = false; // ignores every frame: never answers
    bool nack = false; // answers with result 0 and keeps its card table
    int delayMs = 0; // answers this much later
    bool twice = false; // sends every answer twice, back to back
    // Read-back: never answers the card question for this record index (-1:
    // answers every index it holds).
    int silentIndex = -1;
    // Read-back: reports this many cards more than its table holds, and then
    // has nothing to answer for those indices.
    int extraCount = 0;
};

struct SimHost {
    quint8 building = 0; // packed
    quint8 unit = 0; // packed
    int converter = 0;
    QSet<quint32> cards;
    HostFaults faults;
    int checkMode = -1; // last check mode told, -1 none yet
    int resets = 0; // network resets taken
    int framesTaken = 0;
    // The management address last told (0x76), "a.b.c.d"; empty when none.
    QString managementAddress;
    // The payloads this host acknowledged with result 1, when the answer left.
    QList<QByteArray> acknowledged;
    // The card reader's parameters: management cards (0x80 add, 0x85
    // delete) and the unlock time in seconds (0x81), -1 none told yet.
    QSet<quint32> managementCards;
    int unlockSeconds = -1;
    // The notice display: pages 1 to 3 (index 0 to 2), each the date line
    // (index 0) and lines 1 to 6, decoded from GBK.
    QList<QStringList> notice = QList<QStringList>(3, QStringList(7));
    int noticesEnded = 0; // end frames taken
    int noticeClears = 0; // clear frames taken
};

// The notice pages of a host as text, for `show B-U`.
QString NoticeText(const SimHost& host);

// Plays IP converters and the door hosts behind them: binds each converter's
// address and port, answers every frame addressed to one host it plays with
// that host's own acknowledgement 0x73 (its building and unit), keeps each
// host's card table (0x70 add, 0x71 delete, 0x72 clear), its reader's
// management cards and unlock time (0x80, 0x85, 0x81) and the management
// address it was told (0x76), answers the card status test 0x7C with result
// 1 only for a card it holds, answers the read-back questions (0x9B, 0x9A)
// with the reports of link/ReadBackFrames.h instead of an acknowledgement,
// takes frames for
// every host (0xFF/0xFF, the check mode, the network reset) without
// answering, as the station awaits nothing for them, and sends swipe reports
// on request.
//
// Answers and reports go to the station endpoint when one is set, otherwise
// to where the converter's last frame came from.
class DoorSim final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoorSim)

public:
    explicit DoorSim(QObject* parent = nullptr);
    ~DoorSim() override;

    // Returns the converter's index. Port 0 binds any free port.
    int addConverter(const Endpoint& endpoint);
    // False when the converter does not exist or the host is already played.
    bool addHost(int converter, quint8 building, quint8 unit);
    void setStation(const Endpoint& station) { m_station = station; }
    const Endpoint& station() const { return m_station; }

    // Binds every converter; false with the reason when one cannot be bound.
    bool start(QString* error);
    void stop();

    int converterCount() const { return static_cast<int>(m_converters.size()); }
    Endpoint converterEndpoint(int index) const; // with the bound port
    SimHost* host(quint8 building, quint8 unit);
    const QList<SimHost>& hosts() const { return m_hosts; }

    // Sends a swipe report of that host; false with the reason when the host
    // is not played or no station is known yet.
    bool swipe(quint32 card, quint8 building, quint8 unit, quint8 verdict, QString* error);

    int acksSent() const { return m_acksSent; }

signals:
    // A readable line about each frame taken and each report sent.
    void logLine(const QString& line);
    // Every datagram a converter received.
    void frameReceived(int converter, const QByteArray& datagram);

private:
    struct Converter {
        Endpoint endpoint;
        QUdpSocket* socket = nullptr;
        Endpoint lastSender;
    };

    void readPending(int converter);
    void takeFrame(int converter, const QByteArray& datagram, const Endpoint& sender);
    void apply(SimHost& host, quint8 code, QByteArrayView payload);
    static void applyReaderParameter(SimHost& host, quint8 code, QByteArrayView payload);
    // The result a host that takes frames answers with: 1, except for the
    // card status test 0x7C, which answers whether the host holds the card.
    static quint8 answerResult(const SimHost& host, quint8 code, QByteArrayView payload);
    static void applyNotice(SimHost& host, quint8 code, QByteArrayView payload);
    void answer(const SimHost& host, quint8 result, const QByteArray& payload);
    // The answer to a read-back question (0x9B count, 0x9A card at an index)
    // from the host's card table in ascending order; empty when it has none.
    QByteArray readBackAnswer(const SimHost& host, quint8 code, QByteArrayView payload) const;
    void sendLater(const SimHost& host, const QByteArray& inner);
    void sendAnswer(quint8 building, quint8 unit, quint8 result, const QByteArray& payload);
    bool sendReport(int converter, const QByteArray& inner);
    Endpoint replyTo(int converter) const;

    QList<Converter> m_converters;
    QList<SimHost> m_hosts;
    Endpoint m_station;
    int m_acksSent = 0;
};

} // namespace desk::sim
