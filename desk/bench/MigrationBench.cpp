// Migration of an old station's Access database: the whole fixture file, and
// 1,000,000 swipe rows read from it and written into a new database the way
// the migration writes them (its swipe table, read again and again with the
// keys moved on, since no Jet writer is at hand to make a file that large).
#include "Bench.h"

#include "data/DataModule.h"
#include "migration/JetFile.h"
#include "migration/JetMigration.h"
#include "operators/Password.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The folder is a macro set at build time, which the compiler joins with the file name into one
// literal.
const QString kFixture = QStringLiteral(DESK_JET_FIXTURES "/MyData.GRes");

void RunMigrationBench()
{
    // The migration is handed HashPassword as its hasher, so the cost of hashing counts into the
    // measured time. The lowest cost has to be set before that call.
    desk::setPasswordHashCost(desk::PasswordHashCost::Minimum);
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const desk::MigrationReport whole
        = desk::MigrateJetDatabase(kFixture, dir.filePath(QStringLiteral("whole.GRes")), &desk::HashPassword);
    const double wholeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!whole.ok) {
        deskbench::note(QStringLiteral("fixture migration failed: ") + whole.error);
        return;
    }
    int rows = 0;
    for (const desk::MigratedTable& t : whole.tables)
        rows += t.written;
    deskbench::report(QStringLiteral("fixture file, %1 rows in 11 tables").arg(rows), wholeMs, QStringLiteral("ms"));

    // The number of swipe rows to write, whatever the fixture holds: 1,000,000 at scale 1 and
    // 10,000 at scale 0.01.
    const int wanted = static_cast<int>(1000000 * deskbench::scale());
    desk::JetFile jet;
    QString error;
    if (!jet.open(kFixture, &error)) {
        deskbench::note(error);
        return;
    }
    desk::TDataModule1 db;
    if (!db.open(dir.filePath(QStringLiteral("swipes.GRes"))).ok)
        return;
    db.UpgradeSchema();
    const desk::JetTable* table = jet.table(QStringLiteral("HistReadCard"));
    QStringList names;
    QStringList marks;
    desk::SqlParams params;
    // Builds one insert from the columns found in the file. Columns idx and opt would give
    // "(idx,opt) values (:v0,:v1)". Parameter i belongs to column i, which lets the row callback
    // fill the values by position.
    for (int i = 0; i < table->columns.size(); ++i) {
        names << table->columns[i].name;
        marks << QStringLiteral(":v%1").arg(i);
        params.append({ QStringLiteral("v%1").arg(i), QVariant() });
    }
    const QString insert
        = QStringLiteral("insert into HistReadCard (%1) values (%2)").arg(names.join(u','), marks.join(u','));
    clock.restart();
    // All rows go into one transaction, so the figure holds a single commit and not one per row.
    if (!db.beginTransaction())
        return;
    qint64 written = 0;
    qint64 offset = 0;
    bool failed = false;
    // Each turn reads the table once from the start, until enough rows are written.
    while (written < wanted && !failed) {
        const int read = jet.readRows(
            table->name,
            [&](const QVariantList& values) {
                for (int i = 0; i < values.size(); ++i)
                    params[i].second = values[i];
                // The key moves on by the rows read so far. With 500 rows keyed 1 to 500, the
                // second pass writes 501 to 1000. Keys that span no more than the row count
                // therefore never meet again.
                params[0].second = values[0].toLongLong() + offset; // idx
                if (!db.Exec(insert, params)) {
                    failed = true;
                    return false;
                }
                return ++written < wanted;
            },
            &error);
        // An empty table or a read error would bring no progress, and the loop would never end.
        if (read <= 0)
            failed = true;
        offset += read;
    }
    // The commit comes before the clock is read, so its time is part of the result.
    const bool committed = db.commit();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (failed || !committed) {
        deskbench::note(QStringLiteral("swipe migration failed: ") + error);
        return;
    }
    // Counted in the new database, not taken from the loop's own counter, so the rate rests on
    // rows really stored.
    const qint64 stored = db.Query(QStringLiteral("select count(*) from HistReadCard")).rows[0][0].toLongLong();
    deskbench::report(
        QStringLiteral("%1 swipe rows read and written (goal: under 60 s)").arg(stored), seconds, QStringLiteral("s"));
    deskbench::report(QStringLiteral("swipe rows"), static_cast<double>(stored) / seconds, QStringLiteral("rows/s"));
}

const deskbench::Registrar kMigration("migrate", &RunMigrationBench);

} // namespace
