#pragma once

#include "core/DevInfo.h"
#include "core/Frame.h"
#include "core/Seal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QTcpServer;
class QUdpSocket;

namespace brindle {

// How one simulated converter behaves. The defaults make a well-behaved
// converter at 127.0.0.1 on the protocol's ports.
struct ConverterSetup {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    Endpoints ports; // command, NDBG and transfer ports (broadcast unused)

    // What discovery reports.
    bool shortReply = false;
    std::array<quint8, 8> device { 'C', 'O', 'N', 'V', 'S', 'I', 'M', 0 };
    QHostAddress reportedIp; // null: the listening address
    QHostAddress mask = QHostAddress(QStringLiteral("255.255.0.0"));
    QHostAddress gateway = QHostAddress(QStringLiteral("127.0.0.254"));
    std::array<quint8, 6> mac { 0x00, 0x12, 0x34, 0x56, 0x78, 0x90 };
    QString alias = QStringLiteral("未命名");
    QString conprog = QStringLiteral("V2.1.3");
    QString ipswitch = QStringLiteral("V1.0.16");
    QString netcfg = QStringLiteral("V1.0");
    QString updatesvr = QStringLiteral("V1.2");
    QString standard = QStringLiteral("TCP");
    QString hostid = QStringLiteral("1");

    // How the converter answers.
    enum class Mode {
        Normal,
        Silent, // receives everything, answers nothing
        ForeignType, // answers every request with a frame of another type
    };
    Mode mode = Mode::Normal;
    // 0: check the seal (1 when intact, 2 when not); 1, 2 or 3: answer that.
    int configStatus = 0;
    bool finishCommands = true; // send 0x86 after an accepted command
    int finishDelayMs = 50; // between 0x85 and 0x86
    quint32 loadValue = 1; // NDBG 10 reply value
    // NDBG 20: 0 answers the requested rate, otherwise always this rate.
    quint32 fixedBaudRate = 0;

    // Transfers (TCP).
    enum class TransferFault {
        None,
        Fail, // checks, then reports failure (0x87 / 0x94)
        CloseEarly, // closes the connection after the first block
        Silent, // after the end message neither reports nor closes
        Garbage, // sends noise and unknown frame types around the reports
        CloseAfterEnd, // takes the end message, then closes without a report
        ResetMidway, // resets the connection (RST) once half the file has come
        NeverRead, // accepts the connection and never reads from it
        AnswerTwice, // sends its result twice and leaves the connection open
    };
    TransferFault transferFault = TransferFault::None;
    int stageDelayMs = 20; // between stage reports
    QString storeDir; // where received files go; empty keeps them in memory only
};

// What a converter saw, for tests and the simulator's own log.
struct TransferSeen {
    TransferKind kind = TransferKind::Firmware;
    quint32 announcedLength = 0;
    qint64 receivedLength = 0;
    bool digestOk = false;
    QByteArray destination;
    QString storedPath;
    QList<int> blockSizes; // kept for the first 64 blocks
};

struct Observed {
    QList<quint8> requestTypes; // command-port types, in arrival order
    QList<QByteArray> configTexts; // opened configuration texts
    QList<QByteArray> commands; // opened command texts
    int badSeals = 0;
    QList<NdbgMessage> ndbg;
    QList<TransferSeen> transfers;
};

// One simulated converter: UDP command and NDBG sockets and a TCP transfer
// server on its address. Lives on the thread that creates it.
class SimConverter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimConverter)

public:
    explicit SimConverter(ConverterSetup setup, QObject* parent = nullptr);
    ~SimConverter() override;

    // Binds the sockets; false with `error` set when a port is taken. A port
    // of 0 in the setup gets a free one (see ports()).
    bool start(QString* error);
    Endpoints ports() const;
    const ConverterSetup& setup() const { return m_setup; }

    // The discovery reply this converter sends.
    QByteArray discoveryReply() const;
    // Sends the discovery reply from the command socket.
    void answerDiscovery(const QHostAddress& to, quint16 port);
    // A command-port datagram that reached the converter by broadcast; the
    // answers leave from its own command socket.
    void takeDatagram(const QByteArray& datagram, const QHostAddress& from, quint16 port)
    {
        handleCommand(datagram, from, port);
    }

    // Thread-safe copy of what the converter received.
    Observed observed() const;
    // Receives a line for each thing the converter does (convsim prints them).
    void setLogSink(std::function<void(const QString&)> sink) { m_logSink = std::move(sink); }

private:
    void onCommandDatagrams();
    void onNdbgDatagrams();
    void onTransferConnection();
    void handleCommand(const QByteArray& datagram, const QHostAddress& from, quint16 port);
    void reply(const QByteArray& frame, const QHostAddress& to, quint16 port);
    void applyConfiguration(const QByteArray& text);
    void log(const QString& line) const;
    void record(const std::function<void(Observed&)>& change);

    friend class SimTransferSession;

    ConverterSetup m_setup;
    QUdpSocket* m_command = nullptr;
    QUdpSocket* m_ndbg = nullptr;
    QTcpServer* m_transfer = nullptr;
    QByteArray m_challenge;
    QByteArray m_pendingConfig; // takes effect at the next reboot
    std::function<void(const QString&)> m_logSink;
    mutable QMutex m_lock;
    Observed m_observed;
};

} // namespace brindle
