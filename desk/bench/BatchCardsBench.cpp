// The batch window's file work and download. "batch-import": a card file of
// 100,000 lines imported into one unit against the engine's own shell
// importing the same rows into the same tables, with the same durability
// (goal at most 3 x). "batch-export": 100,000 authorised rows written to the
// card file against a plain select of them written to a file (goal at most
// 2 x). "batch-download": 1,000 cards of one unit to doorsim acknowledging at
// once, with the real pacer, against the pauses the batch download is bound
// to (goal at most 1.02 x). Row counts scale with DESKBENCH_SCALE.
#include "Bench.h"
#include "BenchSqlite.h"

#include "cards/BatchCards.h"
#include "cards/CardCsv.h"
#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/DownloadRun.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Gbk.h"
#include "sim/DoorSim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

using deskbench::bindText;
using deskbench::cardNumber;
using deskbench::execC;
using deskbench::openC;

// Never fewer than ten rows: a base of 1,000 at scale 0.005 would be 5 and becomes 10. At scale 1
// the base comes back unchanged.
int rows(double base)
{
    return static_cast<int>(std::max(10.0, base * deskbench::scale()));
}

double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Times are in seconds: 2.4 against 1.2 prints 2.00 x. The goal is only printed beside the ratio;
// a run that misses it still ends normally.
void ratio(const char* name, double ours, double theirs, double goal)
{
    std::printf(
        "%s ratio: %.2f x (%.3f s against %.3f s, goal at most %.2f)\n", name, ours / theirs, ours, theirs, goal);
    std::fflush(stdout);
}

// A station database with its schema, closed again.
bool makeDatabase(const QString& path)
{
    desk::TDataModule1 db;
    if (!db.open(path).ok)
        return false;
    db.UpgradeSchema();
    // Closed before returning, since the callers go on to open the file through another module,
    // the C interface or the sqlite3 program.
    db.close();
    return true;
}

void runImportBench()
{
    const int lines = rows(100000);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("cards.csv"));
    {
        QString text = desk::kCardCsvHeader + QStringLiteral("\r\n");
        for (int i = 0; i < lines; ++i) {
            text += QStringLiteral("%1,%2,%3,%4,住户%5,1390000%6,2030/12/31\r\n")
                        .arg(1 + i % 20)
                        .arg(1 + i % 4)
                        .arg(101 + i % 30)
                        .arg(cardNumber(i * 13 + 7))
                        .arg(i)
                        .arg(i % 10000, 4, 10, QLatin1Char('0'));
        }
        // f is closed at the end of this block, which writes out what it still buffers; both
        // imports read the file afterwards and need it whole.
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(desk::toGbk(text)) < 0) {
            deskbench::note(QStringLiteral("batch-import: cannot write ") + csv);
            return;
        }
    }

    // Two files with the same schema, one for each side, so neither import meets rows the other
    // has stored.
    const QString ours = dir.filePath(QStringLiteral("ours.GRes"));
    const QString shell = dir.filePath(QStringLiteral("shell.GRes"));
    if (!makeDatabase(ours) || !makeDatabase(shell)) {
        deskbench::note(QStringLiteral("batch-import: cannot create the databases"));
        return;
    }

    desk::TDataModule1 db;
    if (!db.open(ours).ok)
        return;
    QElapsedTimer t;
    t.start();
    // The module is opened before the clock starts and closed after it is read, so this is the
    // import alone. The pair 1, 1 is the unit that the shell's script writes into CardidNDoor as
    // constants.
    const desk::CsvImportResult result = desk::ImportCardCsv(db, { 1, 1 }, csv);
    const double oursSeconds = secondsOf(t);
    db.close();
    deskbench::report(QStringLiteral("batch-import lines stored"), result.imported, QStringLiteral("of %1").arg(lines));

    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // The station's line count has been reported by now; without the shell there is nothing to
    // compare with, so the run ends with no ratio.
    if (sqlite.isEmpty()) {
        deskbench::note(QStringLiteral("batch-import: sqlite3 not found (scripts/install-deps.sh installs it)"));
        return;
    }
    // The same rows into the same two tables: the shell's import into a
    // plain table, then both inserts, under the station's journal and sync.
    const QString script = QStringLiteral(
        "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
        "create temp table ImportRaw (b, u, f, c, n, p, e);\n"
        ".import --csv --skip 1 '%1' ImportRaw\n"
        "begin;\n"
        "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, DianHua, ExpDate) select b, u, f, c, "
        "n, p, e from temp.ImportRaw;\n"
        "insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) select c, 1, 1, 0, 0 from "
        "temp.ImportRaw;\n"
        "commit;\n")
                               .arg(csv);
    QProcess process;
    // From here the shell's time includes starting the process, opening its database and reading
    // the file into the raw table.
    t.restart();
    process.start(sqlite, { shell });
    process.write(script.toUtf8());
    // Closing the channel is the shell's end of input. Without it the shell would go on waiting
    // for commands, and the wait below has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double shellSeconds = secondsOf(t);
    if (process.exitCode() != 0) {
        deskbench::note(
            QStringLiteral("batch-import: sqlite3 failed: ") + QString::fromUtf8(process.readAllStandardError()));
        return;
    }
    deskbench::report(QStringLiteral("batch-import station"), oursSeconds, QStringLiteral("s"));
    deskbench::report(QStringLiteral("batch-import sqlite3 .import"), shellSeconds, QStringLiteral("s"));
    ratio("batch-import", oursSeconds, shellSeconds, 3.0);
}

