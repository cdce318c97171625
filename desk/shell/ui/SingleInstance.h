#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace desk {

// One station per machine. The first start holds a lock file and listens on
// a local socket, both named after the key; a later start finds the lock
// held, asks the running station over the socket to bring its main window to
// the front, and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static QString defaultKey() { return QStringLiteral("MeadowlarkHallDesk2.1"); }

    // `lockDirectory` holds "<key>.lock" (the system's temporary folder when
    // empty).
    explicit SingleInstance(QString key = defaultKey(), QString lockDirectory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running station (lock taken, socket
    // listening). False when another process holds the lock.
    bool tryAcquire();
    bool isPrimary() const { return m_primary; }

    // Called by a later start: tells the running station to come forward.
    // False when no running station answered within `timeoutMs`.
    bool notifyRunning(int timeoutMs = 2000) const;

    QString lockFilePath() const;

signals:
    // A later start asked the running station to come forward.
    void raiseRequested();

private:
    void onNewConnection();

    QString m_key;
    QString m_lockDirectory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_primary = false;
};

} // namespace desk
