/*
 * Copies an old station's Jet file into a newly built station database and, at start-up, swaps the
 * two files. MigrateStationDatabase() builds under a temporary name through MigrateJetDatabase(),
 * which opens both sides and lets Migration copy the tables inside one transaction. The rows are
 * counted in the old definition, while reading and in the new table, and a difference in any table
 * rolls everything back. One MigrationReport passes through all the steps, collecting counts,
 * notes and the first reason to stop, and its ok flag decides whether the files are swapped or the
 * new one is deleted.
 */
#include "JetMigration.h"

#include "data/Schema.h"
#include "shell/DataLocation.h"
#include "shell/OwnerFiles.h"
#include "shell/StationOptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace desk {

namespace {

// For table T with columns a and b this gives "insert into T (a,b) values (:v0,:v1)". The marks
// are numbered by position, and copyTable() must name its parameters the same way.
QString InsertStatement(const QString& table, const QStringList& columns)
{
    QStringList names;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) {
        names << columns[i];
        marks << QStringLiteral(":v%1").arg(i);
    }
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(u','), marks.join(u','));
}

// The column of the new table that a column of the old file fills, matched
// without regard to case ("delFlag" is "DelFlag").
QString MatchColumn(const QStringList& targetColumns, const QString& name)
{
    for (const QString& c : targetColumns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// Keeps references to the hasher and the report, so both must outlive it. The observer may be
// null.
class Migration final {
public:
    Migration(const TDataModule1::PasswordHasher& hash, MigrationObserver* observer, MigrationReport& report)
        : m_hash(hash)
        , m_observer(observer)
        , m_report(report)
    {
    }

    bool run(JetFile& jet, TDataModule1& db)
    {
        // The base tables must be there; the notice history came later and
        // may be missing (the upgrade created it empty).
        QStringList known = BaseTableNames();
        known << QStringLiteral("HistoryMessage");
        // Both checks come before the transaction, so a file that does not fit is refused with
        // nothing to undo.
        for (const QString& name : BaseTableNames())
            if (!jet.table(name))
                return fail(QStringLiteral("旧数据库缺少表 %1，未导入任何数据").arg(name));
        for (const JetTable& t : jet.tables())
            if (!known.contains(t.name))
                return fail(QStringLiteral("旧数据库中的表 %1 在本站没有对应的表，未导入任何数据").arg(t.name));
        if (!db.beginTransaction())
            return fail(QStringLiteral("无法开始写入新数据库"));
        // The new file came with the two built-in operators: the old
        // station's own operators replace them.
        QString why;
        // Needed for the counts as well: with two built-in rows left in place, an old table of 3
        // operators would count 5 after the copy and stop the migration.
        if (!db.Exec(QStringLiteral("delete from Operator"), {}, &why))
            return rollback(db, why);
        for (const QString& name : std::as_const(known)) {
            const JetTable* table = jet.table(name);
            if (!table) {
                // Three zeros satisfy matches(), so the absent table does not fail the comparison
                // below.
                m_report.tables.append({ name, 0, 0, 0, QStringLiteral("旧数据库没有此表，已新建空表") });
                continue;
            }
            // copyTable() has already put its reason in the report; the empty text makes
            // rollback() keep it.
            if (!copyTable(jet, db, *table))
                return rollback(db, QString());
        }
        // Compared before the commit, while a difference can still be rolled back.
        for (const MigratedTable& t : std::as_const(m_report.tables)) {
            if (!t.matches())
                return rollback(db,
                    QStringLiteral("表 %1 的行数不一致：旧数据库应有 %2 行，读出 %3 行，写入 %4 行")
                        .arg(t.name)
                        .arg(t.expected)
                        .arg(t.read)
                        .arg(t.written));
        }
        if (!db.commit())
            return fail(QStringLiteral("新数据库提交失败"));
        return true;
    }

private:
    // Records the reason and returns false, so a caller can leave in one statement. It does not
    // end the transaction: run() uses rollback() for that once one is open.
    bool fail(const QString& text)
    {
        m_report.error = text;
        return false;
    }
    bool rollback(TDataModule1& db, const QString& text)
    {
        db.rollback();
        if (!text.isEmpty())
            m_report.error = text;
        return false;
    }

    bool copyTable(JetFile& jet, TDataModule1& db, const JetTable& table)
    {
        // The target's own spelling of each name goes into the insert, and the comparison with
        // "Pw" relies on it.
        const QStringList targetColumns = db.FieldNames(table.name);
        QStringList columns;
        int passwordColumn = -1;
        for (const JetColumn& c : table.columns) {
            const QString match = MatchColumn(targetColumns, c.name);
            if (match.isEmpty())
                return fail(
                    QStringLiteral("旧数据库表 %1 的列 %2 在本站没有对应的列，未导入任何数据").arg(table.name, c.name));
            if (table.name == QLatin1String("Operator") && match == QLatin1String("Pw"))
                passwordColumn = static_cast<int>(columns.size());
            // Every old column is added or the copy fails, none is skipped. Index i therefore
            // means the same column in table.columns, `columns`, the row's values and the
            // parameter v<i>.
            columns << match;
        }
        const QString insert = InsertStatement(table.name, columns);
        MigratedTable counts { table.name, table.expectedRows, 0, 0, QString() };
        if (m_observer)
            m_observer->tableStarted(table.name, table.expectedRows);
        SqlParams params;
        for (int i = 0; i < columns.size(); ++i)
            params.append({ QStringLiteral("v%1").arg(i), QVariant() });
        QString writeError;
        QString readError;
        const int read = jet.readRows(
            table.name,
            [&](const QVariantList& values) {
                // Counted before the write, so that after a failure counts.read is the number of
                // the row that failed, from 1.
                ++counts.read;
                for (int i = 0; i < columns.size(); ++i) {
                    QVariant v = values.value(i);
                    // Yes/No values go into the new table as the integers 1 and 0.
                    if (v.typeId() == QMetaType::Bool)
                        v = v.toBool() ? 1 : 0;
                    // Only a password with text in it is hashed; an empty or NULL one is passed on
                    // as it is.
                    if (i == passwordColumn && !v.toString().isEmpty() && m_hash)
                        v = m_hash(v.toString());
                    params[i].second = v;
                }
                if (!db.Exec(insert, params, &writeError))
                    return false;
                ++counts.written;
                // The observer hears every 1000 rows and once more after the loop: 2500 rows give
                // 1000, 2000 and 2500.
                if (m_observer && counts.read % 1000 == 0)
                    m_observer->rowsDone(counts.read, table.expectedRows);
                return true;
            },
            &readError, &m_report.notes);
        // The counts so far are added on failure too, so the report shows how far this table got.
        if (read < 0) {
            m_report.tables.append(counts);
            return fail(readError);
        }
        // readRows() returns a count both at the end of the table and when the sink stopped it;
        // the text in writeError tells the two apart.
        if (!writeError.isEmpty()) {
            m_report.tables.append(counts);
            return fail(QStringLiteral("写入表 %1 第 %2 行失败：%3").arg(table.name).arg(counts.read).arg(writeError));
        }
        if (passwordColumn >= 0)
            counts.note = QStringLiteral("密码已加密保存");
        const SqlRows stored = db.Query(QStringLiteral("select count(*) from ") + table.name);
        // Replaces the running tally with what the table really holds, read within the same
        // transaction. A failed query gives -1, which no read count equals, so run() stops on it.
        counts.written = stored.ok ? stored.rows.value(0).value(0).toInt() : -1;
        if (m_observer)
            m_observer->rowsDone(counts.read, table.expectedRows);
        m_report.tables.append(counts);
        return true;
    }

    const TDataModule1::PasswordHasher& m_hash;
    MigrationObserver* m_observer;
    MigrationReport& m_report;
};

QString Stamp()
{
    // Local time, to the second. Two calls within one second give the same text, which FreeName()
    // then tells apart.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// "save/MyData-旧-20261231-120000.GRes", or with "-2", "-3"... when taken.
QString FreeName(const QString& folder, const QString& base, const QString& suffix)
{
    QString name = QDir(folder).filePath(base + suffix);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QDir(folder).filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    return name;
}

} // namespace

QStringList MigrationReport::lines() const
{
    // Table rows are separated by tabs under one heading line, the cell notes follow, and the
    // outcome comes last.
    QStringList out;
    out << QStringLiteral("旧数据库：%1").arg(source);
    out << QStringLiteral("新数据库：%1").arg(target);
    if (!keptAs.isEmpty())
        out << QStringLiteral("旧数据库原样保存为：%1").arg(keptAs);
    out << QStringLiteral("%1\t%2\t%3\t%4\t%5")
               .arg(QStringLiteral("表"), QStringLiteral("应有行数"), QStringLiteral("读出行数"),
                   QStringLiteral("写入行数"), QStringLiteral("说明"));
    for (const MigratedTable& t : tables)
        out << QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(t.name).arg(t.expected).arg(t.read).arg(t.written).arg(t.note);
    for (const JetCellNote& n : notes)
        out << QStringLiteral("表 %1 第 %2 行 %3：%4").arg(n.table).arg(n.row).arg(n.column, n.text);
    out << (ok ? QStringLiteral("迁移完成：所有表的行数一致。") : QStringLiteral("迁移失败：%1").arg(error));
    return out;
}

MigrationReport MigrateJetDatabase(const QString& source, const QString& target,
    const TDataModule1::PasswordHasher& hashPassword, MigrationObserver* observer)
{
    MigrationReport report;
    report.source = source;
    report.target = target;
    // Must come before everything else: the clean-up at the end deletes the target after a
    // failure, and a file that was there already must not reach it.
    if (QFileInfo::exists(target)) {
        report.error = QStringLiteral("目标文件 %1 已经存在，未导入").arg(target);
        return report;
    }
    JetFile jet;
    if (!jet.open(source, &report.error))
        return report;
    {
        // The inner block ends the life of the database object before the clean-up, since Windows
        // will not delete a file that is still open.
        TDataModule1 db;
        const OpenResult opened = db.open(target, hashPassword, kFactoryPassword);
        if (!opened.ok) {
            report.error = QStringLiteral("无法建立新数据库 %1：%2").arg(target, opened.error);
        } else {
            // Later tables and columns first, so that every column of the
            // old file, of any age, has its place.
            db.UpgradeSchema();
            Migration migration(hashPassword, observer, report);
            report.ok = migration.run(jet, db);
            // Run a second time now that the old rows are in; the first run saw the database
            // without them.
            if (report.ok)
                db.UpgradeSchema();
            db.close();
        }
    }
    if (!report.ok) {
        // "-wal" and "-shm" are the files SQLite keeps beside a database in write-ahead mode; they
        // belong to the target and go with it.
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(target + suffix);
    }
    return report;
}

MigrationReport MigrateStationDatabase(
    const DataLocation& location, const TDataModule1::PasswordHasher& hashPassword, MigrationObserver* observer)
{
    const QString current = location.databaseFile();
    // In the same folder as the station's file, so that the final rename stays within one file
    // system.
    const QString building = current + QStringLiteral(".migrating");
    // Leftovers of an interrupted attempt would make MigrateJetDatabase() refuse the target as
    // already existing.
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(building + suffix);
    MigrationReport report = MigrateJetDatabase(current, building, hashPassword, observer);
    if (report.ok) {
        const QString save = location.saveDirectory();
        MakeOwnerDirectory(save);
        const QString kept = FreeName(save, QStringLiteral("MyData-旧-") + Stamp(), QStringLiteral(".GRes"));
        // QFile::rename() does not overwrite, so the old file has to leave its name before the new
        // one can take it. By now MigrateJetDatabase() has returned and its JetFile has closed the
        // old file.
        if (!QFile::rename(current, kept)) {
            report.ok = false;
            report.error = QStringLiteral("无法把旧数据库移到 %1，未替换").arg(kept);
        } else if (!QFile::rename(building, current)) {
            QFile::rename(kept, current);
            report.ok = false;
            report.error = QStringLiteral("无法把新数据库放到 %1，旧数据库未动").arg(current);
        } else {
            report.keptAs = kept;
            // Until here the report named the temporary file, which no longer exists under that
            // name.
            report.target = current;
        }
        if (!report.ok)
            QFile::remove(building);
    }
    // Written after the swap, and for failures too, so the file in the log folder shows the final
    // outcome.
    WriteMigrationReport(location, report);
    return report;
}

QString WriteMigrationReport(const DataLocation& location, const MigrationReport& report)
{
    const QString folder = location.logDirectory();
    MakeOwnerDirectory(folder);
    const QString path = FreeName(folder, QStringLiteral("数据迁移-") + Stamp(), QStringLiteral(".txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The file is not opened in text mode, so these line ends are written as they stand on every
    // platform.
    file.write(report.lines().join(QStringLiteral("\r\n")).toUtf8());
    file.write("\r\n");
    return file.error() == QFileDevice::NoError ? path : QString();
}

} // namespace desk