void runExportBench()
{
    const int n = rows(100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyData.GRes"));
    if (!makeDatabase(path))
        return;
    {
        // Filled through the C interface in one transaction, and closed again before the station's
        // module opens the file for the timed export.
        sqlite3* c = openC(path);
        if (!c)
            return;
        sqlite3_stmt* card = nullptr;
        sqlite3_stmt* door = nullptr;
        // ok carries the first failure through the whole fill: it stops the loop and turns the
        // COMMIT into a ROLLBACK. The finalize calls need no test, since SQLite accepts a null
        // statement there.
        bool ok = execC(c, "BEGIN")
            && sqlite3_prepare_v2(c,
                   "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, DianHua, ExpDate) values "
                   "(?,?,?,?,?,?,'2030-12-31 00:00:00')",
                   -1, &card, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(c,
                   "insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) values (?,?,?,0,1)",
                   -1, &door, nullptr)
                == SQLITE_OK;
        // Both rows get the same card number, which is what the export and the plain select need
        // to join a door row to its holder.
        for (int i = 0; ok && i < n; ++i) {
            const QString id = cardNumber(i * 13 + 7);
            sqlite3_bind_int(card, 1, 1 + i % 20);
            sqlite3_bind_int(card, 2, 1 + i % 4);
            sqlite3_bind_int(card, 3, 101 + i % 30);
            bindText(card, 4, id);
            bindText(card, 5, QStringLiteral("住户%1").arg(i));
            bindText(card, 6, QStringLiteral("13900000000"));
            bindText(door, 1, id);
            sqlite3_bind_int(door, 2, 1 + i % 20);
            sqlite3_bind_int(door, 3, 1 + i % 4);
            // A statement must be reset after its step before new values can be bound to it; a
            // step or reset that fails ends the fill.
            ok = sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK
                && sqlite3_step(door) == SQLITE_DONE && sqlite3_reset(door) == SQLITE_OK;
        }
        sqlite3_finalize(card);
        sqlite3_finalize(door);
        execC(c, ok ? "COMMIT" : "ROLLBACK");
        sqlite3_close(c);
        if (!ok)
            return;
    }

    desk::TDataModule1 db;
    if (!db.open(path).ok)
        return;
    QElapsedTimer t;
    t.start();
    // No unit is named here (nullopt), unlike the import. The report below sets the rows written
    // against the n that were filled.
    const desk::CsvExportResult result = desk::ExportCardCsv(db, std::nullopt, dir.filePath(QStringLiteral("out.csv")));
    const double oursSeconds = secondsOf(t);
    db.close();
    deskbench::report(QStringLiteral("batch-export rows"), result.rows, QStringLiteral("of %1").arg(n));

    // The plain select of the same rows and columns, written as it comes.
    sqlite3* c = openC(path);
    if (!c)
        return;
    // Started after the connection is open, as on the station's side, so neither figure includes
    // opening the database.
    t.restart();
    FILE* out = std::fopen(dir.filePath(QStringLiteral("plain.csv")).toLocal8Bit().constData(), "wb");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c,
        "select c.DongHao, c.DanYuanHao, c.FangHao, d.CardID, c.XinMing, c.DianHua, c.ExpDate from CardidNDoor d left "
        "join ZhuHuCard c on c.CardID = d.CardID where d.DelFlag = 0 order by d.DongHao, d.DanYuanHao, d.CardID",
        -1, &st, nullptr);
    int plainRows = 0;
    // The text pointers SQLite returns last only until the next step, so each row is written out
    // before the loop moves on.
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::fprintf(out, "%d,%d,%d,%s,%s,%s,%s\r\n", sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
            sqlite3_column_int(st, 2), sqlite3_column_text(st, 3), sqlite3_column_text(st, 4),
            sqlite3_column_text(st, 5), sqlite3_column_text(st, 6));
        ++plainRows;
    }
    sqlite3_finalize(st);
    // Closed before the clock is read: rows still in the stream's buffer are handed to the system
    // inside the measured time.
    std::fclose(out);
    const double plainSeconds = secondsOf(t);
    sqlite3_close(c);
    deskbench::report(QStringLiteral("batch-export station"), oursSeconds, QStringLiteral("s"));
    deskbench::report(
        QStringLiteral("batch-export plain select"), plainSeconds, QStringLiteral("s (%1 rows)").arg(plainRows));
    ratio("batch-export", oursSeconds, plainSeconds, 2.0);
}

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

