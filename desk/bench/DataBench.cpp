// Data store figures: the statement rate through the data module (dialect,
// bound values, result rows) against the same statements on the engine's C
// interface with the same durability, and the start-up history purge.
#include "Bench.h"
#include "BenchSqlite.h"

#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/SqlDialect.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// The swipes of setup lie in this year; the purge cut-off is after it, the
// rows the rate runs add are after the cut-off.
const QDate kOldYear(2025, 1, 1);
// Only rows dated before this day count as old for the purge. Setup stays below it and the rate
// runs write from kNow onwards, so moving any of these three dates past another changes what the
// purge removes.
const QDate kCutoff(2026, 1, 1);
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0, 0));

using deskbench::bindText;
using deskbench::cardNumber;
using deskbench::execC;
using deskbench::openC;

// Fills the upgraded schema in one transaction on prepared statements.
bool fill(const QString& path, int swipes, int cards)
{
    // The fill works on its own connection and does not go through the data module. The tables
    // must already be there, because the prepares below fail on a missing table.
    sqlite3* db = openC(path);
    if (!db)
        return false;
    // Without an open transaction SQLite would commit each insert by itself, and setup would take
    // far longer than the figures it prepares for.
    bool ok = execC(db, "BEGIN");
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* auth = nullptr;
    sqlite3_stmt* swipe = nullptr;
    // The chain stops at the first statement that fails to compile, and the handles after it stay
    // null. The loops are then skipped and the finalize calls below accept the nulls.
    ok = ok
        && sqlite3_prepare_v2(db,
               "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, ExpDate) values (?,?,?,?,?,?)",
               -1, &card, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db,
               "insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) values (?,?,?,0,1)", -1,
               &auth, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db,
               "insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, DongHao, DanYuanHao, FangHao, "
               "XinMing, ExpDate) values (?,?,?,?,?,?,?,?,?,?)",
               -1, &swipe, nullptr)
            == SQLITE_OK;
    const QString expiry = desk::dialect::storedDate(QDate(2027, 12, 31));
    for (int i = 0; ok && i < cards; ++i) {
        // Cards spread over 50 buildings of four units, so the pairs repeat after 200 cards. Card
        // 57 gets building 8, unit 2 and room 158; card 200 is back in building 1, unit 1.
        const int building = 1 + i % 50, unit = 1 + (i / 50) % 4, room = 101 + i % 997;
        sqlite3_bind_int(card, 1, building);
        sqlite3_bind_int(card, 2, unit);
        sqlite3_bind_int(card, 3, room);
        bindText(card, 4, cardNumber(i));
        bindText(card, 5, u"住户"_s + QString::number(i));
        bindText(card, 6, expiry);
        // The reset has to come before the next round's binds, since SQLite refuses to bind to a
        // statement that has been stepped and not reset. Bound values survive a reset, but each
        // round overwrites them all.
        ok = sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK;
        // The authorisation goes to the same building and unit as the card's own row. The indexes
        // follow the column order of the insert, where CardID comes first.
        sqlite3_bind_int(auth, 2, building);
        sqlite3_bind_int(auth, 3, unit);
        bindText(auth, 1, cardNumber(i));
        ok = ok && sqlite3_step(auth) == SQLITE_DONE && sqlite3_reset(auth) == SQLITE_OK;
    }
    const QDateTime start(kOldYear, QTime(0, 0));
    // Whole seconds between swipes, rounded down so that the last one stays inside the 365 days.
    // With 1,000,000 swipes the step is 31 s and the last row falls in late December 2025. Up to
    // 31,536,000 swipes fit this way; beyond that the lower bound of 1 s takes over.
    const qint64 step = std::max<qint64>(1, 365LL * 86400 / std::max(1, swipes));
    for (int i = 0; ok && i < swipes; ++i) {
        bindText(swipe, 1, u"有效卡"_s);
        bindText(swipe, 2, desk::dialect::storedDateTime(start.addSecs(i * step)));
        // Swipes go round the cards in turn, so with 100,000 cards swipe 100,000 belongs to card 0
        // again. The lower bound of 1 keeps the remainder defined when there are no cards.
        bindText(swipe, 3, cardNumber(i % std::max(1, cards)));
        sqlite3_bind_int(swipe, 4, 1 + i % 50);
        sqlite3_bind_int(swipe, 5, 1 + i % 4);
        sqlite3_bind_int(swipe, 6, 1 + i % 50);
        sqlite3_bind_int(swipe, 7, 1 + i % 4);
        sqlite3_bind_int(swipe, 8, 101 + i % 997);
        bindText(swipe, 9, u"住户"_s);
        bindText(swipe, 10, expiry);
        ok = sqlite3_step(swipe) == SQLITE_DONE && sqlite3_reset(swipe) == SQLITE_OK;
    }
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(card);
    sqlite3_finalize(auth);
    sqlite3_finalize(swipe);
    // The commit runs only if each row went in. After a failure the transaction is still open, and
    // closing the connection rolls it back, so no half-filled tables remain.
    ok = ok && execC(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The statements of one round, as the program issues them.
struct Round {
    // The order of the placeholders matters: SQLite numbers them as they first appear, and
    // Direct::run binds by number. CardID is 3, FangHao is 6 and DongHao is 8, so a change here
    // needs the same change there.
    QString insertSwipe
        = u"insert into HistReadCard (opt,occur,CardID,trgDongHao,trgDanYuanHao,FangHao,XinMing,DongHao,DanYuanHao,expdate) values (:opt,:occur,:CardID,:trgDongHao,:trgDanYuanHao,:FangHao,:XinMing,:DongHao,:DanYuanHao,:expdate)"_s;
    QString cardLookup = u"select * from ZhuHuCard where CardID=:CardID"_s;
    // "top 15" and the date between # signs in the next statement are Access SQL, which SQLite
    // does not parse. Both sides therefore depend on the translation: Direct calls it once in
    // prepare, while runModule hands over the untranslated text each time.
    QString recent = u"select top 15 * from HistReadCard order by idx desc"_s;
    QString expired = u"select count(*) from ZhuHuCard where CardID=:CardID and ExpDate < #2026/06/01#"_s;
};

// Statements through the data module.
qint64 runModule(desk::TDataModule1& dm, int rounds, int cards, int& counter, bool writes)
{
    const Round r;
    qint64 statements = 0;
    // The counter belongs to the caller and runs on across slices, passes and both sides. Each
    // written swipe thus gets a time of its own, kNow plus counter seconds, and a new slice does
    // not start again at the same card.
    for (int k = 0; k < rounds; ++k, ++counter) {
        const QString card = cardNumber((counter * 7919) % cards);
        if (writes) {
            // The values are bound by name, so their order here is free. The times go in as
            // QDateTime, which leaves the conversion to stored text inside the measured path.
            if (!dm.Exec(r.insertSwipe,
                    { { u"opt"_s, u"有效卡"_s }, { u"occur"_s, kNow.addSecs(counter) }, { u"CardID"_s, card },
                        { u"trgDongHao"_s, 3 }, { u"trgDanYuanHao"_s, 1 }, { u"FangHao"_s, 101 },
                        { u"XinMing"_s, u"住户"_s }, { u"DongHao"_s, 3 }, { u"DanYuanHao"_s, 1 },
                        { u"expdate"_s, QDateTime(QDate(2027, 12, 31), QTime(0, 0, 1)) } }))
                qFatal("deskbench: the swipe insert failed"); // a failing store measures nothing
            // The card number is part of the text here, so the statement differs from card to
            // card. Direct::run builds its update in the same way to keep the comparison even.
            dm.ExecSql(u"update CardidNDoor set DownloadFlag=true where CardID='"_s + card
                + u"' and DongHao=3 and DanYuanHao=1"_s);
            statements += 2;
        } else {
            dm.Query(r.cardLookup, { { u"CardID"_s, card } });
            dm.Query(r.recent);
            dm.Query(r.expired, { { u"CardID"_s, card } });
            // Both sides must count alike, three statements for a read round and two for a write
            // round, or the ratio of the rates means nothing.
            statements += 3;
        }
    }
    return statements;
}

// The translated statements on the C interface, prepared once and reset per
// use (the best the engine offers), every result column read.
struct Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* recent = nullptr;
    sqlite3_stmt* expired = nullptr;

    // Compiles the four statements of Round after translation, taking the first statement that
    // each translation yields. It stops at the first failure; the handles not reached stay null.
    bool prepare(sqlite3* handle)
    {
        db = handle;
        const Round r;
        auto p = [&](const QString& sql, sqlite3_stmt** st) {
            const QByteArray s = desk::dialect::translate(sql).front().toUtf8();
            return sqlite3_prepare_v2(db, s.constData(), -1, st, nullptr) == SQLITE_OK;
        };
        return p(r.insertSwipe, &insert) && p(r.cardLookup, &lookup) && p(r.recent, &recent) && p(r.expired, &expired);
    }
    // The statements belong to this object and the connection does not. The object therefore has
    // to go before its connection is closed.
    ~Direct()
    {
        for (sqlite3_stmt* st : { insert, lookup, recent, expired })
            sqlite3_finalize(st);
    }
    static void readAll(sqlite3_stmt* st)
    {
        // The loop ends on the last row and on an error alike, as anything other than SQLITE_ROW
        // stops it.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Text is decoded into a QString so that this side also pays for the conversion
                // from UTF-8; other types are read as integers.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    (void)QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                else
                    (void)sqlite3_column_int64(st, c);
            }
        }
        // The reset makes the statement ready for its next use and ends the read it held open on
        // the database.
        sqlite3_reset(st);
    }
    qint64 run(int rounds, int cards, int& counter, bool writes)
    {
        qint64 statements = 0;
        // Converted once for the whole slice, since the expiry is the same in each row; the
        // swipe's own time is converted per round.
        const QString expiry = desk::dialect::storedDateTime(QDateTime(QDate(2027, 12, 31), QTime(0, 0, 1)));
        for (int k = 0; k < rounds; ++k, ++counter) {
            const QString card = cardNumber((counter * 7919) % cards);
            if (writes) {
                bindText(insert, 1, u"有效卡"_s);
                bindText(insert, 2, desk::dialect::storedDateTime(kNow.addSecs(counter)));
                bindText(insert, 3, card);
                sqlite3_bind_int(insert, 4, 3);
                sqlite3_bind_int(insert, 5, 1);
                sqlite3_bind_int(insert, 6, 101);
                bindText(insert, 7, u"住户"_s);
                sqlite3_bind_int(insert, 8, 3);
                sqlite3_bind_int(insert, 9, 1);
                bindText(insert, 10, expiry);
                // No transaction is open on this connection, so the step commits by itself and its
                // time includes making the row durable.
                sqlite3_step(insert);
                sqlite3_reset(insert);
                const QByteArray update = (u"update CardidNDoor set DownloadFlag=1 where CardID='"_s + card
                    + u"' and DongHao=3 and DanYuanHao=1"_s)
                                              .toUtf8();
                // Compiled anew on each round, unlike the prepared statements, because the card
                // number is in the text. It commits by itself too.
                sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr);
                statements += 2;
            } else {
                bindText(lookup, 1, card);
                readAll(lookup);
                readAll(recent);
                bindText(expired, 1, card);
                readAll(expired);
                statements += 3;
            }
        }
        return statements;
    }
};

