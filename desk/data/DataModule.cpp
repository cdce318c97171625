#include "DataModule.h"

#include "PgLink.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "shell/LogFile.h"
#include "shell/OwnerFiles.h"
#include "shell/Prompt.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace desk {

using namespace Qt::StringLiterals;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

namespace {

const QString kFailurePrefix = u"执行错误："_s;

// The cached translations and prepared statements are dropped when they
// grow past this; the program issues a few dozen distinct statements.
constexpr qsizetype kCacheLimit = 256;

QAtomicInt g_connectionCounter;

using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

QString notOursText(const QString& path)
{
    return u"文件 "_s + QDir::toNativeSeparators(path) + u" 不是本系统的数据库文件，未作任何改动"_s;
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
        *error = notOursText(path);
        return false;
    }
    return true;
}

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

// Binds the named values on a statement that starts from NULLs.
bool bindAll(sqlite3* handle, sqlite3_stmt* st, const SqlParams& params, QString* error)
{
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
    return true;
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

// The row a statement stepped to, read in place.
class StepRow final : public SqlRow {
public:
    StepRow(sqlite3_stmt* st, int columns)
        : m_st(st)
        , m_columns(columns)
    {
    }
    int size() const override { return m_columns; }
    QVariant value(int column) const override
    {
        return column >= 0 && column < m_columns ? columnValue(m_st, column) : QVariant();
    }

private:
    sqlite3_stmt* m_st;
    int m_columns;
};

// One statement of the engine's own text with bound values, run to its end;
// `first` receives the first column of the first row.
bool runOnce(sqlite3* handle, const QString& sql, const SqlParams& params, QString* error, QVariant* first = nullptr)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) {
        *error = handleError(handle);
        sqlite3_finalize(raw);
        return false;
    }
    const Statement st(raw);
    if (!bindAll(handle, raw, params, error))
        return false;
    int rc = sqlite3_step(raw);
    if (first)
        *first = rc == SQLITE_ROW ? columnValue(raw, 0) : QVariant();
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(raw);
    if (rc != SQLITE_DONE) {
        *error = handleError(handle);
        return false;
    }
    return true;
}

// An existing file is taken only when it is the station's database and can
// be written; otherwise it is refused before anything (the journal mode
// included) changes it. A file that cannot be written would open read-only
// and fail every swipe; a database of another program would get the
// upgrade's tables and columns.
bool checkStationDatabase(sqlite3* handle, const QString& path, QString* error)
{
    const QString file = QDir::toNativeSeparators(path);
    if (sqlite3_db_readonly(handle, "main") == 1) {
        *error = u"数据库文件 "_s + file
            + u" 只能读取，不能写入：刷卡记录和其他改动都无法保存。请让运行本系统的用户能写该文件及其所在文件夹，然后重新启动。"_s;
        return false;
    }
    QStringList present;
    const QByteArray sql("select name from sqlite_master where type='table'");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *error = handleError(handle);
        sqlite3_finalize(raw);
        return false;
    }
    const Statement st(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        present.append(columnValue(raw, 0).toString());
    if (rc != SQLITE_DONE) {
        *error = handleError(handle);
        return false;
    }
    QStringList missing;
    for (const QString& table : BaseTableNames()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            missing.append(table);
    }
    if (missing.size() == BaseTableNames().size()) {
        *error = notOursText(path);
        return false;
    }
    if (!missing.isEmpty()) {
        *error = u"数据库文件 "_s + file + u" 缺少数据表 "_s + missing.join(u"、"_s)
            + u"，未作任何改动。请换上备份的数据库文件，或把它移走让本系统新建一个。"_s;
        return false;
    }
    return true;
}