void runDownloadBench()
{
    const int n = rows(1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyData.GRes"));
    if (!makeDatabase(path))
        return;
    desk::TDataModule1 db;
    // The rows go in under one transaction, so filling n cards costs one commit and not n.
    if (!db.open(path).ok || !db.beginTransaction())
        return;
    // The rows are stored under 1, 1 with both flags false; lists.load is asked for that same unit
    // below.
    for (int i = 0; i < n; ++i) {
        (void)db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) "
                                     "values (:c, 1, 1, false, false)"),
            { { QStringLiteral("c"), cardNumber(1000 + i) } });
    }
    db.commit();

    // Binding to port 0 lets the system choose a free port, whose number the simulator and the
    // forwarder then share.
    QUdpSocket probe;
    if (!probe.bind(ip("127.0.41.2"), 0)) {
        deskbench::note(QStringLiteral("batch-download: cannot bind 127.0.41.2"));
        return;
    }
    const quint16 port = probe.localPort();
    // Released before the simulator starts, because the simulator is given this very address and
    // port.
    probe.close();
    desk::sim::DoorSim sim;
    const int converter = sim.addConverter({ ip("127.0.41.2"), port });
    desk::InMemoryRoutes routes;
    // The pair 0x01, 0x01 goes to the simulator and to the routes with the same address, so what
    // the link sends to that host arrives where the simulator answers for it.
    sim.addHost(converter, 0x01, 0x01);
    routes.add(0x01, 0x01, ip("127.0.41.2"));
    QString error;
    // Started ahead of the link, so there is someone to acknowledge the first row.
    if (!sim.start(&error)) {
        deskbench::note(QStringLiteral("batch-download: ") + error);
        return;
    }
    desk::UdpForwarder forwarder({ 0, port, QHostAddress(), ip("127.0.0.1") }, &routes);
    desk::DeviceLink link(&forwarder, nullptr);
    if (!link.start()) {
        deskbench::note(QStringLiteral("batch-download: cannot listen: ") + forwarder.errorText());
        return;
    }
    // From the forwarder on, each object of the link side is built on the one before it. Declared
    // in this order they are destroyed in reverse, and none outlives what it was built on.
    desk::AckWait wait(link);
    desk::DownloadRun run(wait);
    desk::BatchCardLists lists(db);
    lists.load({ 1, 1 });

    QElapsedTimer t;
    t.start();
    // The lists are loaded before the clock starts and the link is stopped after it is read, so
    // the figure is the download alone.
    const desk::BatchDownloadResult result = desk::DownloadBatch(lists, run, {});
    const double seconds = secondsOf(t);
    link.stop();
    // The pauses are fixed, so their sum is the floor for the run, and the ratio shows what the
    // station adds to it. If they were 500 ms after the start, 100 ms for each row and 1,000 ms
    // between the lists, 10 rows would need 2.5 s, and the goal of 1.02 would allow 2.55 s.
    const double mandated
        = (desk::kAfterBatchStartMs + n * desk::kBatchAuthorisedPolicy.afterStepMs + desk::kBetweenListsMs) / 1000.0;
    // To be read together with the ratio: a time near the floor means little if fewer than n rows
    // were acknowledged.
    deskbench::report(QStringLiteral("batch-download rows acknowledged"),
        static_cast<double>(result.adds.acknowledgedIds.size()), QStringLiteral("of %1 rows").arg(n));
    deskbench::report(QStringLiteral("batch-download total time"), seconds, QStringLiteral("s"));
    deskbench::report(QStringLiteral("batch-download mandated pauses"), mandated, QStringLiteral("s"));
    ratio("batch-download", seconds, mandated, 1.02);
}

// Objects at file level are constructed in the order they are written, so import, export and
// download register in that order.
const deskbench::Registrar importRegistrar("batch-import", runImportBench);
const deskbench::Registrar exportRegistrar("batch-export", runExportBench);
const deskbench::Registrar downloadRegistrar("batch-download", runDownloadBench);

} // namespace
