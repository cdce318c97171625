// Backup and restore of a station database holding 1,000,000 swipes: the
// online copy while the station runs, and the restore (the copy checked,
// the live database kept aside, the file swapped and the same data module
// opened on it again).
#include "Bench.h"
#include "SwipeRows.h"

#include "data/DataModule.h"
#include "operators/Password.h"
#include "station/DatabaseBackup.h"
#include "station/StationRuntime.h"
#include "testkit/FakeService.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Gives every sign-in the same fixed result and agrees to every sign-out, so the session can start
// and end with nobody at the screen.
class BenchSignIn final : public desk::StationSignIn {
public:
    Result signIn(desk::TDataModule1&, const desk::SystemInfo&) override
    {
        return { true, QStringLiteral("0001"), QStringLiteral("bench") };
    }
    bool signOut(desk::TDataModule1&, const desk::SystemInfo&, const QString&) override { return true; }
};

// Read in nanoseconds and divided, so a short step keeps its fraction: 1,500,000 ns gives 1.5 ms.
double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void RunBackupBench()
{
    // Set before the first open, which is handed HashPassword, so hashing from there on runs at
    // the minimum cost and stays out of the way of the figures.
    desk::setPasswordHashCost(desk::PasswordHashCost::Minimum);
    const int swipes = static_cast<int>(1000000 * deskbench::scale());
    // At scale 0.01 this gives 1,000 cards. A scale small enough to truncate the product to 0
    // still leaves one card.
    const int cards = qMax(1, static_cast<int>(100000 * deskbench::scale()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MyData.GRes"));
    {
        // The module lives only in this block, which makes the file and its schema; it is gone
        // before the fill and the station use the same file.
        desk::TDataModule1 db;
        if (!db.open(file, &desk::HashPassword).ok)
            return;
        db.UpgradeSchema();
    }
    if (!deskbench::fillSwipeStore(file, swipes, cards, QDateTime::currentDateTime())) {
        deskbench::note(QStringLiteral("could not fill the swipe store"));
        return;
    }

    // The setup carries only the addresses of signIn and service, so both are declared before the
    // runtime and outlive it.
    BenchSignIn signIn;
    desk::testkit::FakeService service;
    desk::StationSetup setup;
    setup.dataDirectory = dir.path();
    setup.signIn = &signIn;
    setup.forwarding = &service;
    setup.options.backupKeep = 0;
    desk::StationRuntime runtime(setup);
    if (!runtime.create() || !runtime.startSession()) {
        deskbench::note(QStringLiteral("the station did not start: ") + runtime.errorText());
        return;
    }
    // Used again after the restore to count the rows. That holds because the restore reopens this
    // same module and does not put a new one in its place.
    desk::TDataModule1& db = *runtime.dataModule();
    deskbench::note(QStringLiteral("database %1 MB").arg(QFileInfo(file).size() / 1048576));

    // Swipes keep arriving through a second connection while the copy is
    // made, each in its own commit, as the intake stores them.
    std::atomic<int> committed { 0 };
    // Shared by the two threads, hence atomic: the writer alone raises committed, and this thread
    // alone sets stop.
    std::atomic<bool> stop { false };
    // A Qt SQL connection belongs to the thread that made it, so the writer adds its own under its
    // own name and does not borrow the station's.
    std::thread writer([&] {
        const QString name = QStringLiteral("bench-writer");
        {
            // con and q must be gone before removeDatabase is called below, because Qt expects no
            // connection or query object to be using the name any more. The inner braces see to
            // that.
            QSqlDatabase con = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            con.setDatabaseName(file);
            // An insert that meets a lock held by another connection waits up to 5 s before it
            // fails; a failed insert ends the loop.
            con.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (con.open()) {
                QSqlQuery q(con);
                while (!stop) {
                    if (!q.exec(
                            QStringLiteral("insert into HistReadCard (opt, CardID) values ('arriving', '0000000001')")))
                        break;
                    // Raised only after the insert has returned, so the count never runs ahead of
                    // what is in the database.
                    ++committed;
                }
                q.finish();
                con.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (committed < 20)
        std::this_thread::yield();
    // The lower bound for the check further down: these swipes were committed before the copy
    // began, so the copy must hold at least this many. Later ones may or may not be in it.
    const int before = committed;
    QElapsedTimer clock;
    clock.start();
    const desk::BackupResult copy = desk::BackupDatabase(
        db, dir.filePath(QStringLiteral("copies")), desk::CopyKind::Manual, QDateTime::currentDateTime());
    const double backupMs = msSince(clock);
    // Read before the writer is told to stop, so it counts the time of the copy: 20 before and 170
    // now make 150.
    const int during = committed - before;
    stop = true;
    // Joined ahead of every return below: destroying a thread that is still joinable ends the
    // program, and the writer works on this function's locals by reference.
    writer.join();
    if (!copy.ok) {
        deskbench::note(QStringLiteral("backup failed: ") + copy.error);
        return;
    }
    deskbench::report(QStringLiteral("backup, %1 swipes").arg(swipes), backupMs, QStringLiteral("ms"));
    deskbench::report(QStringLiteral("swipes committed while the copy was made"), during, QStringLiteral("swipes"));
    // Stays -1 when the copy cannot be opened, which then reports as LOST, because at least 20
    // swipes were committed before the copy.
    qint64 arrivedInCopy = -1;
    {
        desk::TDataModule1 check;
        if (check.open(copy.path).ok)
            arrivedInCopy = check.Query(QStringLiteral("select count(*) from HistReadCard where opt='arriving'"))
                                .rows.value(0)
                                .value(0)
                                .toLongLong();
    }
    deskbench::note(arrivedInCopy >= before
            ? QStringLiteral("the copy holds all %1 swipes committed before it started (and %2 in all)")
                  .arg(before)
                  .arg(arrivedInCopy)
            : QStringLiteral("LOST: the copy holds %1 of the %2 swipes committed before it started")
                  .arg(arrivedInCopy)
                  .arg(before));

    clock.restart();
    // The check leaves a staged file beside the live database, and the swap below takes that file;
    // the backup itself serves only as the source.
    const desk::StagedCopy staged = desk::StageCopy(copy.path, file + QStringLiteral(".restore"), file);
    const double checkMs = msSince(clock);
    if (!staged.ok) {
        deskbench::note(QStringLiteral("the copy was refused: ") + staged.error);
        return;
    }
    // Restarted so that check and swap are timed apart; their sum is reported as the whole
    // restore.
    clock.restart();
    const desk::ReplaceResult replaced = runtime.replaceDatabase(staged.staged, desk::CopyKind::BeforeRestore);
    const double swapMs = msSince(clock);
    if (!replaced.ok) {
        deskbench::note(QStringLiteral("restore failed: ") + replaced.error);
        return;
    }
    deskbench::report(
        QStringLiteral("restore: check of the copy, %1 swipes").arg(swipes), checkMs, QStringLiteral("ms"));
    deskbench::report(
        QStringLiteral("restore: keep aside, swap and reopen, %1 swipes").arg(swipes), swapMs, QStringLiteral("ms"));
    deskbench::report(QStringLiteral("restore in all"), checkMs + swapMs, QStringLiteral("ms"));
    // Swipes stored after the copy was made went into the database that was replaced, so the
    // expected count comes from the copy: 1,000,000 filled and 180 arrived in the copy make
    // 1,000,180.
    const desk::SqlRows after = db.Query(QStringLiteral("select count(*) from HistReadCard"));
    if (!after.ok || after.rows.value(0).value(0).toLongLong() != swipes + arrivedInCopy)
        deskbench::note(QStringLiteral("the restored database does not hold every swipe"));
    runtime.shutdown();
}

const deskbench::Registrar kBackup("backup", RunBackupBench);

} // namespace
