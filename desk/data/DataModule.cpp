#include "DataModule.h"

#include "Schema.h"
#include "SqlDialect.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <limits>
#include <unordered_map>

namespace desk {

using namespace Qt::StringLiterals;

namespace {

const QString kFailurePrefix = u"执行错误："_s;
const QString kDefaultPassword = u"6957"_s;

// The cached translations and prepared statements are dropped when they
// grow past this; the program issues a few dozen distinct statements.
constexpr qsizetype kCacheLimit = 256;

QAtomicInt g_connectionCounter;

QString engineMessage(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

// SQLite files start with this 16-byte header.
bool hasDatabaseHeader(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = u"无法读取数据库文件 "_s + QDir::toNativeSeparators(path) + u"："_s + f.errorString();
        return false;
    }
    static const QByteArray header("SQLite format 3\0", 16);
    if (f.read(16) != header) {
        *error = u"文件 "_s + QDir::toNativeSeparators(path) + u" 不是本系统的数据库文件，未作任何改动"_s;
        return false;
    }
    return true;
}

bool execPlain(QSqlDatabase& db, const QString& sql, QString* error, QVariant* first = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = engineMessage(q.lastError());
        return false;
    }
    if (first)
        *first = q.next() ? q.value(0) : QVariant();
    return true;
}

// Durability: write-ahead journal, and every commit synced to disk before it
// returns, so a committed row survives a power cut.
bool configure(QSqlDatabase& db, QString* error)
{
    QVariant v;
    // A first read makes the engine check the file before anything writes.
    if (!execPlain(db, u"select count(*) from sqlite_master"_s, error, &v))
        return false;
    if (!execPlain(db, u"PRAGMA journal_mode=WAL"_s, error, &v))
        return false;
    if (v.toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0) {
        *error = u"数据库不能使用预写日志模式："_s + v.toString();
        return false;
    }
    if (!execPlain(db, u"PRAGMA synchronous=FULL"_s, error))
        return false;
    return execPlain(db, u"PRAGMA busy_timeout=5000"_s, error);
}

QString storedPassword(const TDataModule1::PasswordHasher& hash, const QString& plain)
{
    if (hash) {
        const QString hashed = hash(plain);
        if (!hashed.isEmpty())
            return hashed;
    }
    return plain;
}

} // namespace

struct StatementFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

// The statements run on the engine's own interface through the connection's
// handle: the driver's generic path rebuilds the column description of every
// result and converts every text twice, which would halve the statement rate.

// One statement of the program: its engine statements and, for a single
// one, the prepared statement reused by later runs of the same text.
struct TDataModule1::Entry {
    QStringList parts;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt;
    QStringList columns;
};

struct TDataModule1::Cache {
    QSqlDatabase db; // valid while open
    sqlite3* handle = nullptr;
    std::unordered_map<QString, Entry> entries;

    // Prepared statements would pin the old schema; dropped on every schema
    // change and before the connection closes.
    void clearStatements()
    {
        for (auto& [text, e] : entries)
            e.stmt.reset();
    }
};

QVariant SqlRows::value(qsizetype row, const QString& column) const
{
    if (row < 0 || row >= rows.size())
        return {};
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columns[c].compare(column, Qt::CaseInsensitive) == 0)
            return c < rows[row].size() ? rows[row][c] : QVariant();
    }
    return {};
}

QDateTime SqlRows::dateTime(qsizetype row, const QString& column) const
{
    return dialect::readDateTime(value(row, column));
}

TDataModule1::TDataModule1(const TssnRWLogFile* operationLog)
    : m_connectionName(u"con1#"_s + QString::number(g_connectionCounter.fetchAndAddRelaxed(1)))
    , m_log(operationLog)
    , m_cache(std::make_unique<Cache>())
{
}

TDataModule1::~TDataModule1()
{
    close();
}

