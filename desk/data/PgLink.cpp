#include "PgLink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <unordered_map>
#include <vector>

namespace desk::pg {

using namespace Qt::StringLiterals;

namespace {

// Prepared statements are dropped when they grow past this; the program
// issues a few dozen distinct statements.
constexpr size_t kPreparedLimit = 256;

// Type identifiers of the built-in types the station's columns use.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700
};

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultFree>;

// The server's message on one line: the operation log takes one line per
// failure, so the statement excerpt and caret the server adds are left out.
QString serverError(const PGconn* conn, const PGresult* result)
{
    if (result) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            return QString::fromUtf8(primary);
    }
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text.simplified();
}

bool succeeded(const PGresult* r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

QVariant fieldValue(const PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return {};
    const char* text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case kBool:
        return QVariant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8: {
        // Read in place: the card tree reads a hundred thousand of these.
        qlonglong n = 0;
        std::from_chars(text, text + length, n);
        return QVariant(n);
    }
    case kNumeric: {
        const QByteArray b(text, length);
        bool whole = false;
        const qlonglong n = b.toLongLong(&whole);
        return whole ? QVariant(n) : QVariant(b.toDouble());
    }
    case kFloat4:
    case kFloat8:
        return QVariant(QByteArray(text, length).toDouble());
    case kBytea: {
        size_t size = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray b(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size));
        PQfreemem(raw);
        return QVariant(b);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

void readColumns(const PGresult* r, Result* out)
{
    out->columns.clear();
    for (int c = 0; c < PQnfields(r); ++c)
        out->columns.append(QString::fromUtf8(PQfname(r, c)));
}

void appendRows(const PGresult* r, Result* out)
{
    const int columns = PQnfields(r);
    const int count = PQntuples(r);
    // Streamed rows come one per result: growing by one each time would
    // copy the list at every row.
    if (count > 1)
        out->rows.reserve(out->rows.size() + count);
    for (int row = 0; row < count; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(fieldValue(r, row, c));
        out->rows.append(std::move(values));
    }
}

class ResultRow final : public SqlRow {
public:
    ResultRow(const PGresult* r, int row)
        : m_result(r)
        , m_row(row)
        , m_columns(PQnfields(r))
    {
    }
    int size() const override { return m_columns; }
    QVariant value(int column) const override
    {
        return column >= 0 && column < m_columns ? fieldValue(m_result, m_row, column) : QVariant();
    }

private:
    const PGresult* m_result;
    int m_row;
    int m_columns;
};

// The rows of one result into what the caller asked for.
void deliver(const PGresult* r, Result* rows, const SqlRowSink* sink)
{
    if (rows)
        appendRows(r, rows);
    if (sink) {
        for (int row = 0; row < PQntuples(r); ++row)
            (*sink)(ResultRow(r, row));
    }
}

} // namespace

ServerAddress AddressOf(const DatabaseOptions& o)
{
    ServerAddress a;
    a.host = o.host;
    a.port = o.port;
    a.database = o.name;
    a.user = o.user;
    a.passwordFile = o.passwordFile;
    a.connectTimeoutSeconds = o.connectTimeoutSeconds;
    a.replyTimeoutSeconds = o.replyTimeoutSeconds;
    return a;
}

QString ServerAddress::display() const
{
    return host + u':' + QString::number(port) + u'/' + database;
}

QString CheckPasswordFile(const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return u"密码文件 "_s + file + u" 不存在或无法读取"_s;
    if (!S_ISREG(st.st_mode))
        return u"密码文件 "_s + file + u" 不是普通文件"_s;
    if (st.st_uid != ::geteuid())
        return u"密码文件 "_s + file + u" 不属于运行本系统的用户"_s;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return u"密码文件 "_s + file + u" 其他用户也能读写，请把权限改为只有本用户可读写（0600）"_s;
    return {};
}

QByteArray textValue(const QVariant& value, bool* isNull, bool* binary)
{
    *isNull = value.isNull();
    *binary = false;
    if (*isNull)
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Yes/no columns are integers on both engines.
        return value.toBool() ? QByteArray("1") : QByteArray("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        *binary = true;
        return value.toByteArray();
    default:
        return value.toString().toUtf8();
    }
}

struct Link::Impl {
    PGconn* conn = nullptr;
    std::unordered_map<QString, QByteArray> prepared; // statement text → name
    int nextName = 0;
    bool transaction = false; // begin() ran, commit()/rollback() not yet
    bool lost = false; // the connection dropped inside that transaction
    bool abandoned = false; // a reply did not come in time: the connection is given up
    int replyTimeoutMs = 30000;
    qint64 changed = 0; // the rows of the last exec()

    // The result of the command just sent, waiting at most the reply
    // timeout: the first failing result, or the last one. Null, with
    // `error`, when it could not be sent or no reply came in time.
    ResultPtr await(bool sent, QString* error);
    // `restart`: every read of the socket that brings data restarts the
    // deadline (a long result still coming is not a server that stopped).
    ResultPtr next(QDeadlineTimer& deadline, bool* ok, QString* error, bool restart = false);
    ResultPtr run(const char* sql, QString* error) { return await(PQsendQuery(conn, sql) == 1, error); }
    // await() for a statement whose rows are wanted: they are read a row at
    // a time and handed on while the server still sends the rest, so
    // turning them into values overlaps the transfer. The reply timeout
    // counts from the last data received.
    ResultPtr stream(bool sent, Result* rows, const SqlRowSink* sink, QString* error);
    // A new connection with the keywords of connect() (a reset would keep
    // the state of a connection given up in the middle of a reply).
    bool reconnect();
    bool guarded(const QByteArray& text, const QByteArray& name, bool makePrepared,
        const std::function<bool()>& sendStatement, ResultPtr* statement, QString* error);
    std::vector<QByteArray> keyStore;
    std::vector<QByteArray> valueStore;
};

// The next result of what was sent (null at the end of a command's
// results), waiting at most until `deadline`; false in `ok` when the
// connection failed or the reply did not come in time.
ResultPtr Link::Impl::next(QDeadlineTimer& deadline, bool* ok, QString* error, bool restart)
{
    *ok = true;
    for (;;) {
        if (PQisBusy(conn) == 0)
            return ResultPtr(PQgetResult(conn));
        pollfd fd { PQsocket(conn), POLLIN, 0 };
        const int left = static_cast<int>(deadline.remainingTime());
        const int ready = fd.fd < 0 ? -1 : ::poll(&fd, 1, left);
        if (ready == 0) {
            // A server that stopped answering (stopped, not gone) or a
            // network that swallows packets: the statement's outcome is
            // unknown, the connection is not used again.
            abandoned = true;
            *ok = false;
            *error
                = u"数据库服务器 %1 秒内没有回应，这次操作的结果不明，请检查服务器和网络"_s.arg(replyTimeoutMs / 1000);
            return {};
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || PQconsumeInput(conn) == 0) {
            *ok = false;
            *error = serverError(conn, nullptr);
            return {};
        }
        if (restart)
            deadline = QDeadlineTimer(replyTimeoutMs);
    }
}

ResultPtr Link::Impl::await(bool sent, QString* error)
{
    if (!sent) {
        *error = serverError(conn, nullptr);
        return {};
    }
    QDeadlineTimer deadline(replyTimeoutMs);
    ResultPtr kept;
    for (;;) {
        bool ok = true;
        ResultPtr r = next(deadline, &ok, error);
        if (!ok)
            return {};
        if (!r)
            return kept;
        if (!kept || succeeded(kept.get()))
            kept = std::move(r);
    }
}

ResultPtr Link::Impl::stream(bool sent, Result* rows, const SqlRowSink* sink, QString* error)
{
    if (!sent) {
        *error = serverError(conn, nullptr);
        return {};
    }
    // Refused only when nothing was sent; the rows then come whole.
    PQsetSingleRowMode(conn);
    QDeadlineTimer deadline(replyTimeoutMs);
    ResultPtr kept;
    bool columnsRead = false;
    for (;;) {
        bool ok = true;
        ResultPtr r = next(deadline, &ok, error, true);
        if (!ok)
            return {};
        if (!r)
            return kept;
        const ExecStatusType status = PQresultStatus(r.get());
        const bool failed = kept && !succeeded(kept.get());
        if (!failed && (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK)) {
            if (rows && !columnsRead) {
                readColumns(r.get(), rows);
                columnsRead = true;
            }
            deliver(r.get(), rows, sink);
        }
        // Each row comes in a result of its own; the last, empty one
        // carries the outcome.
        if (status != PGRES_SINGLE_TUPLE && (!kept || succeeded(kept.get())))
            kept = std::move(r);
    }
}

// Inside an explicit transaction a failing statement must not take the
// statements before it down with it (the server refuses everything after an
// error up to the rollback), so each runs under a savepoint, as on SQLite.
// The savepoint, the statement (prepared first when new) and the release go
// out together and come back in one round trip; only a failure costs a
// second one, to roll back to the savepoint.
bool Link::Impl::guarded(const QByteArray& text, const QByteArray& name, bool makePrepared,
    const std::function<bool()>& sendStatement, ResultPtr* statement, QString* error)
{
    static const char* const kSavepoint = "SAVEPOINT deskStatement";
    static const char* const kRelease = "RELEASE SAVEPOINT deskStatement";
    const auto sendPlain = [this](const char* sql) {
        return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    bool sent = PQenterPipelineMode(conn) == 1 && sendPlain(kSavepoint)
        && (!makePrepared || PQsendPrepare(conn, name.constData(), text.constData(), 0, nullptr) == 1)
        && sendStatement() && sendPlain(kRelease) && PQpipelineSync(conn) == 1;
    if (!sent) {
        *error = serverError(conn, nullptr);
        abandoned = true; // the pipeline is in an unknown state
        return false;
    }
    const int commands = makePrepared ? 4 : 3;
    QDeadlineTimer deadline(replyTimeoutMs);
    std::vector<ResultPtr> results;
    bool ok = true;
    for (int c = 0; c < commands && ok; ++c) {
        results.push_back(next(deadline, &ok, error));
        // Each command's results end with a null.
        while (ok && next(deadline, &ok, error))
            ;
    }
    ResultPtr sync = ok ? next(deadline, &ok, error) : ResultPtr();
    if (!ok || !sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) {
        if (ok)
            *error = serverError(conn, sync.get());
        abandoned = true;
        return false;
    }
    PQexitPipelineMode(conn);
    for (const ResultPtr& r : results) {
        if (!r || succeeded(r.get()) || PQresultStatus(r.get()) == PGRES_PIPELINE_ABORTED)
            continue;
        // The first real failure; the savepoint takes back what it did.
        *error = serverError(conn, r.get());
        for (const char* sql : { "ROLLBACK TO SAVEPOINT deskStatement", kRelease }) {
            QString ignored;
            run(sql, &ignored);
        }
        return false;
    }
    *statement = std::move(results[static_cast<size_t>(commands - 2)]);
    return true;
}

bool Link::Impl::reconnect()
{
    if (conn)
        PQfinish(conn);
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (size_t i = 0; i < keyStore.size(); ++i) {
        keys.push_back(keyStore[i].constData());
        values.push_back(valueStore[i].constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn = PQconnectdbParams(keys.data(), values.data(), 0);
    abandoned = false;
    prepared.clear();
    // The server's notices (a warning, the goodbye of a dropped connection)
    // would go to standard error; the station reports failures itself.
    if (conn)
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
    return conn && PQstatus(conn) == CONNECTION_OK;
}

const QString kLostTransaction = u"与数据库服务器的连接在事务中途断开，本次的改动没有保存"_s;

Link::Link()
    : d(std::make_unique<Impl>())
{
}

Link::~Link()
{
    close();
}

bool Link::connect(const ServerAddress& a, QString* error)
{
    close();
    if (!a.passwordFile.isEmpty()) {
        if (const QString refused = CheckPasswordFile(a.passwordFile); !refused.isEmpty()) {
            *error = refused;
            return false;
        }
    }
    // Every value goes in its own keyword: nothing in the options can turn
    // into another connection setting. The session settings ride along in
    // "options" so a connection made again keeps them: commits wait for
    // the server's disk, and a dead peer is noticed within seconds instead
    // of hanging a statement.
    const QByteArray host = a.host.toUtf8();
    const QByteArray port = QByteArray::number(a.port);
    const QByteArray db = a.database.toUtf8();
    const QByteArray user = a.user.toUtf8();
    const QByteArray passfile = QFile::encodeName(a.passwordFile);
    const QByteArray timeout = QByteArray::number(a.connectTimeoutSeconds);
    const QByteArray userTimeout = QByteArray::number(qint64(a.connectTimeoutSeconds) * 1000 + 5000);
    std::vector<const char*> keys { "host", "port", "dbname", "user", "connect_timeout", "client_encoding",
        "application_name", "options", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
        "tcp_user_timeout" };
    std::vector<const char*> values { host.constData(), port.constData(), db.constData(), user.constData(),
        timeout.constData(), "UTF8", "buildingdesk", "-c synchronous_commit=on -c DateStyle=ISO", "1", "10", "5", "3",
        userTimeout.constData() };
    if (!a.passwordFile.isEmpty()) {
        keys.push_back("passfile");
        values.push_back(passfile.constData());
    }
    d->replyTimeoutMs = qBound(1, a.replyTimeoutSeconds, 3600) * 1000;
    d->keyStore.clear();
    d->valueStore.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        d->keyStore.emplace_back(keys[i]);
        d->valueStore.emplace_back(values[i]);
    }
    d->reconnect();
    if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) {
        *error = d->conn ? serverError(d->conn, nullptr) : u"内存不足"_s;
        close();
        return false;
    }
    return true;
}

void Link::close()
{
    if (d->conn)
        PQfinish(d->conn);
    d->conn = nullptr;
    d->prepared.clear();
    d->transaction = false;
    d->lost = false;
    d->abandoned = false;
}

bool Link::isOpen() const
{
    return d->conn != nullptr;
}

bool Link::inTransaction() const
{
    if (!d->conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(d->conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

// A connection the server dropped is made again once; the statements it had
// prepared went with it. An open transaction is never carried over: its
// statements are gone, so the caller's commit fails.
bool Link::ensureConnected(QString* error)
{
    if (!d->conn) {
        *error = u"数据库未打开"_s;
        return false;
    }
    if (d->lost) {
        *error = kLostTransaction;
        return false;
    }
    // A server that closed the connection while the station was idle has
    // left its goodbye (or end of file) on the socket: reading it without
    // waiting marks the connection broken before a statement is lost on it.
    // The goodbye and the end of file may come in two reads.
    if (!d->abandoned && PQstatus(d->conn) == CONNECTION_OK && PQconsumeInput(d->conn) == 1
        && PQconsumeInput(d->conn) == 1 && PQstatus(d->conn) == CONNECTION_OK)
        return true;
    d->prepared.clear();
    if (d->transaction) {
        d->lost = true;
        *error = kLostTransaction;
        return false;
    }
    if (d->reconnect())
        return true;
    *error = u"与数据库服务器的连接已断开："_s + serverError(d->conn, nullptr);
    return false;
}

bool Link::exec(const QString& sql, const QVariantList& values, bool prepare, Result* rows, QString* error)
{
    return execute(sql, values, prepare, rows, nullptr, error);
}

bool Link::each(const QString& sql, const QVariantList& values, bool prepare, const SqlRowSink& sink, QString* error)
{
    return execute(sql, values, prepare, nullptr, &sink, error);
}

bool Link::execute(
    const QString& sql, const QVariantList& values, bool prepare, Result* rows, const SqlRowSink* sink, QString* error)
{
    QString local;
    QString* err = error ? error : &local;
    d->changed = 0;
    if (!ensureConnected(err))
        return false;
    const int count = static_cast<int>(values.size());
    std::vector<QByteArray> texts(values.size());
    std::vector<const char*> pointers(values.size());
    std::vector<int> lengths(values.size());
    std::vector<int> formats(values.size());
    for (int i = 0; i < count; ++i) {
        bool isNull = false;
        bool binary = false;
        texts[i] = textValue(values[i], &isNull, &binary);
        pointers[i] = isNull ? nullptr : texts[i].constData();
        lengths[i] = static_cast<int>(texts[i].size());
        formats[i] = binary ? 1 : 0;
    }
    const QByteArray text = sql.toUtf8();
    QByteArray name;
    bool makePrepared = false;
    if (prepare) {
        const auto it = d->prepared.find(sql);
        if (it != d->prepared.end()) {
            name = it->second;
        } else {
            if (d->prepared.size() >= kPreparedLimit)
                dropPrepared();
            name = "desk" + QByteArray::number(d->nextName++);
            makePrepared = true;
        }
    }
    const auto sendStatement = [&] {
        if (!prepare)
            return PQsendQueryParams(
                       d->conn, text.constData(), count, nullptr, pointers.data(), lengths.data(), formats.data(), 0)
                == 1;
        return PQsendQueryPrepared(d->conn, name.constData(), count, pointers.data(), lengths.data(), formats.data(), 0)
            == 1;
    };
    ResultPtr r;
    bool streamed = false;
    if (d->transaction) {
        if (!d->guarded(text, name, makePrepared, sendStatement, &r, err))
            return false;
    } else {
        if (makePrepared) {
            const ResultPtr made
                = d->await(PQsendPrepare(d->conn, name.constData(), text.constData(), 0, nullptr) == 1, err);
            if (!made)
                return false;
            if (!succeeded(made.get())) {
                *err = serverError(d->conn, made.get());
                return false;
            }
        }
        streamed = rows || sink;
        r = streamed ? d->stream(sendStatement(), rows, sink, err) : d->await(sendStatement(), err);
    }
    if (makePrepared && r && succeeded(r.get()))
        d->prepared.emplace(sql, name);
    if (!r) {
        if (d->abandoned || PQstatus(d->conn) != CONNECTION_OK)
            d->prepared.clear();
        return false;
    }
    if (!succeeded(r.get())) {
        *err = serverError(d->conn, r.get());
        // The server may have dropped the connection under the statement.
        if (PQstatus(d->conn) != CONNECTION_OK)
            d->prepared.clear();
        return false;
    }
    if (!streamed) {
        if (rows)
            readColumns(r.get(), rows);
        deliver(r.get(), rows, sink);
    }
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        d->changed = QByteArray(PQcmdTuples(r.get())).toLongLong();
    return true;
}

qint64 Link::changedRows() const
{
    return d->changed;
}

bool Link::simple(const QString& sql, QString* error)
{
    QString local;
    QString* err = error ? error : &local;
    if (!ensureConnected(err))
        return false;
    const ResultPtr r = d->run(sql.toUtf8().constData(), err);
    if (!r)
        return false;
    if (succeeded(r.get()))
        return true;
    *err = serverError(d->conn, r.get());
    return false;
}

// The server only warns about a BEGIN inside a transaction; refused here,
// as on SQLite, so a caller never takes an outer transaction for its own.
bool Link::begin(QString* error)
{
    QString local;
    QString* err = error ? error : &local;
    if (d->transaction || inTransaction()) {
        *err = u"已有进行中的事务"_s;
        return false;
    }
    if (!simple(u"BEGIN"_s, err))
        return false;
    d->transaction = true;
    d->lost = false;
    return true;
}

// The server answers COMMIT of a failed transaction with ROLLBACK; that is
// a failure, not a commit.
bool Link::commit(QString* error)
{
    QString local;
    QString* err = error ? error : &local;
    if (!d->transaction) {
        *err = u"没有进行中的事务"_s;
        return false;
    }
    if (d->lost) {
        *err = kLostTransaction;
        d->transaction = false;
        d->lost = false;
        return false;
    }
    bool ok = false;
    if (ensureConnected(err)) {
        const ResultPtr r = d->run("COMMIT", err);
        ok = r && succeeded(r.get()) && qstrcmp(PQcmdStatus(r.get()), "COMMIT") == 0;
        if (!ok && r)
            *err = succeeded(r.get()) ? kLostTransaction : serverError(d->conn, r.get());
    }
    d->transaction = false;
    d->lost = false;
    if (!ok && d->conn && !d->abandoned && PQstatus(d->conn) == CONNECTION_OK
        && PQtransactionStatus(d->conn) != PQTRANS_IDLE) {
        QString ignored;
        d->run("ROLLBACK", &ignored);
    }
    return ok;
}

bool Link::rollback()
{
    const bool had = d->transaction;
    d->transaction = false;
    d->lost = false;
    if (!d->conn || d->abandoned || PQstatus(d->conn) != CONNECTION_OK)
        return had; // the server drops the transaction with the connection
    QString ignored;
    const ResultPtr r = d->run("ROLLBACK", &ignored);
    return had && r && succeeded(r.get());
}

void Link::dropPrepared()
{
    if (d->conn && !d->abandoned && PQstatus(d->conn) == CONNECTION_OK && !d->prepared.empty()) {
        QString ignored;
        d->run("DEALLOCATE ALL", &ignored);
    }
    d->prepared.clear();
}

} // namespace desk::pg
