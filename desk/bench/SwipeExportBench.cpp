// The card panel's swipe exports on 1,000,000 swipe rows: the CSV file and
// the workbook of the search with no condition (every row, newest first),
// against the engine's own select of the same rows written to a file as
// plain text, in the same run. Also the chart's grouped counts.
#include "Bench.h"
#include "BenchSqlite.h"
#include "SwipeRows.h"

#include "data/DataModule.h"
#include "readers/SwipeExport.h"
#include "readers/SwipeSearch.h"
#include "readers/SwipeStats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0, 0));

// The floor: the engine reads the rows and the program writes each as a
// line of text, nothing more.
double plainSelect(const QString& db, const QString& file, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3* handle = deskbench::openC(db);
    if (!handle)
        return -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle,
            "select idx, trgDongHao, trgDanYuanHao, opt, occur, DongHao, DanYuanHao, FangHao, XinMing, CardID "
            "from HistReadCard order by occur desc",
            -1, &st, nullptr)
        != SQLITE_OK) {
        sqlite3_close(handle);
        return -1;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        sqlite3_finalize(st);
        sqlite3_close(handle);
        return -1;
    }
    QByteArray line;
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 1; c < 10; ++c) {
            if (c > 1)
                line += ',';
            line += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        }
        line += "\r\n";
        out.write(line);
        ++*rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return static_cast<double>(t.elapsed()) / 1000.0;
}

const deskbench::Registrar kExport("swipeexport", [] {
    const int swipes = static_cast<int>(1000000 * deskbench::scale());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyData.GRes"));
    {
        desk::TDataModule1 dm;
        if (!dm.open(path).ok) {
            deskbench::note(QStringLiteral("swipeexport: cannot create the database"));
            return;
        }
        dm.UpgradeSchema();
    }
    if (!deskbench::fillSwipeStore(path, swipes, 1000, kNow)) {
        deskbench::note(QStringLiteral("swipeexport: cannot fill the database"));
        return;
    }
    qint64 plainRows = 0;
    const double plain = plainSelect(path, dir.filePath(QStringLiteral("plain.txt")), &plainRows);
    deskbench::report(
        QStringLiteral("swipeexport plain select to file, %1 rows").arg(plainRows), plain, QStringLiteral("s"));

    desk::TDataModule1 dm;
    if (!dm.open(path).ok)
        return;
    const desk::SwipeSearchQuery all = desk::BuildSwipeSearch({});
    struct Run {
        const char* name;
        desk::SwipeExportFormat format;
        const char* file;
    };
    for (const Run& run : { Run { "csv", desk::SwipeExportFormat::Csv, "swipes.csv" },
             Run { "xlsx", desk::SwipeExportFormat::Xlsx, "swipes.xlsx" } }) {
        const QString file = dir.filePath(QString::fromLatin1(run.file));
        int calls = 0;
        QElapsedTimer t;
        t.start();
        const desk::SwipeExportResult r = desk::ExportSwipes(dm, all, run.format, file, [&](qint64, qint64) {
            ++calls;
            return true;
        });
        const double seconds = static_cast<double>(t.elapsed()) / 1000.0;
        if (!r.ok) {
            deskbench::note(QStringLiteral("swipeexport %1 failed: %2").arg(QLatin1String(run.name), r.error));
            continue;
        }
        deskbench::report(QStringLiteral("swipeexport %1, %2 rows").arg(QLatin1String(run.name)).arg(r.rows), seconds,
            QStringLiteral("s"));
        deskbench::report(QStringLiteral("swipeexport %1 / plain select").arg(QLatin1String(run.name)),
            plain > 0 ? seconds / plain : 0, QStringLiteral("x"));
        deskbench::report(QStringLiteral("swipeexport %1 file").arg(QLatin1String(run.name)),
            static_cast<double>(QFileInfo(file).size()) / 1e6, QStringLiteral("MB"));
        // The window paints at each call: how long the longest gap may be
        // follows from the rows per call.
        deskbench::report(QStringLiteral("swipeexport %1 progress calls").arg(QLatin1String(run.name)), calls,
            QStringLiteral("calls"));
    }

    QElapsedTimer t;
    t.start();
    const desk::SwipeStats stats = desk::CountSwipes(dm, all);
    deskbench::report(QStringLiteral("swipeexport chart counts (%1 swipes)").arg(stats.total()),
        static_cast<double>(t.elapsed()) / 1000.0, QStringLiteral("s"));
});

} // namespace