OpenResult TDataModule1::open(const QString& path, const PasswordHasher& hashPassword, const QString& defaultPassword)
{
    close();
    OpenResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        // Built beside the target and renamed when complete, so an
        // interrupted creation never leaves a half-made MyData.GRes.
        const QString building = path + u".new"_s;
        for (const QString& stale : { building, building + u"-wal"_s, building + u"-shm"_s })
            QFile::remove(stale);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
            db.setDatabaseName(building);
            QString error;
            bool ok = db.open() && configure(db, &error) && db.transaction();
            if (!ok && error.isEmpty())
                error = engineMessage(db.lastError());
            for (const QString& sql : BaseSchemaStatements()) {
                if (ok)
                    ok = execPlain(db, sql, &error);
            }
            const QString password = defaultPassword.isEmpty() ? kDefaultPassword : defaultPassword;
            const QString stored = storedPassword(hashPassword, password);
            struct Builtin {
                QString code, name;
                int level;
            };
            for (const Builtin& op : { Builtin { u"8888"_s, u"维护员"_s, 4 }, Builtin { u"0001"_s, u"管理员"_s, 3 } }) {
                if (!ok)
                    break;
                QSqlQuery q(db);
                ok = q.prepare(InsertOperatorStatement());
                q.bindValue(u":OptCode"_s, op.code);
                q.bindValue(u":OptName"_s, op.name);
                q.bindValue(u":OptGroup"_s, QString(u""_s));
                q.bindValue(u":OptLevel"_s, op.level);
                q.bindValue(u":Pw"_s, stored);
                ok = ok && q.exec();
                if (!ok)
                    error = engineMessage(q.lastError());
            }
            if (ok && !db.commit()) {
                ok = false;
                error = engineMessage(db.lastError());
            }
            db.close();
            if (!ok) {
                result.error = u"无法创建数据库文件 "_s + QDir::toNativeSeparators(path) + u"："_s + error;
            }
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        if (!result.error.isEmpty()) {
            for (const QString& stale : { building, building + u"-wal"_s, building + u"-shm"_s })
                QFile::remove(stale);
            return result;
        }
        if (!QFile::rename(building, path)) {
            QFile::remove(building);
            result.error = u"无法创建数据库文件 "_s + QDir::toNativeSeparators(path);
            return result;
        }
        result.created = true;
    } else if (!info.isFile() || !hasDatabaseHeader(path, &result.error)) {
        if (result.error.isEmpty())
            result.error = QDir::toNativeSeparators(path) + u" 不是数据库文件"_s;
        return result;
    }

    QString error;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        db.setDatabaseName(path);
        ok = db.open();
        if (!ok)
            error = engineMessage(db.lastError());
        ok = ok && configure(db, &error);
        if (!ok)
            db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(m_connectionName);
        result.error = u"无法打开数据库文件 "_s + QDir::toNativeSeparators(path) + u"："_s + error;
        return result;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0
        || !*static_cast<sqlite3* const*>(handle.constData())) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        result.error = u"数据库驱动不可用"_s;
        return result;
    }
    m_cache->db = db;
    m_cache->handle = *static_cast<sqlite3* const*>(handle.constData());
    result.ok = true;
    return result;
}

void TDataModule1::close()
{
    m_cache->entries.clear();
    m_cache->handle = nullptr;
    m_cache->db = QSqlDatabase();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool TDataModule1::isOpen() const
{
    return m_cache->db.isOpen();
}

QSqlDatabase TDataModule1::connection() const
{
    return m_cache->db;
}

QString TDataModule1::translate(const QString& statement)
{
    return dialect::translate(statement).join(u";\n"_s);
}

TDataModule1::Entry& TDataModule1::entry(const QString& statement)
{
    auto& entries = m_cache->entries;
    auto it = entries.find(statement);
    if (it != entries.end())
        return it->second;
    if (static_cast<qsizetype>(entries.size()) >= kCacheLimit)
        entries.clear();
    Entry e;
    e.parts = dialect::translate(statement);
    return entries.emplace(statement, std::move(e)).first->second;
}

namespace {

QString handleError(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

bool execHandle(sqlite3* handle, const QString& sql, QString* error)
{
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (error)
        *error = handleError(handle);
    return false;
}

int bindValue(sqlite3_stmt* st, int index, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(st, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(st, index, static_cast<double>(v));
        return sqlite3_bind_int64(st, index, static_cast<qint64>(v));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(st, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(st, c);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(st, c)));
    }
    default:
        return {};
    }
}

} // namespace

// The single engine statement of `e` on its prepared statement; reads all
// rows when `rows` is given.
bool TDataModule1::runPrepared(Entry& e, const SqlParams& params, QString* error, SqlRows* rows)
{
    sqlite3* handle = m_cache->handle;
    if (!e.stmt) {
        const QByteArray sql = e.parts.front().toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &st, &tail) != SQLITE_OK) {
            if (error)
                *error = handleError(handle);
            sqlite3_finalize(st);
            return false;
        }
        // The engine compiles the first statement only; a second one would be
        // dropped without a word.
        const QByteArray rest = QByteArray(tail ? tail : "").trimmed();
        if (!st || (!rest.isEmpty() && rest != ";")) {
            if (error)
                *error = st ? u"一次只能执行一条语句"_s : u"空语句"_s;
            sqlite3_finalize(st);
            return false;
        }
        e.stmt.reset(st);
        e.columns.clear();
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            e.columns.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    }
    sqlite3_stmt* st = e.stmt.get();
    // Unbound placeholders read NULL, as on a fresh statement.
    sqlite3_clear_bindings(st);
    for (const auto& [name, value] : params) {
        const QByteArray key = (name.startsWith(u':') ? name : u':' + name).toUtf8();
        const int index = sqlite3_bind_parameter_index(st, key.constData());
        if (index == 0)
            continue; // a value the statement does not use
        if (bindValue(st, index, dialect::bindable(value)) != SQLITE_OK) {
            if (error)
                *error = handleError(handle);
            return false;
        }
    }
    int rc;
    const int count = static_cast<int>(e.columns.size());
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!rows)
            continue;
        QVariantList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c)
            row.append(columnValue(st, c));
        rows->rows.append(std::move(row));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = handleError(handle);
    sqlite3_reset(st);
    if (rows)
        rows->columns = e.columns;
    return ok;
}

