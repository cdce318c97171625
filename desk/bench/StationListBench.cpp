// The main window's live list on a database several stations share: one
// refresh of "全部工作站" and of "本工作站" for a station that took 1 % of the
// swipes, long ago, on the file and (with DESK_PG_TEST) on the server, with the
// station index and without it. `deskbench station-list`.
#ifdef DESKBENCH_WINDOWS

#include "Bench.h"

#include "data/DataModule.h"
#include "station/ui/SwipeListModel.h"
#include "testkit/PgTestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

const QString kThis = QStringLiteral("东门岗亭");

// `rows` swipes: the oldest hundredth of this station, the rest of another
// one (a quiet guard house beside a busy estate: the worst case of its list).
QString fillStatement(desk::dialect::SqlEngine engine, int rows)
{
    const bool server = engine == desk::dialect::SqlEngine::PostgreSQL;
    const QString values = QStringLiteral("select '有效卡', '2026-06-01 12:00:00', %1, 1, 2, 101, 'Null', 1, 2, "
                                          "case when i <= %3 then '%2' else '物业办公室' end from n")
                               .arg(server ? QStringLiteral("lpad(i::text, 10, '0')")
                                           : QStringLiteral("substr('0000000000' || i, -10, 10)"),
                                   kThis, QString::number(rows / 100));
    const QString columns = QStringLiteral("insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, "
                                           "FangHao, XinMing, DongHao, DanYuanHao, StationName) ");
    if (server)
        return columns
            + QString(values).replace(
                QStringLiteral("from n"), QStringLiteral("from generate_series(1, %1) as n(i)").arg(rows));
    return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(rows)
        + columns + values;
}

double usPerRefresh(desk::TDataModule1& db, bool thisOnly, int runs)
{
    desk::SwipeListModel model;
    model.setStation(kThis);
    model.setThisStationOnly(thisOnly);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
        if (!model.refresh(db) || model.rowCount() != 15) {
            deskbench::note(QStringLiteral("station-list: the list did not fill"));
            return 0;
        }
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e3 / runs;
}

void measure(desk::TDataModule1& db, const QString& engine, int rows)
{
    db.UpgradeSchema();
    if (!db.ExecSql(fillStatement(db.engine(), rows))) {
        deskbench::note(QStringLiteral("station-list: cannot fill the ") + engine + QStringLiteral(" database"));
        return;
    }
    constexpr int kRuns = 200;
    const QString name = QStringLiteral("station-list %1 %2 swipes: ").arg(engine).arg(rows);
    deskbench::report(name + QStringLiteral("全部工作站"), usPerRefresh(db, false, kRuns), QStringLiteral("us"));
    deskbench::report(name + QStringLiteral("本工作站"), usPerRefresh(db, true, kRuns), QStringLiteral("us"));
    db.ExecSql(QStringLiteral("drop index ixHistReadCardStation"));
    deskbench::report(
        name + QStringLiteral("本工作站 without the station index"), usPerRefresh(db, true, 5), QStringLiteral("us"));
}

void run()
{
    const int rows = std::max(10000, static_cast<int>(1000000 * deskbench::scale()));
    {
        QTemporaryDir dir;
        desk::TDataModule1 db;
        if (!db.open(dir.filePath(QStringLiteral("MyData.GRes"))).ok) {
            deskbench::note(QStringLiteral("station-list: cannot create the file"));
            return;
        }
        measure(db, QStringLiteral("file"), rows);
    }
    if (!desk::test::PgTestServer::admin()) {
        deskbench::note(QStringLiteral("station-list: server skipped, no DESK_PG_TEST server"));
        return;
    }
    desk::test::PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    desk::TDataModule1 db;
    if (!options || !db.openServer(*options).ok) {
        deskbench::note(QStringLiteral("station-list: no scratch database: ") + error);
        return;
    }
    measure(db, QStringLiteral("server"), rows);
}

const deskbench::Registrar registrar("station-list", run);

} // namespace

#endif