// Durability: write-ahead journal, and every commit synced to disk before it
// returns, so a committed row survives a power cut.
bool configure(sqlite3* handle, QString* error)
{
    QVariant v;
    if (!runOnce(handle, u"PRAGMA journal_mode=WAL"_s, {}, error, &v))
        return false;
    if (v.toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0) {
        *error = u"数据库不能使用预写日志模式："_s + v.toString();
        return false;
    }
    return runOnce(handle, u"PRAGMA synchronous=FULL"_s, {}, error)
        && runOnce(handle, u"PRAGMA busy_timeout=5000"_s, {}, error);
}

// The connection is used from one thread only, so the engine's own locking
// of the handle is left out.
// A new file is made for the owner only: it holds the operators' password
// hashes. The engine gives its journal files the database file's permissions.
sqlite3* openHandle(const QString& path, bool create, QString* error)
{
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    bool ok = rc == SQLITE_OK;
    // A first read makes the engine check the file before anything writes.
    ok = ok && runOnce(handle, u"select count(*) from sqlite_master"_s, {}, error);
    if (ok && create)
        RestrictToOwner(path);
    ok = ok && (create || checkStationDatabase(handle, path, error));
    if (ok && configure(handle, error))
        return handle;
    if (rc != SQLITE_OK)
        *error = handle ? handleError(handle) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(handle);
    return nullptr;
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

// A new database in `file`: the base tables and the two built-in operators,
// all in one transaction. Each operator's credential is hashed on its own,
// so each gets its own salt.
bool buildDatabase(
    const QString& file, const TDataModule1::PasswordHasher& hash, const QString& password, QString* error)
{
    sqlite3* handle = openHandle(file, true, error);
    if (!handle)
        return false;
    bool ok = execHandle(handle, u"BEGIN"_s, error);
    for (const QString& sql : BaseSchemaStatements()) {
        if (ok)
            ok = execHandle(handle, sql, error);
    }
    struct Builtin {
        QString code, name;
        int level;
    };
    for (const Builtin& op : { Builtin { u"8888"_s, u"维护员"_s, 4 }, Builtin { u"0001"_s, u"管理员"_s, 3 } }) {
        if (!ok)
            break;
        ok = runOnce(handle, InsertOperatorStatement(),
            { { u"OptCode"_s, op.code }, { u"OptName"_s, op.name }, { u"OptGroup"_s, QString(u""_s) },
                { u"OptLevel"_s, op.level }, { u"Pw"_s, storedPassword(hash, password) } },
            error);
    }
    ok = ok && execHandle(handle, u"COMMIT"_s, error);
    // The last connection to close folds the journal back into the file.
    sqlite3_close_v2(handle);
    return ok;
}

void removeBuildFiles(const QString& building)
{
    // A copy that failed part way leaves the engine's rollback journal too.
    for (const QString& stale : { building, building + u"-wal"_s, building + u"-shm"_s, building + u"-journal"_s })
        QFile::remove(stale);
}

} // namespace

// Every statement runs on the engine's own interface, on a connection this
// module opens through the engine library it links: the driver's generic path
// rebuilds the column description of every result and converts every text
// twice, which would halve the statement rate. Grid models need a
// QSqlDatabase, so they get a second connection to the same file through the
// Qt driver (see connection()). The two are never mixed: the driver may carry
// its own copy of the engine, and a handle must only be driven by the library
// that opened it. Two connections to one write-ahead-journal database see each
// other's committed rows, whichever copy of the engine each one runs on, since
// they share the file's locking protocol.

// One statement of the program: its engine statements and, for a single
// one, the prepared statement reused by later runs of the same text.
struct TDataModule1::Entry {
    QStringList parts;
    Statement stmt;
    QStringList columns;
};

// A statement of the program in the server's form.
struct ServerEntry {
    dialect::NumberedStatement numbered;
    bool schemaChange = false;
    QStringList columns; // the result's column names as the program spells them
    QStringList serverColumns; // ... and as the server gave them
};

namespace {

// Lower-case word → its first spelling in `text`, without overwriting.
void addSpellings(QHash<QString, QString>& into, const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        const QString key = w.toLower();
        if (!into.contains(key))
            into.insert(key, w);
    }
}

