#pragma once

#include "SqlRow.h"
#include "shell/StationOptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace desk::pg {

// Where the server is and who signs in. The password is never held here:
// libpq reads `passwordFile` itself (or the account's own ~/.pgpass), or the
// server authenticates the account another way.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString passwordFile;
    int connectTimeoutSeconds = 10;
    // How long a statement's reply is waited for before the connection is
    // given up (a server that stopped answering, a network that swallows
    // packets); long enough for the largest import's statements.
    int replyTimeoutSeconds = 30;

    // "host:port/database" as messages name the server.
    QString display() const;
};

// The address the `[Database]` options name.
ServerAddress AddressOf(const DatabaseOptions& options);

// A password file is used only when it is a plain file owned by this
// account that nobody else can read or write; otherwise the reason.
QString CheckPasswordFile(const QString& path);

struct Result {
    QStringList columns;
    QList<QVariantList> rows;
};

// One connection to a PostgreSQL server through libpq, used from one thread.
// Statements are in the server's own text with $1, $2 ... placeholders; the
// ones run often are prepared once and reused. A connection the server
// dropped is made again before the next statement.
class Link {
public:
    Link();
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool connect(const ServerAddress& address, QString* error);
    void close();
    bool isOpen() const;

    // Runs one statement with `values` bound in order. `prepare` keeps it
    // prepared for the next run of the same text. `rows` may be null.
    bool exec(const QString& sql, const QVariantList& values, bool prepare, Result* rows, QString* error);
    // The rows the last successful exec() inserted, changed or deleted (0
    // for a query or a failure).
    qint64 changedRows() const;
    // The same, handing each row to `sink` as it arrives instead of keeping
    // them. Outside a transaction the rows come one at a time while the
    // server still sends the rest; on failure the rows handed over so far
    // are to be thrown away by the caller.
    bool each(const QString& sql, const QVariantList& values, bool prepare, const SqlRowSink& sink, QString* error);
    // Runs statements without values (transaction control, schema changes).
    bool simple(const QString& sql, QString* error);
    // Forgets every prepared statement (after a schema change).
    void dropPrepared();
    // An explicit transaction is open (or failed and not yet ended).
    bool inTransaction() const;

    // Explicit transactions. When the connection drops inside one, its
    // statements are gone: every statement after that fails until it ends,
    // and commit() reports the loss instead of committing what came after.
    bool begin(QString* error);
    bool commit(QString* error);
    bool rollback();

private:
    struct Impl;
    bool ensureConnected(QString* error);
    bool execute(const QString& sql, const QVariantList& values, bool prepare, Result* rows, const SqlRowSink* sink,
        QString* error);
    std::unique_ptr<Impl> d;
};

// The value as libpq sends it: text, or bytes for a QByteArray (`binary`).
QByteArray textValue(const QVariant& value, bool* isNull, bool* binary);

} // namespace desk::pg
