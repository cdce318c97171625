#pragma once

#include "core/Digest.h"
#include "core/Frame.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QObject>

#include <memory>

class QTcpSocket;

namespace brindle {

class SimConverter;

// One transfer connection to a simulated converter: takes the start message,
// the blocks and the end message, checks length and digest, stores the file
// and reports the stages; deletes itself when the connection ends.
class SimTransferSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimTransferSession)

public:
    SimTransferSession(SimConverter* owner, QTcpSocket* socket);
    ~SimTransferSession() override;

private:
    enum class Stage { Start, Blocks, Reporting };

    void onReadyRead();
    // False when the connection was given up.
    bool handleFrame(QByteArrayView frame);
    void finishTransfer(QByteArrayView digest, QByteArrayView destination);
    void sendReports(QList<quint8> types);
    void fail(const QString& why);
    // Drops the connection with a reset rather than an orderly close.
    void reset(const QString& why);

    SimConverter* m_owner;
    QTcpSocket* m_socket;
    QByteArray m_in;
    qsizetype m_pos = 0;
    Stage m_stage = Stage::Start;
    TransferKind m_kind = TransferKind::Firmware;
    quint32 m_announced = 0;
    qint64 m_received = 0;
    QList<int> m_blockSizes;
    void flushData();

    // Block data is gathered and then hashed and stored in large pieces.
    QByteArray m_data;
    std::unique_ptr<StreamDigest> m_md5 = std::make_unique<StreamDigest>();
    QFile m_file;
};

} // namespace brindle
