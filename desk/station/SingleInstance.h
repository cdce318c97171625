#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace desk {

// One station per data folder, and so per database: the first start holds a
// lock file in the data folder and listens on a local socket named after the
// key and that folder; a later start on the same folder finds the lock held,
// asks the running station over the socket to bring its main window to the
// front, and ends. Stations on other folders do not see each other.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static QString defaultKey() { return QStringLiteral("MeadowlarkHallDesk2.1"); }

    enum class Claim {
        Acquired, // this process is now the running station
        HeldByAnother, // another station runs on this folder
        Failed, // no lock could be made (errorText() says why)
    };

    // `lockDirectory` is the data folder; it holds "<key>.lock".
    SingleInstance(QString key, QString lockDirectory, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // True when this process is now the running station (lock taken, socket
    // listening).
    bool tryAcquire() { return claim() == Claim::Acquired; }
    bool isPrimary() const { return m_primary; }
    QString errorText() const { return m_error; }

    // Called by a later start: tells the running station to come forward.
    // False when no running station answered within `timeoutMs`.
    bool notifyRunning(int timeoutMs = 2000) const;

    // The start-up rule: claim the folder; when another station holds it,
    // bring that one forward, or, when it does not answer (another user's
    // station), say through the prompt seam that a station already runs on
    // this folder; when no lock can be made, say why. Never ends silently.
    // True when this start goes on; otherwise `exitCode` is set.
    bool startOrExplain(int* exitCode);

    QString lockFilePath() const;
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked the running station to come forward.
    void raiseRequested();

private:
    void onNewConnection();

    QString m_key;
    QString m_lockDirectory;
    QString m_serverName;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_primary = false;
};

} // namespace desk