// The station's column names as its creation script and upgrade write
// them, per table (lower-case table name → spellings) and over all tables
// (key "").
const QHash<QString, QHash<QString, QString>>& schemaSpellings()
{
    static const QHash<QString, QHash<QString, QString>> spellings = [] {
        static const QRegularExpression table(
            QStringLiteral("^\\s*(?:create\\s+table|alter\\s+table)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
            QRegularExpression::CaseInsensitiveOption);
        QHash<QString, QHash<QString, QString>> s;
        QStringList statements = BaseSchemaStatements();
        for (const UpgradeStep& step : UpgradeSteps())
            statements.append(step.statement);
        for (const QString& statement : std::as_const(statements)) {
            const auto m = table.match(statement);
            if (m.hasMatch())
                addSpellings(s[m.captured(1).toLower()], statement.mid(m.capturedEnd(1)));
            addSpellings(s[QString()], statement);
        }
        return s;
    }();
    return spellings;
}

// The server folds unquoted names to lower case, SQLite gives them as the
// statement (or, for "*", the table) writes them; callers that look up a
// column by its exact name get the SQLite spelling on both engines: the
// select list's own words first, then the columns of the station's tables
// the statement names, then those of any station table, then any word of
// the statement.
QStringList programSpelling(const QString& statement, const QStringList& serverColumns)
{
    QHash<QString, QString> listWords;
    QHash<QString, QString> otherWords;
    const qsizetype select = statement.indexOf(QStringLiteral("select"), 0, Qt::CaseInsensitive);
    const qsizetype from = statement.indexOf(QStringLiteral(" from "), 0, Qt::CaseInsensitive);
    if (select >= 0 && from > select)
        addSpellings(listWords, statement.mid(select + 6, from - select - 6));
    addSpellings(otherWords, statement);
    const auto& schema = schemaSpellings();
    QList<const QHash<QString, QString>*> tables;
    for (auto it = otherWords.cbegin(); it != otherWords.cend(); ++it) {
        const auto t = it.key().isEmpty() ? schema.constEnd() : schema.constFind(it.key());
        if (t != schema.constEnd())
            tables.append(&t.value());
    }
    const QHash<QString, QString>& anyTable = *schema.constFind(QString());
    QStringList out;
    for (const QString& c : serverColumns) {
        const QString key = c.toLower();
        QString spelled;
        if (c != key)
            spelled = c; // the server kept a quoted name's case
        else if (listWords.contains(key))
            spelled = listWords.value(key);
        for (const auto* t : std::as_const(tables)) {
            if (spelled.isEmpty() && t->contains(key))
                spelled = t->value(key);
        }
        if (spelled.isEmpty())
            spelled = anyTable.value(key, otherWords.value(key, c));
        out.append(spelled);
    }
    return out;
}

} // namespace

