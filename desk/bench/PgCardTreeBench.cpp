// The card tree of the card register of record (100,000 cards in 2,000
// units) on a PostgreSQL server on loopback: read and built through the data
// module against a plain client's select of the same rows (text results,
// every value read). Needs DESK_PG_TEST; `deskbench pg-cardtree`.
#include "Bench.h"

#include "data/DataModule.h"
#include "data/PgLink.h"
#include "readers/CardTree.h"
#include "testkit/PgTestServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <libpq-fe.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// Returns the shortest of the rounds in milliseconds, which leaves out rounds slowed by a cold
// cache or by other work on the machine. With no rounds it returns the starting value.
double best(int rounds, const std::function<void()>& fn)
{
    double least = 1e18;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        fn();
        least = std::min(least, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return least;
}

void run()
{
    if (!desk::test::PgTestServer::admin()) {
        deskbench::note(u"pg-cardtree: skipped, no DESK_PG_TEST server"_s);
        return;
    }
    const int cards = std::max(100, static_cast<int>(100'000 * deskbench::scale()));
    // At scale 1 each of the 2,000 units gets 50 cards; the unit count also sets the number of
    // buildings, ten units to each.
    const int units = std::max(10, static_cast<int>(2'000 * deskbench::scale()));
    desk::test::PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    desk::TDataModule1 dm;
    if (!options || !dm.openServer(*options).ok) {
        deskbench::note(u"pg-cardtree: no scratch database: "_s + error);
        return;
    }
    // The fill below inserts into tables that this call creates.
    dm.UpgradeSchema();
    // The rows are made on the server itself: quick, and the same for both.
    const QString fill = uR"(insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, ExpDate)
        select 1 + (i %% %2) / 10, 1 + (i %% %2) %% 10, 101 + (i / %2) %% 30,
               lpad(((i::bigint * 7919) %% 16000000)::text, 10, '0'), '住户' || (i / 2), '2027-12-31 00:00:00'
        from generate_series(0, %1 - 1) as i)"_s.arg(cards)
                             .arg(units);
    QString sql = fill;
    // QString::arg leaves a doubled percent sign as it is, so the modulo signs are halved here.
    // With 2,000 units, row 25 becomes building 3, unit 6, room 101, card 0000197975, and row 2025
    // is the same unit's room 102. The bigint cast keeps the product from overflowing at larger
    // row counts.
    sql.replace(u"%%"_s, u"%"_s);
    // The second insert runs only if the first succeeded. It gives every third building from 1 to
    // 199 one of four estate names, so the tree has buildings with and without an estate.
    if (!server.exec(*options, sql, &error)
        || !server.exec(*options,
            u"insert into XiaoQuXinXi (XiaoQuMing, DongHao) select '小区' || (b % 4), b from generate_series(1, 200, 3) as b"_s,
            &error)) {
        deskbench::note(u"pg-cardtree: cannot fill: "_s + error);
        return;
    }
    deskbench::note(u"%1 cards in %2 units"_s.arg(cards).arg(units));

    const desk::pg::ServerAddress a = desk::test::PgTestServer::address(*options);
    // The password stays out of the string; libpq reads it from the named file.
    const QByteArray conninfo = "host=" + a.host.toUtf8() + " port=" + QByteArray::number(a.port) + " dbname="
        + a.database.toUtf8() + " user=" + a.user.toUtf8() + " passfile=" + QFile::encodeName(a.passwordFile);
    PGconn* plain = PQconnectdb(conninfo.constData());
    // libpq hands back a connection object even when connecting failed. It holds the error text
    // and still has to be released with PQfinish, after the text is read.
    if (PQstatus(plain) != CONNECTION_OK) {
        deskbench::note(u"pg-cardtree: "_s + QString::fromUtf8(PQerrorMessage(plain)));
        PQfinish(plain);
        return;
    }
    // Translated once, outside the timing, so the plain client sends the same statement the module
    // derives from it.
    const QByteArray treeSql = desk::TDataModule1::translate(desk::CardTreeStatement()).toUtf8();
    constexpr int kRounds = 5;
    qint64 checksum = 0;
    const double plainMs = best(kRounds, [&] {
        PGresult* r = PQexec(plain, treeSql.constData());
        for (int row = 0; row < PQntuples(r); ++row) {
            // Adding up the lengths touches each value without converting it, which makes this the
            // lower bound the module is held against.
            for (int c = 0; c < PQnfields(r); ++c)
                checksum += PQgetlength(r, row, c);
        }
        // Each round gets a result of its own, and libpq keeps its memory until it is cleared.
        PQclear(r);
    });
    PQfinish(plain);
    const double queryMs = best(kRounds, [&] { (void)dm.Query(desk::CardTreeStatement()); });
    desk::CardTreeResult result;
    // Each round replaces the result, so the check and the node count below refer to the last one.
    const double treeMs = best(kRounds, [&] { result = desk::LoadCardTree(dm); });
    if (!result.ok) {
        deskbench::note(u"pg-cardtree: tree build failed: "_s + result.error);
        return;
    }
    deskbench::report(u"pg tree: plain select of the card rows"_s, plainMs, u"ms"_s);
    deskbench::report(u"pg tree: data module query of the card rows"_s, queryMs, u"ms"_s);
    deskbench::report(u"pg tree: read and build through the module"_s, treeMs, u"ms"_s);
    // Compares reading and building the tree with only fetching the rows: 120 ms against 100 ms
    // gives 120 %, and the goal allows one and a half times the plain select.
    deskbench::report(u"pg tree: module / plain (goal <= 150)"_s, 100.0 * treeMs / plainMs, u"%"_s);
    deskbench::report(u"pg tree: nodes"_s, result.tree.size(), u"nodes"_s);
    (void)checksum;
}

const deskbench::Registrar registrar("pg-cardtree", run);

} // namespace