bool TDataModule1::run(const QString& statement, const SqlParams& params, QString* error, SqlRows* rows)
{
    if (!isOpen()) {
        if (error)
            *error = u"数据库未打开"_s;
        return false;
    }
    Entry& e = entry(statement);
    if (e.parts.size() == 1 && !dialect::isSchemaChange(statement))
        return runPrepared(e, params, error, rows);

    m_cache->clearStatements();
    if (rows && e.parts.size() != 1) {
        if (error)
            *error = u"不是查询语句："_s + statement;
        return false;
    }
    bool ok = true;
    if (e.parts.size() == 1) {
        ok = runPrepared(e, params, error, rows);
    } else {
        // Several columns of one ALTER: all of them or none.
        sqlite3* handle = m_cache->handle;
        ok = execHandle(handle, u"SAVEPOINT deskMultiAlter"_s, error);
        for (const QString& part : std::as_const(e.parts)) {
            if (!ok)
                break;
            ok = execHandle(handle, part, error);
        }
        if (ok) {
            ok = execHandle(handle, u"RELEASE deskMultiAlter"_s, error);
        } else {
            execHandle(handle, u"ROLLBACK TO deskMultiAlter"_s, nullptr);
            execHandle(handle, u"RELEASE deskMultiAlter"_s, nullptr);
        }
    }
    m_cache->clearStatements();
    return ok;
}

void TDataModule1::reportFailure(const QString& statement, const QString& error) const
{
    if (m_log) {
        m_log->Write(kFailurePrefix + statement);
        m_log->Write(error);
    }
    prompt().error(kFailurePrefix + statement, PromptButtons::Abort);
}

bool TDataModule1::ExecSql(const QString& statement)
{
    QString error;
    if (run(statement, {}, &error, nullptr))
        return true;
    reportFailure(statement, error);
    return false;
}

bool TDataModule1::ExecSql(const QString& statement, const SqlParams& params)
{
    QString error;
    if (run(statement, params, &error, nullptr))
        return true;
    reportFailure(statement, error);
    return false;
}

bool TDataModule1::Exec(const QString& statement, const SqlParams& params, QString* error)
{
    return run(statement, params, error, nullptr);
}

SqlRows TDataModule1::Query(const QString& statement, const SqlParams& params)
{
    SqlRows rows;
    rows.ok = run(statement, params, &rows.error, &rows);
    if (!rows.ok) {
        rows.columns.clear();
        rows.rows.clear();
    }
    return rows;
}

QStringList TDataModule1::FieldNames(const QString& table)
{
    const SqlRows rows = Query(u"select name from pragma_table_info(:t)"_s, { { u"t"_s, table } });
    QStringList names;
    for (const QVariantList& row : rows.rows)
        names.append(row.value(0).toString());
    return names;
}

QStringList TDataModule1::TableNames()
{
    const SqlRows rows
        = Query(u"select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'"_s);
    QStringList names;
    for (const QVariantList& row : rows.rows)
        names.append(row.value(0).toString());
    return names;
}

bool TDataModule1::FieldExists(const QString& table, const QString& column)
{
    return FieldNames(table).contains(column, Qt::CaseInsensitive);
}

bool TDataModule1::TableExists(const QString& table)
{
    return TableNames().contains(table, Qt::CaseSensitive);
}

void TDataModule1::UpgradeSchema()
{
    if (!FieldExists(u"CallDayHistory"_s, u"IsProcess"_s))
        ExecSql(u"alter table CallDayHistory  add   IsProcess   YesNo"_s);
    if (!FieldExists(u"DoorIP"_s, u"DownloadStatus"_s))
        ExecSql(u"alter table DoorIP  add   DownloadStatus   YesNo"_s);
    if (!FieldExists(u"CallDayHistory"_s, u"SavePic"_s))
        ExecSql(u"alter table CallDayHistory  add   SavePic   char(250)"_s);
    if (!TableExists(u"HistoryMessage"_s)) {
        if (ExecSql(
                u"CREATE   TABLE   HistoryMessage   (Idx   COUNTER   PRIMARY   KEY,occur   DATETIME, DongHao   INTEGER, DanYuanHao   INTEGER,FangHao   INTEGER,Message1 char(250),Message2 char(250),Message3 char(250))"_s)) {
            // The start-up purge deletes notices by time.
            QString ignored;
            run(u"CREATE INDEX IF NOT EXISTS ixHistoryMessageOccur ON HistoryMessage (occur)"_s, {}, &ignored, nullptr);
        }
    }
    if (!FieldExists(u"HistReadCard"_s, u"trgDongHao"_s))
        ExecSql(u"alter table HistReadCard  add   trgDongHao   short, trgDanYuanHao   short"_s);
    if (!FieldExists(u"CardidNDoor"_s, u"delFlag"_s))
        ExecSql(u"alter table CardidNDoor  add   delFlag   YesNo, downloadflag   YesNo"_s);
}

bool TDataModule1::beginTransaction()
{
    return isOpen() && connection().transaction();
}

bool TDataModule1::commit()
{
    return isOpen() && connection().commit();
}

bool TDataModule1::rollback()
{
    return isOpen() && connection().rollback();
}

} // namespace desk
