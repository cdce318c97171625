/*
 * Copies a station's database table by table between a SQLite file and a PostgreSQL server, or
 * between two of the same kind. CopyDatabase opens both ends, brings the target's schema up to
 * date, hands the two modules to CopyTables and, for a file target, swaps the finished file into
 * place by renaming. CopyTables first plans and checks the whole copy, then reads the source in
 * pages and writes them inside one target transaction, so each exit before the commit leaves the
 * target's rows as they were. Both fill one CopyReport, which keeps the counts gathered so far
 * even when the copy fails.
 */
#include "DatabaseCopy.h"

#include "PgLink.h"
#include "Schema.h"
#include "shell/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace desk {

using namespace Qt::StringLiterals;

namespace {

// Rows read from the source per statement: a few megabytes at a time,
// whatever the size of the table.
constexpr int kPageRows = 5000;

// Any fixed number: two copies into one server database take turns.
constexpr qint64 kCopyLock = 0x4465736b4350; // "DeskCP"

// Closes many failure messages, and is the whole reason text when the operator cancels.
const QString kUnchanged = u"目标数据库未作任何改动"_s;

// Table and column names are joined into statements as text, since a placeholder can carry only a
// value. "Operator" and "_a1" pass; "my table", "1a" and "a;b" do not.
bool plainIdentifier(const QString& name)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

// The station's tables first, in the creation script's order, then any
// others by name, so the report reads the same every time.
QStringList copyOrder(QStringList tables)
{
    // HistoryMessage is added by hand so that it ranks directly after the base tables.
    const QStringList known = BaseTableNames() + QStringList { u"HistoryMessage"_s };
    const auto rank = [&known](const QString& t) {
        for (qsizetype i = 0; i < known.size(); ++i) {
            if (known[i].compare(t, Qt::CaseInsensitive) == 0)
                return i;
        }
        // An unknown table ranks behind every known one; tables sharing this rank are then ordered
        // by name in the sort below.
        return known.size();
    };
    std::stable_sort(tables.begin(), tables.end(), [&rank](const QString& a, const QString& b) {
        const qsizetype ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return tables;
}

// Gives the spelling used in the list, not the one asked for. An empty result means not found, and
// that is what callers test.
QString findName(const QStringList& names, const QString& name)
{
    for (const QString& n : names) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

// Returns -1 on failure so that it can't be taken for an empty table, which gives 0. The table
// name goes into the statement as it stands.
qint64 countRows(TDataModule1& db, const QString& table, QString* error)
{
    const SqlRows r = db.Query(u"select count(*) from "_s + table);
    if (!r.ok || r.isEmpty()) {
        *error = r.error;
        return -1;
    }
    return r.rows[0].value(0).toLongLong();
}

// How a table is read page by page: by its integer key, or by the engine's
// own row address where it has none (each page starts after the last one).
struct Paging {
    QString select; // the first page
    QString next; // later pages, after :k
    bool leadingAddress = false; // the first column is the row address, not copied
    qsizetype keyColumn = -1; // otherwise the key's place among the columns
};

// A column called idx in any case is taken as the key. For table T with columns Idx,A the first
// page is "select Idx,A from T order by Idx limit 5000", and later pages add "where Idx > :k".
// Because a page starts strictly above the last key, the keys must be distinct and not null;
// otherwise rows at a page border would be passed over.
Paging pagingFor(const QString& table, const QStringList& columns, dialect::SqlEngine engine)
{
    Paging p;
    const QString list = columns.join(u',');
    const QString limit = u" limit "_s + QString::number(kPageRows);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(u"idx"_s, Qt::CaseInsensitive) == 0)
            p.keyColumn = i;
    }
    if (p.keyColumn >= 0) {
        const QString& key = columns[p.keyColumn];
        p.select = u"select "_s + list + u" from "_s + table + u" order by "_s + key + limit;
        p.next = u"select "_s + list + u" from "_s + table + u" where "_s + key + u" > :k order by "_s + key + limit;
        return p;
    }
    // From here the statement yields one column more than the column list, which CopyTables must
    // take off before it writes the rows.
    p.leadingAddress = true;
    if (engine == dialect::SqlEngine::PostgreSQL) {
        // Within one snapshot a row keeps its address. The text form gets a
        // name of its own: "order by ctid" would otherwise sort the text.
        const QString head = u"select cast(ctid as text) as rowaddress,"_s + list + u" from "_s + table;
        // Sorting addresses as text would put "(10,1)" before "(2,1)", and the next page would
        // then skip or repeat rows.
        p.select = head + u" order by ctid"_s + limit;
        // The last address comes back as text from the first column, so it is cast to a tid again
        // to compare by block and row position.
        p.next = head + u" where ctid > cast(:k as tid) order by ctid"_s + limit;
    } else {
        const QString head = u"select rowid,"_s + list + u" from "_s + table;
        p.select = head + u" order by rowid"_s + limit;
        p.next = head + u" where rowid > :k order by rowid"_s + limit;
    }
    return p;
}

// Ends the source's read transaction however the copy ends.
struct SourceSnapshot {
    TDataModule1& db;
    bool open = false;
    ~SourceSnapshot()
    {
        if (open)
            db.rollback();
        // The isolation level was set for the session, not just for one transaction, so it would
        // outlast the rollback. It is put back even when the transaction never began.
        if (db.engine() == dialect::SqlEngine::PostgreSQL) {
            QString ignored;
            (void)db.Exec(u"set session characteristics as transaction isolation level read committed, read write"_s,
                {}, &ignored);
        }
    }
};

// Clears the database under both names together with its journals. A name that doesn't exist is no
// error, so this can be called before anything was written.
void removeSqliteFiles(const QString& file)
{
    for (const QString& f : { file, file + u"-wal"_s, file + u"-shm"_s, file + u"-journal"_s, file + u".new"_s,
             file + u".new-wal"_s, file + u".new-shm"_s, file + u".new-journal"_s })
        QFile::remove(f);
}

} // namespace

// Columns are separated by tabs. A count of -1 means not counted: it shows as a dash, adds nothing
// to the totals and leaves the verdict empty.
QString CopyReport::text() const
{
    QStringList lines;
    lines.append(u"数据表\t源行数\t目标行数\t结果"_s);
    qint64 sourceTotal = 0, targetTotal = 0;
    for (const CopiedTable& t : tables) {
        const QString source = t.inSource ? (t.source >= 0 ? QString::number(t.source) : u"—"_s) : u"（无此表）"_s;
        const QString target = t.target >= 0 ? QString::number(t.target) : u"—"_s;
        const QString verdict = t.target < 0 ? QString() : t.matches() ? u"一致"_s : u"不一致"_s;
        lines.append(t.table + u'\t' + source + u'\t' + target + u'\t' + verdict);
        sourceTotal += std::max<qint64>(0, t.source);
        targetTotal += std::max<qint64>(0, t.target);
    }
    lines.append(u"合计\t"_s + QString::number(sourceTotal) + u'\t' + QString::number(targetTotal) + u'\t');
    if (ok)
        lines.append(u"复制完成，各表行数一致。"_s);
    else
        lines.append((cancelled ? u"复制已取消："_s : u"复制失败："_s) + error);
    if (!keptAside.isEmpty())
        lines.append(u"原有文件已另存为 "_s + QDir::toNativeSeparators(keptAside));
    return lines.join(u'\n');
}

CopyReport CopyTables(TDataModule1& source, TDataModule1& target, const CopyProgress& progress)
{
    CopyReport report;
    // Works on the shared report, so the tables and row counts collected before the failure still
    // reach the caller.
    const auto fail = [&report](const QString& why, const QString& table = {}) {
        report.ok = false;
        report.error = why;
        report.failedTable = table;
        return report;
    };
    if (!source.isOpen() || !target.isOpen())
        return fail(u"数据库未打开"_s);

    // One consistent state of the source, however long the copy takes.
    SourceSnapshot snapshot { source };
    QString error;
    // This sets the default for transactions that begin later, so it has to run before
    // beginTransaction. At read committed each page would see its own state, and row addresses
    // could change between pages.
    if (source.engine() == dialect::SqlEngine::PostgreSQL
        && !source.Exec(
            u"set session characteristics as transaction isolation level repeatable read, read only"_s, {}, &error))
        return fail(u"无法读取源数据库："_s + error);
    if (!source.beginTransaction())
        return fail(u"无法读取源数据库"_s);
    snapshot.open = true;

    const QStringList sourceTables = copyOrder(source.TableNames());
    const QStringList targetTables = copyOrder(target.TableNames());
    struct Plan {
        QString table;
        QStringList columns;
        qint64 rows = 0;
    };
    QList<Plan> plans;
    qint64 total = 0;
    // Everything is checked before the target's transaction starts, so these failures need no
    // rollback there. Extra columns in the target are not refused; only a missing one is.
    for (const QString& table : sourceTables) {
        if (!plainIdentifier(table))
            return fail(u"源数据库的数据表名 "_s + table + u" 不合规，"_s + kUnchanged, table);
        if (findName(targetTables, table).isEmpty())
            return fail(u"目标数据库没有数据表 "_s + table + u"，"_s + kUnchanged, table);
        Plan plan { table, source.FieldNames(table), 0 };
        const QStringList targetColumns = target.FieldNames(table);
        for (const QString& column : std::as_const(plan.columns)) {
            if (!plainIdentifier(column))
                return fail(u"源数据表 "_s + table + u" 的列名 "_s + column + u" 不合规，"_s + kUnchanged, table);
            if (findName(targetColumns, column).isEmpty())
                return fail(u"目标数据表 "_s + table + u" 没有列 "_s + column + u"，"_s + kUnchanged, table);
        }
        plan.rows = countRows(source, table, &error);
        if (plan.rows < 0)
            return fail(u"无法读取源数据表 "_s + table + u"："_s + error, table);
        total += plan.rows;
        plans.append(plan);
        // The -1 stands until the target is counted after the copy.
        report.tables.append({ table, true, plan.rows, -1 });
    }
    // Tables only the target has are listed too, because matches() demands that they end up with 0
    // rows.
    for (const QString& table : targetTables) {
        if (findName(sourceTables, table).isEmpty())
            report.tables.append({ table, false, -1, -1 });
    }

    if (!target.beginTransaction())
        return fail(u"无法在目标数据库上开始事务，"_s + kUnchanged);
    // From here until the commit, failures must leave through abandon rather than fail, or the
    // target's transaction would stay open.
    const auto abandon = [&](const QString& why, const QString& table = {}) {
        target.rollback();
        return fail(why, table);
    };
    // The lock is held until the transaction ends. It must come before the emptiness check: a
    // second copy waits here and looks at the tables only once the first has finished.
    if (target.engine() == dialect::SqlEngine::PostgreSQL
        && !target.Exec(u"select pg_advisory_xact_lock(:k)"_s, { { u"k"_s, kCopyLock } }, &error))
        return abandon(u"目标数据库："_s + error + u"，"_s + kUnchanged);

    // Looked at inside the transaction: only a new, empty database is written.
    for (const QString& table : targetTables) {
        // The null test is needed because "not in" yields null for a null OptCode, and such a row
        // would go uncounted.
        const bool operators = table.compare(u"Operator"_s, Qt::CaseInsensitive) == 0;
        // The two built-in operators a new database gets may be there.
        const QString statement = operators
            ? u"select count(*) from Operator where OptCode is null or OptCode not in ('8888','0001')"_s
            : u"select count(*) from "_s + table;
        const SqlRows r = target.Query(statement);
        if (!r.ok)
            return abandon(u"无法读取目标数据表 "_s + table + u"："_s + r.error, table);
        const qint64 n = r.rows.value(0).value(0).toLongLong();
        if (n > 0)
            return abandon(u"目标数据库已有数据（数据表 "_s + table + u" 有 "_s + QString::number(n) + u" 行），"_s
                    + kUnchanged + u"。只能复制到空的数据库。"_s,
                table);
    }
    // The built-in operators have to go before the rows arrive. With 5 operators in the source,
    // keeping them would leave 7 in the target and fail the count comparison, if their keys had
    // not collided already.
    if (!findName(targetTables, u"Operator"_s).isEmpty() && !findName(sourceTables, u"Operator"_s).isEmpty()
        && !target.Exec(u"delete from Operator"_s, {}, &error))
        return abandon(u"无法清空目标数据表 Operator："_s + error, u"Operator"_s);

    qint64 done = 0;
    // Called once with 0 rows and no table name, so a caller can learn the total or cancel before
    // anything is copied.
    if (progress && !progress(0, total, QString())) {
        report.cancelled = true;
        return abandon(kUnchanged);
    }
    for (const Plan& plan : std::as_const(plans)) {
        const Paging paging = pagingFor(plan.table, plan.columns, source.engine());
        QVariant after;
        // A table of 12000 rows takes pages of 5000, 5000 and 2000, and the short page ends the
        // loop. With exactly 10000 rows a third, empty page ends it.
        for (bool first = true;; first = false) {
            SqlRows page = first ? source.Query(paging.select) : source.Query(paging.next, { { u"k"_s, after } });
            if (!page.ok)
                return abandon(
                    u"读取源数据表 "_s + plan.table + u" 时出错："_s + page.error + u"，"_s + kUnchanged, plan.table);
            if (page.isEmpty())
                break;
            // The address is saved before it is removed: a row {17, a, b} sets the next start to
            // 17 and is written as {a, b}, matching the planned columns.
            if (paging.leadingAddress) {
                after = page.rows.last().value(0);
                for (QVariantList& row : page.rows)
                    row.removeFirst();
            } else {
                after = page.rows.last().value(paging.keyColumn);
            }
            if (!target.InsertRows(plan.table, plan.columns, page.rows, &error))
                return abandon(
                    u"写入数据表 "_s + plan.table + u" 时出错："_s + error + u"，"_s + kUnchanged, plan.table);
            done += page.size();
            report.rows = done;
            if (progress && !progress(done, total, plan.table)) {
                report.cancelled = true;
                return abandon(kUnchanged, plan.table);
            }
            if (page.size() < kPageRows)
                break;
        }
    }

    // The counts as the target now holds them, against the source's.
    bool same = true;
    QString firstDifferent;
    // Counted inside the still open transaction, so a difference can be rolled back. The counts
    // stay in the report afterwards and show what was found, not what the target holds.
    for (CopiedTable& t : report.tables) {
        t.target = countRows(target, t.table, &error);
        if (t.target < 0)
            return abandon(u"无法读取目标数据表 "_s + t.table + u"："_s + error + u"，"_s + kUnchanged, t.table);
        if (!t.matches() && same) {
            same = false;
            firstDifferent = t.table;
        }
    }
    if (!same)
        return abandon(u"数据表 "_s + firstDifferent + u" 的行数与源数据库不一致，"_s + kUnchanged, firstDifferent);

    // New rows on the server take keys after the copied ones. The change of
    // an identity belongs to the transaction like the rows.
    if (target.engine() == dialect::SqlEngine::PostgreSQL) {
        // Rows inserted with explicit keys don't advance an identity's sequence, so without this
        // the next new row could be given a key that was just copied.
        for (const CopiedTable& t : std::as_const(report.tables)) {
            const SqlRows identity = target.Query(
                u"select column_name from information_schema.columns where table_schema = current_schema() and lower(table_name) = lower(:t) and is_identity = 'YES'"_s,
                { { u"t"_s, t.table } });
            if (!identity.ok)
                return abandon(u"无法读取目标数据表 "_s + t.table + u" 的键："_s + identity.error, t.table);
            for (const QVariantList& row : identity.rows) {
                const QString column = row.value(0).toString();
                if (!plainIdentifier(column))
                    continue;
                const SqlRows top = target.Query(u"select max("_s + column + u") from "_s + t.table);
                if (!top.ok)
                    return abandon(u"无法读取目标数据表 "_s + t.table + u" 的键："_s + top.error, t.table);
                // A highest key of 42 restarts the identity at 43. An empty table gives null, and
                // its identity is left alone.
                const QVariant highest = top.rows.value(0).value(0);
                if (highest.isNull())
                    continue;
                const QString restart = u"alter table "_s + t.table + u" alter column "_s + column + u" restart with "_s
                    + QString::number(highest.toLongLong() + 1);
                if (!target.Exec(restart, {}, &error))
                    return abandon(u"无法调整目标数据表 "_s + t.table + u" 的键："_s + error, t.table);
            }
        }
    }
    if (!target.commit()) {
        target.rollback();
        return fail(u"目标数据库未能提交这次复制，"_s + kUnchanged);
    }
    // Set only after the commit succeeded, so ok means that the rows are stored.
    report.ok = true;
    return report;
}

QString DatabaseEnd::display() const
{
    if (isServer())
        return u"数据库服务器 "_s + pg::AddressOf(options).display();
    return u"文件 "_s + QDir::toNativeSeparators(file);
}

CopyReport CopyDatabase(const DatabaseEnd& from, const DatabaseEnd& to,
    const TDataModule1::PasswordHasher& hashPassword, const CopyProgress& progress, bool replaceFile)
{
    CopyReport report;
    const auto fail = [&report](const QString& why) {
        report.ok = false;
        report.error = why;
        return report;
    };
    // A file and a server never count as the same database. Servers are compared by their
    // displayed address, files by absolute path, so a relative and a full path to one file are
    // recognised.
    if (from.isServer() == to.isServer()
        && (from.isServer() ? pg::AddressOf(from.options).display() == pg::AddressOf(to.options).display()
                            : QFileInfo(from.file).absoluteFilePath() == QFileInfo(to.file).absoluteFilePath()))
        return fail(u"源和目标是同一个数据库"_s);

    TDataModule1 source;
    if (from.isServer()) {
        // Looked at first: the station would make its tables in an empty
        // database, and the source is never changed.
        pg::Link probe;
        QString error;
        pg::Result tables;
        if (!probe.connect(pg::AddressOf(from.options), &error))
            return fail(u"无法连接"_s + from.display() + u"："_s + error);
        if (!probe.exec(
                u"select count(*) from information_schema.tables where table_schema = current_schema() and table_type = 'BASE TABLE'"_s,
                {}, false, &tables, &error))
            return fail(u"无法读取"_s + from.display() + u"："_s + error);
        if (tables.rows.value(0).value(0).toLongLong() == 0)
            return fail(from.display() + u" 上的数据库是空的，没有可复制的数据"_s);
        probe.close();
        // No hasher is passed, as the probe has found tables and built-in operators are only made
        // in an empty database.
        const OpenResult opened = source.openServer(from.options);
        if (!opened.ok)
            return fail(opened.error);
    } else {
        // open() would create a missing file, and the copy would then take a brand-new database
        // for the source.
        if (!QFileInfo(from.file).isFile())
            return fail(u"源文件 "_s + QDir::toNativeSeparators(from.file) + u" 不存在"_s);
        const OpenResult opened = source.open(from.file);
        if (!opened.ok)
            return fail(opened.error);
    }

    TDataModule1 target;
    // Stays empty for a server target, which is how the code after the copy knows that no file
    // needs renaming.
    QString building;
    if (to.isServer()) {
        const OpenResult opened = target.openServer(to.options, hashPassword);
        if (!opened.ok)
            return fail(opened.error);
    } else {
        const bool exists = QFileInfo::exists(to.file);
        if (exists && !replaceFile)
            return fail(u"文件 "_s + QDir::toNativeSeparators(to.file) + u" 已存在，"_s + kUnchanged);
        if (exists && !QFileInfo(to.file).isFile())
            return fail(QDir::toNativeSeparators(to.file) + u" 不是文件，"_s + kUnchanged);
        building = to.file + u".copying"_s;
        // Remains of an interrupted copy would otherwise be opened as an existing database instead
        // of a new one being created.
        removeSqliteFiles(building);
        const OpenResult opened = target.open(building, hashPassword);
        if (!opened.ok) {
            removeSqliteFiles(building);
            return fail(opened.error);
        }
    }
    // Must run before the copy, since the source may have columns that only the upgrade adds. It
    // returns no result; a table or column still missing is caught by the checks in CopyTables.
    target.UpgradeSchema();
    report = CopyTables(source, target, progress);
    // Both are closed before any renaming. Closing the last SQLite connection normally folds the
    // write-ahead journal into the file, so the one file then holds the whole copy.
    source.close();
    target.close();
    if (building.isEmpty())
        return report;
    // An existing target file has not been touched yet, so dropping the working files is enough.
    if (!report.ok) {
        removeSqliteFiles(building);
        return report;
    }
    // The new file takes the name only when it is complete; a file there
    // before is kept aside, never overwritten.
    if (QFileInfo::exists(to.file)) {
        const QString aside = to.file + u'.' + clock().now().toString(u"yyyyMMdd-hhmmss"_s) + u".bak"_s;
        // If a file already has this name, as after another replacement in the same second, the
        // copy is given up rather than that file replaced.
        if (QFileInfo::exists(aside) || !QFile::rename(to.file, aside)) {
            removeSqliteFiles(building);
            return fail(u"无法把原有文件 "_s + QDir::toNativeSeparators(to.file) + u" 另存为 "_s
                + QDir::toNativeSeparators(aside) + u"，"_s + kUnchanged);
        }
        // SQLite finds journals by the database's name, so they move along with the old file and
        // don't end up beside the new one. Usually there are none, so the result is not looked at.
        for (const QString& journal : { u"-wal"_s, u"-shm"_s })
            QFile::rename(to.file + journal, aside + journal);
        report.keptAside = aside;
    }
    // If this fails, the earlier file gets its name back.
    if (!QFile::rename(building, to.file)) {
        removeSqliteFiles(building);
        if (!report.keptAside.isEmpty())
            QFile::rename(report.keptAside, to.file);
        report.keptAside.clear();
        return fail(u"无法写入文件 "_s + QDir::toNativeSeparators(to.file) + u"，"_s + kUnchanged);
    }
    return report;
}

} // namespace desk
