// Swipe rows stored per second on a PostgreSQL server on loopback: through
// the data module's swipe store (batches of ten in one transaction, as the
// intake stores a dispatch batch) against the same rows inserted by a plain
// client on one connection with a prepared insert and the same batches and
// durability (synchronous commits). Needs DESK_PG_TEST (see
// scripts/pg-test-server.sh); `deskbench pg-swipes`.
#include "Bench.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "data/PgLink.h"
#include "testkit/PgTestServer.h"

#include <QElapsedTimer>

namespace {

constexpr int kBatch = 10;

QList<desk::SwipeRecord> batch(int first)
{
    QList<desk::SwipeRecord> records;
    for (int i = 0; i < kBatch; ++i) {
        desk::SwipeRecord r;
        r.cardId = QString::number(first + i).rightJustified(10, u'0');
        r.status = QStringLiteral("有效卡");
        r.trgDongHao = QStringLiteral("1");
        r.trgDanYuanHao = QStringLiteral("2");
        r.occur = QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0)).addSecs(first + i);
        r.expDate = QDate(2027, 1, 1);
        records.append(r);
    }
    return records;
}

void run()
{
    if (!desk::test::PgTestServer::admin()) {
        deskbench::note(QStringLiteral("pg-swipes: skipped, no DESK_PG_TEST server"));
        return;
    }
    const int rows = std::max(kBatch * 10, static_cast<int>(20000 * deskbench::scale()) / kBatch * kBatch);
    desk::test::PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    desk::TDataModule1 dm;
    if (!options || !dm.openServer(*options).ok) {
        deskbench::note(QStringLiteral("pg-swipes: no scratch database: ") + error);
        return;
    }
    dm.UpgradeSchema();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rows; i += kBatch) {
        if (desk::StoreSwipes(dm, batch(i)) != kBatch) {
            deskbench::note(QStringLiteral("pg-swipes: the module refused a batch"));
            return;
        }
    }
    const double moduleRate = rows * 1000.0 / std::max<qint64>(1, t.elapsed());

    desk::pg::Link plain;
    if (!plain.connect(desk::test::PgTestServer::address(*options), &error)) {
        deskbench::note(QStringLiteral("pg-swipes: ") + error);
        return;
    }
    const QString insert = QStringLiteral(
        "insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, FangHao, XinMing, DongHao, "
        "DanYuanHao, ExpDate) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)");
    t.restart();
    for (int i = 0; i < rows; i += kBatch) {
        bool ok = plain.begin(&error);
        for (const desk::SwipeRecord& r : batch(rows + i)) {
            ok = ok
                && plain.exec(insert,
                    { r.status, r.occur.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.cardId, 1, 2, 0, QString(),
                        0, 0, QStringLiteral("2027-01-01 00:00:01") },
                    true, nullptr, &error);
        }
        if (!(ok && plain.commit(&error))) {
            deskbench::note(QStringLiteral("pg-swipes: plain client: ") + error);
            return;
        }
    }
    const double plainRate = rows * 1000.0 / std::max<qint64>(1, t.elapsed());
    deskbench::report(QStringLiteral("pg swipes through the module"), moduleRate, QStringLiteral("rows/s"));
    deskbench::report(QStringLiteral("pg swipes by a plain client"), plainRate, QStringLiteral("rows/s"));
    deskbench::report(QStringLiteral("pg module / plain"), 100.0 * moduleRate / plainRate, QStringLiteral("%"));
}

const deskbench::Registrar kRegistrar("pg-swipes", run);

} // namespace