// Runs `fn(rounds)` in slices until `seconds` have passed; statements/second.
double rate(const std::function<qint64(int)>& fn, double seconds)
{
    QElapsedTimer t;
    t.start();
    qint64 statements = 0;
    // The clock is read only between slices of 20 rounds, that is 60 read or 40 write statements,
    // so a run can go past the limit by up to one slice. The division below uses the time really
    // taken, so the overrun does not distort the rate.
    while (t.nsecsElapsed() < static_cast<qint64>(seconds * 1e9))
        statements += fn(20);
    return static_cast<double>(statements) / (static_cast<double>(t.nsecsElapsed()) / 1e9);
}

void run()
{
    const double s = deskbench::scale();
    // At scale 1 this gives 1,000,000 swipes, 100,000 cards and 2 s per turn; at 0.01 it gives
    // 10,000 swipes, 1,000 cards and the shortest turn of 0.2 s. The lower bound on cards also
    // keeps the remainder by cards defined in both runs.
    const int swipes = std::max(1000, static_cast<int>(1'000'000 * s));
    const int cards = std::max(100, static_cast<int>(100'000 * s));
    const double seconds = std::clamp(2.0 * s, 0.2, 2.0);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"MyData.GRes"_s);
    {
        desk::TDataModule1 dm;
        if (!dm.open(path).ok) {
            deskbench::note(u"cannot create the database"_s);
            return;
        }
        // Creates the tables that fill prepares its inserts against. The block then ends the
        // module's life before fill opens the same file.
        dm.UpgradeSchema();
    }
    QElapsedTimer t;
    t.start();
    if (!fill(path, swipes, cards)) {
        deskbench::note(u"cannot fill the database"_s);
        return;
    }
    deskbench::report(
        u"data setup %1 swipes, %2 cards"_s.arg(swipes).arg(cards), static_cast<double>(t.elapsed()) / 1000.0, u"s"_s);

    // (a) statement rates, module and direct alternately on the same file.
    int counter = 0;
    // Reads come first, so they meet the table as setup left it; the write turns then add rows to
    // it.
    for (const bool writes : { false, true }) {
        double module = 0, direct = 0;
        // Alternating order, so neither side always meets a warm cache.
        constexpr int passes = 4;
        for (int pass = 0; pass < passes; ++pass) {
            // Each pass gives both sides one turn: even passes start with the module, odd passes
            // with the direct statements.
            for (const bool moduleSide : { pass % 2 == 0, pass % 2 != 0 }) {
                if (moduleSide) {
                    desk::TDataModule1 dm;
                    if (!dm.open(path).ok)
                        return;
                    module += rate([&](int n) { return runModule(dm, n, cards, counter, writes); }, seconds);
                    continue;
                }
                sqlite3* db = openC(path);
                if (!db)
                    return;
                {
                    Direct d;
                    if (!d.prepare(db)) {
                        deskbench::note(u"cannot prepare the direct statements"_s);
                        sqlite3_close(db);
                        return;
                    }
                    direct += rate([&](int n) { return d.run(n, cards, counter, writes); }, seconds);
                }
                // Closed only after the inner block has destroyed Direct and with it the open
                // statements.
                sqlite3_close(db);
            }
        }
        const QString kind = writes ? u"writes (durable commits)"_s : u"reads"_s;
        deskbench::report(u"data module %1"_s.arg(kind), module / passes, u"statements/s"_s);
        deskbench::report(u"data direct C interface %1"_s.arg(kind), direct / passes, u"statements/s"_s);
        // Both sums cover the same number of passes, so the ratio needs no division. A module rate
        // of 30,000 against 40,000 direct reads as 75 %.
        deskbench::report(u"data module/direct %1 (target >= 50)"_s.arg(kind), 100.0 * module / direct, u"%"_s);
    }

    // (c) the start-up purge of the old swipes.
    desk::TDataModule1 dm;
    if (!dm.open(path).ok)
        return;
    const int before = dm.Query(u"select count(*) as n from HistReadCard"_s).value(0, u"n"_s).toInt();
    // The clock restarts after the first count and is read before the second, so only the purge
    // statements are timed.
    t.restart();
    for (const QString& sql : desk::HistoryPurgeStatements(kCutoff))
        dm.ExecSql(sql);
    const double purge = static_cast<double>(t.elapsed()) / 1000.0;
    const int after = dm.Query(u"select count(*) as n from HistReadCard"_s).value(0, u"n"_s).toInt();
    // The removed rows are the difference of the two counts. The rows kept are those the write
    // turns added after the cut-off.
    deskbench::report(u"data purge of %1 old swipes (%2 kept)"_s.arg(before - after).arg(after), purge, u"s"_s);
}

const deskbench::Registrar registrar("data", run);

} // namespace