struct TDataModule1::Cache {
    sqlite3* handle = nullptr; // owned; valid while open
    QString path;
    std::unordered_map<QString, Entry> entries;
    // Set instead of `handle` while the module speaks to a PostgreSQL server.
    std::unique_ptr<pg::Link> server;
    pg::ServerAddress address;
    std::unordered_map<QString, ServerEntry> serverEntries;
    qint64 changed = 0; // rows written by the last statement run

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
        removeBuildFiles(building);
        const QString password = defaultPassword.isEmpty() ? kFactoryPassword : defaultPassword;
        QString error;
        if (!buildDatabase(building, hashPassword, password, &error)) {
            removeBuildFiles(building);
            result.error = u"无法创建数据库文件 "_s + QDir::toNativeSeparators(path) + u"："_s + error;
            return result;
        }
        if (!QFile::rename(building, path)) {
            removeBuildFiles(building);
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
    m_cache->handle = openHandle(path, false, &error);
    if (!m_cache->handle) {
        // The station's own refusals name the file already.
        result.error = error.contains(QDir::toNativeSeparators(path))
            ? error
            : u"无法打开数据库文件 "_s + QDir::toNativeSeparators(path) + u"："_s + error;
        return result;
    }
    m_cache->path = path;
    result.ok = true;
    return result;
}

namespace {

// Serialises the creation of the base tables between stations that find the
// same empty database at once; any fixed number will do.
constexpr qint64 kCreationLock = 0x4465736b4442; // "DeskDB"

QString serverName(const pg::ServerAddress& a)
{
    return u"数据库服务器 "_s + a.display();
}

bool serverTables(pg::Link& link, QStringList* names, QString* error)
{
    pg::Result r;
    if (!link.exec(
            u"select table_name from information_schema.tables where table_schema = current_schema() and table_type = 'BASE TABLE'"_s,
            {}, false, &r, error))
        return false;
    names->clear();
    for (const QVariantList& row : std::as_const(r.rows))
        names->append(row.value(0).toString());
    return true;
}

bool buildServerDatabase(
    pg::Link& link, const TDataModule1::PasswordHasher& hash, const QString& password, bool* created, QString* error)
{
    if (!link.begin(error))
        return false;
    bool ok = link.exec(u"select pg_advisory_xact_lock($1)"_s, { kCreationLock }, false, nullptr, error);
    // Looked at under the lock: another station may just have made them.
    QStringList present;
    ok = ok && serverTables(link, &present, error);
    if (ok && present.isEmpty()) {
        for (const QString& sql : BaseSchemaStatements(dialect::SqlEngine::PostgreSQL)) {
            if (ok)
                ok = link.simple(sql, error);
        }
        const dialect::NumberedStatement insert = dialect::numberPlaceholders(InsertOperatorStatement());
        struct Builtin {
            QString code, name;
            int level;
        };
        for (const Builtin& op : { Builtin { u"8888"_s, u"维护员"_s, 4 }, Builtin { u"0001"_s, u"管理员"_s, 3 } }) {
            if (!ok)
                break;
            const QVariantMap v { { u"OptCode"_s, op.code }, { u"OptName"_s, op.name },
                { u"OptGroup"_s, QString(u""_s) }, { u"OptLevel"_s, op.level },
                { u"Pw"_s, storedPassword(hash, password) } };
            QVariantList values;
            for (const QString& name : insert.names)
                values.append(v.value(name));
            ok = link.exec(insert.text, values, false, nullptr, error);
        }
        *created = ok;
    }
    if (ok)
        return link.commit(error);
    link.rollback();
    return false;
}

} // namespace

OpenResult TDataModule1::openServer(
    const DatabaseOptions& options, const PasswordHasher& hashPassword, const QString& defaultPassword)
{
    close();
    OpenResult result;
    const pg::ServerAddress a = pg::AddressOf(options);
    const QString where = serverName(a);
    auto link = std::make_unique<pg::Link>();
    QString error;
    if (!link->connect(a, &error)) {
        result.error = u"无法连接"_s + where + u"："_s + error;
        return result;
    }
    pg::Result readOnly;
    if (!link->exec(u"select current_setting('transaction_read_only')"_s, {}, false, &readOnly, &error)) {
        result.error = u"无法打开"_s + where + u"："_s + error;
        return result;
    }
    if (readOnly.rows.value(0).value(0).toString() == u"on"_s) {
        result.error
            = where + u" 只能读取，不能写入：刷卡记录和其他改动都无法保存。请连接可写的主服务器，然后重新启动。"_s;
        return result;
    }
    const QString password = defaultPassword.isEmpty() ? kFactoryPassword : defaultPassword;
    if (!buildServerDatabase(*link, hashPassword, password, &result.created, &error)) {
        result.created = false;
        result.error = u"无法在"_s + where + u"上建立本系统的数据表："_s + error;
        return result;
    }
    QStringList present;
    if (!serverTables(*link, &present, &error)) {
        result.error = u"无法打开"_s + where + u"："_s + error;
        return result;
    }
    QStringList missing;
    for (const QString& table : BaseTableNames()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            missing.append(table);
    }
    if (missing.size() == BaseTableNames().size()) {
        result.error = where + u" 上的数据库不是本系统的数据库，未作任何改动"_s;
        return result;
    }
    if (!missing.isEmpty()) {
        result.error = where + u" 上的数据库缺少数据表 "_s + missing.join(u"、"_s) + u"，未作任何改动。"_s;
        return result;
    }
    m_cache->server = std::move(link);
    m_cache->address = a;
    result.ok = true;
    return result;
}

OpenResult TDataModule1::openConfigured(const DatabaseOptions& options, const QString& path,
    const PasswordHasher& hashPassword, const QString& defaultPassword)
{
    if (!options.error.isEmpty()) {
        close();
        OpenResult refused;
        refused.error = u"选项文件的数据库设置有误："_s + options.error;
        return refused;
    }
    if (options.engine == DatabaseOptions::Engine::PostgreSQL)
        return openServer(options, hashPassword, defaultPassword);
    return open(path, hashPassword, defaultPassword);
}

dialect::SqlEngine TDataModule1::engine() const
{
    return m_cache->server ? dialect::SqlEngine::PostgreSQL : dialect::SqlEngine::SQLite;
}

void TDataModule1::close()
{
    m_cache->entries.clear();
    m_cache->serverEntries.clear();
    // The grid connection goes first: the last connection to close folds the
    // journal back into the file, and that is ours.
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    sqlite3_close_v2(m_cache->handle);
    m_cache->handle = nullptr;
    m_cache->path.clear();
    m_cache->server.reset();
    m_cache->address = {};
}

bool TDataModule1::isOpen() const
{
    return m_cache->handle != nullptr || m_cache->server != nullptr;
}

// Opened on first use, read-only: the grids only show rows, and every change
// goes through this module's statements. When the driver cannot open the file
// the result is an invalid database, on which a model shows nothing.
QSqlDatabase TDataModule1::connection() const
{
    if (!isOpen())
        return {};
    if (m_cache->server)
        return serverConnection();
    const bool known = QSqlDatabase::contains(m_connectionName);
    QSqlDatabase db = known ? QSqlDatabase::database(m_connectionName, false)
                            : QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    if (db.isOpen())
        return db;
    if (db.isValid()) {
        db.setDatabaseName(m_cache->path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"PRAGMA synchronous=FULL"_s);
            return db;
        }
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    return {};
}

namespace {

// The driver's connection after the server dropped it (a restart, an idle
// cut) still counts as open until a statement fails on it; the goodbye the
// server left on the socket, read without waiting, tells it first.
bool driverConnectionLost(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type by the library's typedef or by its struct.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return false;
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    return !conn || PQstatus(conn) != CONNECTION_OK || PQconsumeInput(conn) == 0 || PQconsumeInput(conn) == 0
        || PQstatus(conn) != CONNECTION_OK;
}

} // namespace

// The grids' read-only connection to the server, through the Qt driver
// with the same address and password file; every transaction on it is
// read-only. Invalid when the driver is missing or cannot connect.
QSqlDatabase TDataModule1::serverConnection() const
{
    const pg::ServerAddress& a = m_cache->address;
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen() && !driverConnectionLost(db))
            return db;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    // The driver joins its options with ";" into one option string.
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s) || a.passwordFile.contains(u';'))
        return {};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
        db.setHostName(a.host);
        db.setPort(a.port);
        db.setDatabaseName(a.database);
        db.setUserName(a.user);
        QString options = u"connect_timeout="_s + QString::number(a.connectTimeoutSeconds)
            + u";options='-c default_transaction_read_only=on'"_s;
        if (!a.passwordFile.isEmpty()) {
            QString quotedPath = a.passwordFile;
            quotedPath.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
            options += u";passfile='"_s + quotedPath + u"'"_s;
        }
        db.setConnectOptions(options);
        if (db.open())
            return db;
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    return {};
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

