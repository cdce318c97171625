#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace desk {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(QString key, QString lockDirectory, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_lockDirectory(lockDirectory.isEmpty() ? QDir::tempPath() : std::move(lockDirectory))
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_lockDirectory).filePath(m_key + QStringLiteral(".lock"));
}

bool SingleInstance::tryAcquire()
{
    if (m_primary)
        return true;
    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose owner has died is taken over, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // The lock is ours, so a socket left by a station that died is stale.
    QLocalServer::removeServer(m_key);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_key);
    m_primary = true;
    return true;
}

bool SingleInstance::notifyRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything a later start sends means "come forward"; the content
            // is not trusted beyond that.
            if (socket->readAll().contains('\n'))
                emit raiseRequested();
        });
        if (socket->bytesAvailable() > 0 && socket->readAll().contains('\n'))
            emit raiseRequested();
    }
}

} // namespace desk
