/*
 * Lets one process claim a data folder through a lock file, and lets a refused start wake the
 * holder over a local socket. The lock alone decides who runs; the socket only carries the request
 * to come forward. startOrExplain drives the sequence: claim takes the lock and then listens,
 * while a start that finds it held goes to notifyRunning, whose message onNewConnection in the
 * other process turns into raiseRequested. Both processes must derive the same socket name, so it
 * depends only on the key and the folder.
 */
#include "SingleInstance.h"

#include "shell/Prompt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace desk {

namespace {
// The newline is the part the receiver tests for; a message without one raises nothing.
const QByteArray kRaise = QByteArrayLiteral("raise\n");

// The socket is named after the folder as well: stations on other folders
// must not reach each other.
QString serverNameFor(const QString& key, const QString& directory)
{
    // Resolving links gives two spellings of one folder the same name. The canonical path is empty
    // for a folder that does not exist, hence the fallback to the cleaned absolute path.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    const QByteArray id = QCryptographicHash::hash(
        (canonical.isEmpty() ? QDir::cleanPath(QDir(directory).absolutePath()) : canonical).toUtf8(),
        QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    return key + QLatin1Char('-') + QString::fromLatin1(id);
}

} // namespace

// m_serverName is built from the two members before it, so they must stay declared ahead of it in
// the class.
SingleInstance::SingleInstance(QString key, QString lockDirectory, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_lockDirectory(std::move(lockDirectory))
    , m_serverName(serverNameFor(m_key, m_lockDirectory))
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    // The socket closes before the lock is released, so a successor that gets the lock does not
    // meet this listener.
    m_server.close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_lockDirectory).filePath(m_key + QStringLiteral(".lock"));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_primary)
        return Claim::Acquired;
    const QString path = lockFilePath();
    if (QFileInfo(path).isDir()) {
        m_error = QStringLiteral("锁文件 %1 的位置上是一个文件夹").arg(QDir::toNativeSeparators(path));
        return Claim::Failed;
    }
    // Held locally until it succeeds, so m_lock stays null after a failed claim and a later call
    // can try again.
    auto lock = std::make_unique<QLockFile>(path);
    // Only a lock whose owner has died is taken over, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        switch (lock->error()) {
        case QLockFile::LockFailedError:
            return Claim::HeldByAnother;
        case QLockFile::PermissionError:
            m_error = QStringLiteral("没有权限创建锁文件 %1").arg(QDir::toNativeSeparators(path));
            return Claim::Failed;
        default:
            m_error = QStringLiteral("锁文件 %1 无法创建").arg(QDir::toNativeSeparators(path));
            return Claim::Failed;
        }
    }
    m_lock = std::move(lock);
    // The lock is ours, so a socket left by a station that died is stale.
    QLocalServer::removeServer(m_serverName);
    // Must be set before listen. It limits connections to the same user, which is why another
    // user's start ends in the warning of startOrExplain.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_serverName);
    m_primary = true;
    return Claim::Acquired;
}

bool SingleInstance::startOrExplain(int* exitCode)
{
    const QString folder = QDir::toNativeSeparators(m_lockDirectory);
    switch (claim()) {
    case Claim::Acquired:
        return true;
    case Claim::HeldByAnother:
        if (notifyRunning()) {
            *exitCode = 0; // the running station came to the front
            return false;
        }
        prompt().warning(QStringLiteral("本系统已在运行\n数据文件夹 %1 已有一个工作站在使用，但无法把它的窗口调到前台"
                                        "（它可能属于另一个用户）。请使用正在运行的工作站，或先关闭它再启动。")
                             .arg(folder),
            PromptButtons::Ok);
        *exitCode = 1;
        return false;
    case Claim::Failed:
        break;
    }
    prompt().error(
        QStringLiteral("本系统无法启动\n%1。请检查数据文件夹 %2 的权限，或移走挡在锁文件位置上的东西，然后重新启动。")
            .arg(m_error, folder),
        PromptButtons::Ok);
    *exitCode = 1;
    return false;
}

// The timeout applies to connecting and to writing separately, so the default 2000 can block for
// about 4 seconds. True means the message was written, not that a window was raised.
bool SingleInstance::notifyRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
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
        // Bytes that arrived before readyRead was connected may not signal again, so they are read
        // here.
        if (socket->bytesAvailable() > 0 && socket->readAll().contains('\n'))
            emit raiseRequested();
    }
}

} // namespace desk