// The single engine statement of `e` on its prepared statement; reads all
// rows when `rows` is given.
bool TDataModule1::runPrepared(Entry& e, const SqlParams& params, QString* error, SqlRows* rows, const SqlRowSink* sink)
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
    if (!bindAll(handle, st, params, error))
        return false;
    int rc;
    const int count = static_cast<int>(e.columns.size());
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sink)
            (*sink)(StepRow(st, count));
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
    m_cache->changed = ok && !sqlite3_stmt_readonly(st) ? sqlite3_changes64(handle) : 0;
    return ok;
}

// The values of a statement's placeholders in their numbered order; a name
// given twice takes the later value, one not given reads NULL.
static QVariantList orderedValues(const QStringList& names, const SqlParams& params)
{
    QVariantList values;
    values.reserve(names.size());
    for (const QString& name : names) {
        QVariant v;
        for (const auto& [key, value] : params) {
            if ((key.startsWith(u':') ? QStringView(key).mid(1) : QStringView(key)) == name)
                v = dialect::bindable(value);
        }
        values.append(v);
    }
    return values;
}

bool TDataModule1::runOnServer(
    const QString& statement, const SqlParams& params, QString* error, SqlRows* rows, const SqlRowSink* sink)
{
    pg::Link& link = *m_cache->server;
    auto& entries = m_cache->serverEntries;
    auto it = entries.find(statement);
    if (it == entries.end()) {
        if (static_cast<qsizetype>(entries.size()) >= kCacheLimit)
            entries.clear();
        ServerEntry e;
        e.numbered
            = dialect::numberPlaceholders(dialect::translate(statement, dialect::SqlEngine::PostgreSQL).join(u";\n"_s));
        e.schemaChange = dialect::isSchemaChange(statement);
        it = entries.emplace(statement, std::move(e)).first;
    }
    ServerEntry& e = it->second;
    const QVariantList values = orderedValues(e.numbered.names, params);
    pg::Result result;
    // Inside a transaction the link runs each statement under a savepoint.
    const bool ok = sink ? link.each(e.numbered.text, values, !e.schemaChange, *sink, error)
                         : link.exec(e.numbered.text, values, !e.schemaChange, rows ? &result : nullptr, error);
    m_cache->changed = ok ? link.changedRows() : 0;
    // Prepared statements would keep the old row shape.
    if (ok && e.schemaChange)
        link.dropPrepared();
    if (ok && rows) {
        if (e.serverColumns != result.columns) {
            e.serverColumns = result.columns;
            e.columns = programSpelling(statement, result.columns);
        }
        rows->columns = e.columns;
        rows->rows = std::move(result.rows);
    }
    return ok;
}

