// Card panel figures: the estate tree and the "用户详细信息" lists with the
// card register of record (100,000 cards in 2,000 units), beside a plain
// select of the same rows on the engine's C interface in the same run.
#include "Bench.h"
#include "BenchSqlite.h"

#include "data/DataModule.h"
#include "readers/CardTree.h"
#include "readers/CardTreeModel.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using deskbench::bindText;
using deskbench::cardNumber;
using deskbench::execC;
using deskbench::openC;

constexpr int kUnitsPerBuilding = 10;

// Cards spread evenly over `units` units of ten each building; every third
// building belongs to one of four named communities; holders share names in
// pairs, as families do.
bool fill(const QString& path, int cards, int units)
{
    sqlite3* db = openC(path);
    if (!db)
        return false;
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* name = nullptr;
    // One transaction for the whole fill; ok carries the first failure past the loops, so nothing
    // more is written after it.
    bool ok = execC(db, "BEGIN")
        && sqlite3_prepare_v2(db,
               "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, ExpDate) values (?,?,?,?,?,?)",
               -1, &card, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db, "insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (?,?)", -1, &name, nullptr)
            == SQLITE_OK;
    const int buildings = std::max(1, units / kUnitsPerBuilding);
    // The buildings taken are 1, 4, 7, 10 and so on, and b % 4 runs through 1, 0, 3, 2, so all
    // four names come up once there are ten buildings.
    for (int b = 1; ok && b <= buildings; b += 3) {
        bindText(name, 1, u"小区%1"_s.arg(b % 4));
        sqlite3_bind_int(name, 2, b);
        ok = sqlite3_step(name) == SQLITE_DONE && sqlite3_reset(name) == SQLITE_OK;
    }
    // With 2,000 units card 12,345 falls to unit index 345: building 35, unit 6, and 12,345 /
    // 2,000 = 6 gives 107 in the third column. Its number is 12,345 * 7919 modulo 16,000,000,
    // which is 1,760,055. As 7919 shares no factor with 16,000,000, no number repeats within the
    // first 16 million cards.
    for (int i = 0; ok && i < cards; ++i) {
        const int unitIndex = i % std::max(1, units);
        sqlite3_bind_int(card, 1, 1 + unitIndex / kUnitsPerBuilding);
        sqlite3_bind_int(card, 2, 1 + unitIndex % kUnitsPerBuilding);
        sqlite3_bind_int(card, 3, 101 + (i / units) % 30);
        // Card numbers are not in building order, so the ordered select sorts.
        bindText(card, 4, cardNumber(static_cast<int>((static_cast<qint64>(i) * 7919) % 16'000'000)));
        bindText(card, 5, u"住户%1"_s.arg(i / 2));
        bindText(card, 6, u"2027-12-31 00:00:00"_s);
        ok = sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK;
    }
    sqlite3_finalize(card);
    sqlite3_finalize(name);
    // After a failure nothing is committed, and closing the connection rolls the open transaction
    // back.
    ok = ok && execC(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The rows of a statement read on the C interface, every column touched.
int plainSelect(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    int rows = 0;
    const QByteArray text = sql.toUtf8();
    // A statement that does not prepare yields 0 rows. Asking for each column as text makes the
    // engine produce every value, so the figure covers reading the rows and not just stepping over
    // them.
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
            ++rows;
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// Best of `rounds` runs, in milliseconds.
double best(int rounds, const std::function<void()>& fn)
{
    // Starts above any real run, so the first round always replaces it. The least is kept, not the
    // mean, so a first round with cold caches or a moment of other load does not colour the
    // figure.
    double least = 1e12;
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
    const double s = deskbench::scale();
    // The floors keep the tree meaningful at small scales: 100 cards in 10 units still make one
    // full building.
    const int cards = std::max(100, static_cast<int>(100'000 * s));
    const int units = std::max(10, static_cast<int>(2'000 * s));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"MyData.GRes"_s);
    {
        // This module only creates the file and its schema; it is destroyed before the fill writes
        // through a connection of its own.
        desk::TDataModule1 dm;
        if (!dm.open(path).ok) {
            deskbench::note(u"cannot create the database"_s);
            return;
        }
        dm.UpgradeSchema();
    }
    if (!fill(path, cards, units)) {
        deskbench::note(u"cannot fill the database"_s);
        return;
    }
    deskbench::note(u"%1 cards in %2 units"_s.arg(cards).arg(units));

    desk::TDataModule1 dm;
    if (!dm.open(path).ok)
        return;
    // A second connection to the file the module has open; both sides read the same rows in the
    // same run. It has to be closed on each way out from here on.
    sqlite3* direct = openC(path);
    if (!direct)
        return;
    constexpr int kRounds = 5;
    // The statement is written for the data module; translated, it can go to the engine directly,
    // so both sides run the same select.
    const QString treeSql = desk::TDataModule1::translate(desk::CardTreeStatement());
    int plainRows = 0;
    deskbench::report(u"tree: plain select of the card rows"_s,
        best(kRounds, [&] { plainRows = plainSelect(direct, treeSql); }), u"ms"_s);

    // The same select again, now through the module. Set against the plain select it shows the
    // module's share, and set against the figure below, the cost of building the tree.
    deskbench::report(u"tree: data module query of the card rows"_s,
        best(kRounds, [&] { (void)dm.Query(desk::CardTreeStatement()); }), u"ms"_s);
    desk::CardTreeResult result;
    deskbench::report(
        u"tree: read and build (goal < 300)"_s, best(kRounds, [&] { result = desk::LoadCardTree(dm); }), u"ms"_s);
    // Every card row has a node of its own, beside the nodes above the cards, so a tree with fewer
    // nodes than the plain select had rows has lost some.
    if (!result.ok || result.tree.size() < plainRows) {
        deskbench::note(u"tree build failed: "_s + result.error);
        sqlite3_close(direct);
        return;
    }
    deskbench::report(u"tree: nodes"_s, result.tree.size(), u"nodes"_s);
    desk::CardTreeModel model;
    // Timed apart from the build: the finished tree is handed to the model anew in each round.
    deskbench::report(u"tree: hand to the view"_s, best(kRounds, [&] { model.setTree(result.tree); }), u"ms"_s);

    const desk::CardTree& tree = result.tree;
    const int top = tree.tops().front();
    int unit = -1;
    // Looks for the first top that has children and goes down two levels from it, to the first
    // child of its first child, which serves as the unit in the second case.
    for (int t : tree.tops()) {
        if (!tree.node(t).children.empty()) {
            unit = tree.node(tree.node(t).children.front()).children.front();
            break;
        }
    }
    struct Case {
        QString name;
        int node;
    };
    for (const Case& c :
        { Case { u"details of the top node (every card)"_s, top }, Case { u"details of a unit"_s, unit } }) {
        const desk::CardDetailsQuery query = desk::CardDetailsFor(tree, c.node);
        qsizetype rows = 0;
        // The values go along as parameters here. rows keeps the count of the last round for the
        // report.
        const double module = best(kRounds, [&] { rows = dm.Query(query.statement, query.params).size(); });
        // The plain select carries the same values written in.
        QString sql = desk::TDataModule1::translate(query.statement);
        for (const auto& [key, value] : query.params)
            sql.replace(u":"_s + key,
                value.typeId() == QMetaType::QString ? u"'"_s + value.toString() + u"'"_s : value.toString());
        const double plain = best(kRounds, [&] { plainSelect(direct, sql); });
        deskbench::report(c.name + u": plain select"_s, plain, u"ms"_s);
        deskbench::report(c.name + u": data module, %1 rows"_s.arg(rows), module, u"ms"_s);
    }
    sqlite3_close(direct);
}

const deskbench::Registrar registrar("cardtree", run);

} // namespace
