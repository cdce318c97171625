#pragma once

#include "SqlDialect.h"
#include "SqlRow.h"
#include "shell/StationOptions.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>

namespace desk {

class TssnRWLogFile;

// Why a database on a server has no copy made by the station.
// Values bound to a statement's named placeholders (":OptCode" → {"OptCode", v}).
// QDate and QDateTime values are stored in the station's one date format (see
// SqlDialect.h); everything else is bound as it is.
using SqlParams = QList<std::pair<QString, QVariant>>;

// Rows of a query, read in full. Look-ups are small; grids use their own models
// on connection() with the translated statement.
struct SqlRows {
    bool ok = false;
    QString error;
    QStringList columns;
    QList<QVariantList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    // Column looked up without regard to case; invalid QVariant when absent.
    QVariant value(qsizetype row, const QString& column) const;
    // A date/time column read back from its stored text; invalid when empty.
    QDateTime dateTime(qsizetype row, const QString& column) const;
};

// Why a station on a server makes no copy of its database: the server keeps
// every station's data, and its own backup tools copy it whole.
inline const QString kServerDatabaseNoFileCopy
    = QStringLiteral("数据库在数据库服务器上，本站不能把它复制成文件；请用服务器的备份工具备份");

// The result of opening the database file.
struct OpenResult {
    bool ok = false;
    bool created = false; // a new database was made from the creation script
    QString error;
};

// The data module: the connection `con1` to MyData.GRes, which it opens and
// owns itself, and the statement executor every window uses. It never opens a window itself: failure reports
// go to the operation log and through the prompt seam.
class TDataModule1 final {
public:
    // `operationLog` receives the two failure-report lines; may be null.
    explicit TDataModule1(const TssnRWLogFile* operationLog = nullptr);
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // Turns a typed password into the stored credential (desk/operators
    // provides the hashing one).
    using PasswordHasher = std::function<QString(const QString&)>;

    // Opens `con1` on the file (WAL journal, full synchronous commits). When
    // the file does not exist it is created, for the owner only, with the
    // base tables and the two built-in operators "8888" and "0001", both
    // holding `defaultPassword` (empty: kFactoryPassword) as `hashPassword` stores it,
    // each hashed on its own, or as plain text when no hasher is given or it
    // fails (sign-in rewrites a plain value hashed). An existing file is
    // refused, and left exactly as it is, when it is not a database of this
    // engine, has none of the station's tables (the same message), lacks
    // some of them (named), or cannot be written. The caller runs
    // UpgradeSchema afterwards.
    OpenResult open(const QString& path, const PasswordHasher& hashPassword = {},
        const QString& defaultPassword = kFactoryPassword);
    // Opens `con1` on a PostgreSQL server instead (`options.engine` is not
    // looked at). An empty database gets the base tables and the built-in
    // operators as a new file does, in one transaction that a second station
    // starting at the same moment waits for; a database with other tables
    // only, or lacking some of the station's, or one that can only be read,
    // is refused unchanged. Wrong credentials and an unreachable server give
    // the server's own message after the server's name; the password is never
    // part of a message.
    OpenResult openServer(const DatabaseOptions& options, const PasswordHasher& hashPassword = {},
        const QString& defaultPassword = kFactoryPassword);
    // open() or openServer() as the options file chooses; `path` is the
    // SQLite file.
    OpenResult openConfigured(const DatabaseOptions& options, const QString& path,
        const PasswordHasher& hashPassword = {}, const QString& defaultPassword = kFactoryPassword);
    void close();
    bool isOpen() const; // the module's own connection
    // The engine of the open connection (SQLite when closed).
    dialect::SqlEngine engine() const;

    // The operation log the module reports to (may be null); the operator
    // checks write their failures there too.
    const TssnRWLogFile* operationLog() const { return m_log; }

    // Executes one statement that returns no rows (the program's own fixed
    // statements). On a database error: two operation-log lines, the error box
    // "执行错误：" + statement, and false.
    bool ExecSql(const QString& statement);
    // The same, with bound values, for statements that carry outside values
    // and still want the executor's failure report.
    bool ExecSql(const QString& statement, const SqlParams& params);