bool TDataModule1::run(
    const QString& statement, const SqlParams& params, QString* error, SqlRows* rows, const SqlRowSink* sink)
{
    if (!isOpen()) {
        if (error)
            *error = u"数据库未打开"_s;
        return false;
    }
    if (m_cache->server)
        return runOnServer(statement, params, error, rows, sink);
    Entry& e = entry(statement);
    if (e.parts.size() == 1 && !dialect::isSchemaChange(statement))
        return runPrepared(e, params, error, rows, sink);

    m_cache->clearStatements();
    if ((rows || sink) && e.parts.size() != 1) {
        if (error)
            *error = u"不是查询语句："_s + statement;
        return false;
    }
    bool ok = true;
    if (e.parts.size() == 1) {
        ok = runPrepared(e, params, error, rows, sink);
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

bool TDataModule1::ExecCounted(const QString& statement, const SqlParams& params, qint64* changed, QString* error)
{
    if (m_cache)
        m_cache->changed = 0;
    const bool ok = run(statement, params, error, nullptr);
    if (changed)
        *changed = ok && m_cache ? m_cache->changed : 0;
    return ok;
}

bool TDataModule1::ExecSqlCounted(const QString& statement, const SqlParams& params, qint64* changed)
{
    QString error;
    if (ExecCounted(statement, params, changed, &error))
        return true;
    reportFailure(statement, error);
    return false;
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

bool TDataModule1::QueryEach(const QString& statement, const SqlParams& params, const SqlRowSink& row, QString* error)
{
    QString local;
    return run(statement, params, error ? error : &local, nullptr, &row);
}

namespace {

// The station's tables in their usual case; the server reports them folded.
QString stationCase(const QString& name)
{
    static const QStringList known = BaseTableNames() + QStringList { u"HistoryMessage"_s };
    for (const QString& k : known) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return name;
}

} // namespace

QStringList TDataModule1::FieldNames(const QString& table)
{
    if (m_cache->server) {
        const SqlRows rows = Query(
            u"select column_name from information_schema.columns where table_schema = current_schema() and lower(table_name) = lower(:t) order by ordinal_position"_s,
            { { u"t"_s, table } });
        QStringList names;
        for (const QVariantList& row : rows.rows) {
            const QString name = row.value(0).toString();
            const QHash<QString, QString>& spelled = schemaSpellings()[table.toLower()];
            names.append(spelled.value(name, schemaSpellings()[QString()].value(name, name)));
        }
        return names;
    }
    const SqlRows rows = Query(u"select name from pragma_table_info(:t)"_s, { { u"t"_s, table } });
    QStringList names;
    for (const QVariantList& row : rows.rows)
        names.append(row.value(0).toString());
    return names;
}

QStringList TDataModule1::TableNames()
{
    if (m_cache->server) {
        const SqlRows rows = Query(
            u"select table_name from information_schema.tables where table_schema = current_schema() and table_type = 'BASE TABLE'"_s);
        QStringList names;
        for (const QVariantList& row : rows.rows)
            names.append(stationCase(row.value(0).toString()));
        return names;
    }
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
    return TableNames().contains(table, m_cache->server ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void TDataModule1::UpgradeSchema()
{
    // Stations that start together on one old server database take turns:
    // the second finds the columns the first added instead of failing on
    // them. The lock goes with the session if the station dies meanwhile.
    const bool serialised = m_cache->server
        && m_cache->server->exec(u"select pg_advisory_lock($1)"_s, { kCreationLock + 1 }, false, nullptr, nullptr);
    for (const UpgradeStep& step : UpgradeSteps()) {
        const bool present = step.column.isEmpty() ? TableExists(step.table) : FieldExists(step.table, step.column);
        if (present || !ExecSql(step.statement))
            continue;
        for (const QString& statement : step.followUp) {
            QString ignored;
            run(statement, {}, &ignored, nullptr);
        }
    }
    if (serialised)
        m_cache->server->exec(u"select pg_advisory_unlock($1)"_s, { kCreationLock + 1 }, false, nullptr, nullptr);
}

bool TDataModule1::beginTransaction()
{
    if (m_cache->server)
        return m_cache->server->begin(nullptr);
    return isOpen() && execHandle(m_cache->handle, u"BEGIN"_s, nullptr);
}

bool TDataModule1::commit()
{
    if (m_cache->server)
        return m_cache->server->commit(nullptr);
    return isOpen() && execHandle(m_cache->handle, u"COMMIT"_s, nullptr);
}

bool TDataModule1::rollback()
{
    if (m_cache->server)
        return m_cache->server->rollback();
    return isOpen() && execHandle(m_cache->handle, u"ROLLBACK"_s, nullptr);
}

QString TDataModule1::filePath() const
{
    return m_cache->path;
}

bool TDataModule1::backupTo(const QString& target, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isOpen())
        return fail(u"数据库未打开"_s);
    // The online backup copies a file's pages; a server database has none
    // here and is backed up on the server.
    if (m_cache->server)
        return fail(kServerDatabaseNoFileCopy);
    if (QFileInfo::exists(target))
        return fail(u"文件已存在"_s);
    sqlite3* copy = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(target.toUtf8().constData(), &copy, flags, nullptr) != SQLITE_OK) {
        const QString why = copy ? handleError(copy) : u"无法创建文件"_s;
        sqlite3_close_v2(copy);
        QFile::remove(target);
        return fail(why);
    }
    // The copy holds the operators' password hashes as the database does.
    RestrictToOwner(target);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_cache->handle, "main");
    bool ok = false;
    if (backup) {
        // All pages in one step: the source is read under one read
        // transaction, so the copy is one consistent state of the database.
        const int stepped = sqlite3_backup_step(backup, -1);
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
    }
    const QString why = handleError(copy);
    sqlite3_close_v2(copy);
    if (!ok) {
        removeBuildFiles(target);
        return fail(why);
    }
    return true;
}

// The database copy's bulk insert.
namespace {

bool plainIdentifier(const QString& name)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

// The server takes at most 65,535 values in one statement.
constexpr qsizetype kServerValuesPerStatement = 30000;
constexpr qsizetype kServerRowsPerStatement = 1000;

} // namespace

bool TDataModule1::InsertRows(
    const QString& table, const QStringList& columns, const QList<QVariantList>& rows, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isOpen())
        return fail(u"数据库未打开"_s);
    if (columns.isEmpty() || !plainIdentifier(table)
        || !std::all_of(columns.cbegin(), columns.cend(), [](const QString& c) { return plainIdentifier(c); }))
        return fail(u"表名或列名不合规："_s + table);
    const qsizetype width = columns.size();
    for (const QVariantList& row : rows) {
        if (row.size() != width)
            return fail(u"行的值数与列数不符："_s + table);
    }
    const QString head = u"insert into "_s + table + u" ("_s + columns.join(u',') + u") values "_s;
    if (m_cache->server) {
        const qsizetype perStatement
            = std::max<qsizetype>(1, std::min(kServerRowsPerStatement, kServerValuesPerStatement / width));
        for (qsizetype first = 0; first < rows.size(); first += perStatement) {
            const qsizetype count = std::min(perStatement, rows.size() - first);
            QString sql = head;
            sql.reserve(head.size() + count * width * 7);
            QVariantList values;
            values.reserve(count * width);
            int n = 0;
            for (qsizetype r = 0; r < count; ++r) {
                sql += r ? u",("_s : u"("_s;
                for (qsizetype c = 0; c < width; ++c) {
                    if (c)
                        sql += u',';
                    sql += u'$' + QString::number(++n);
                    values.append(dialect::bindable(rows[first + r][c]));
                }
                sql += u')';
            }
            // The full batch repeats and stays prepared; the last one runs once.
            if (!m_cache->server->exec(sql, values, count == perStatement, nullptr, error))
                return false;
        }
        return true;
    }
    sqlite3* handle = m_cache->handle;
    QString sql = head + u'(';
    for (qsizetype c = 0; c < width; ++c)
        sql += c ? u",?"_s : u"?"_s;
    sql += u')';
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return fail(handleError(handle));
    }
    const Statement st(raw);
    for (const QVariantList& row : rows) {
        for (qsizetype c = 0; c < width; ++c) {
            if (bindValue(raw, static_cast<int>(c + 1), dialect::bindable(row[c])) != SQLITE_OK)
                return fail(handleError(handle));
        }
        if (sqlite3_step(raw) != SQLITE_DONE) {
            const QString why = handleError(handle);
            sqlite3_reset(raw);
            return fail(why);
        }
        sqlite3_reset(raw);
    }
    return true;
}

} // namespace desk