    // Executes one statement with bound values (qry1). No failure report: the
    // caller reports with its own texts. `error` receives the engine's message.
    [[nodiscard]] bool Exec(const QString& statement, const SqlParams& params, QString* error = nullptr);

    // Exec() that also gives the rows the statement inserted, changed or
    // deleted (`changed`, 0 on failure): a write conditioned on the values a
    // row was read with touches none when another station changed it.
    [[nodiscard]] bool ExecCounted(
        const QString& statement, const SqlParams& params, qint64* changed, QString* error = nullptr);
    // The same with the executor's failure report (ExecSql).
    bool ExecSqlCounted(const QString& statement, const SqlParams& params, qint64* changed);

    // Runs a query with bound values and reads all rows (dsTemp1 / dsCom1).
    SqlRows Query(const QString& statement, const SqlParams& params = {});
    // The same query, each row handed to `row` as it is read and nothing
    // kept: for reads of many rows that build their own structures (on the
    // server the rows are taken in while it still sends the rest). On
    // failure, false with the engine's message; rows handed over before it
    // are to be thrown away.
    [[nodiscard]] bool QueryEach(
        const QString& statement, const SqlParams& params, const SqlRowSink& row, QString* error = nullptr);

    // Column names compared without regard to case; table names exactly on
    // SQLite, without regard to case on PostgreSQL (where unquoted names are
    // one name whatever their case). The station's own tables are named in
    // their usual case on both engines.
    bool FieldExists(const QString& table, const QString& column);
    bool TableExists(const QString& table);
    // The column names of a table as the engine reports them (empty when the
    // table does not exist) and the user tables.
    QStringList FieldNames(const QString& table);
    QStringList TableNames();
    // The start-up upgrade: the independent steps of UpgradeSteps() through
    // ExecSql, in order; a failing step is reported and the next one runs.
    void UpgradeSchema();

    // Bulk work in one transaction (imports, initialisation, benchmarks).
    bool beginTransaction();
    bool commit();
    bool rollback();

    // Stores `rows` (values in the order of `columns`) in `table` as they
    // are, keys included: the database copy's bulk path. Table and column
    // names must be plain identifiers (letters, digits, underscores); they
    // become part of the statement. Batched on the server, one prepared
    // statement stepped per row on the file. Meant for a transaction.
    [[nodiscard]] bool InsertRows(
        const QString& table, const QStringList& columns, const QList<QVariantList>& rows, QString* error = nullptr);

    // The database file the module has open (empty when closed).
    QString filePath() const;
    // A consistent copy of the open database in the new file `target`,
    // through the engine's online backup: committed rows as they stand, the
    // write-ahead journal included. The copy is for the owner only. False
    // (reason in `error`, no file left behind) when it cannot be made, or
    // when `target` exists already, and on a server
    // (kServerDatabaseNoFileCopy).
    [[nodiscard]] bool backupTo(const QString& target, QString* error = nullptr);

    // For grid models: a read-only connection to the same file through the Qt
    // driver, opened on first use (invalid when closed or when the driver
    // cannot open the file), and the statement as the engine runs it.
    QSqlDatabase connection() const;
    // Several engine statements (a multi-column ALTER) are joined by ";\n".
    // Queries read the same on both engines; schema changes are given in
    // SQLite's form.
    static QString translate(const QString& statement);

private:
    struct Cache;
    struct Entry;
    bool run(const QString& statement, const SqlParams& params, QString* error, SqlRows* rows,
        const SqlRowSink* sink = nullptr);
    bool runPrepared(
        Entry& entry, const SqlParams& params, QString* error, SqlRows* rows, const SqlRowSink* sink = nullptr);
    bool runOnServer(const QString& statement, const SqlParams& params, QString* error, SqlRows* rows,
        const SqlRowSink* sink = nullptr);
    Entry& entry(const QString& statement);
    void reportFailure(const QString& statement, const QString& error) const;
    QSqlDatabase serverConnection() const;

    QString m_connectionName;
    const TssnRWLogFile* m_log;
    std::unique_ptr<Cache> m_cache;
};

} // namespace desk
