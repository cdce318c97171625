#include "SwipeRows.h"

#include "BenchSqlite.h"

#include "data/SqlDialect.h"

#include <QElapsedTimer>

#include <sqlite3.h>

namespace deskbench {

namespace {

const QDate kExpiry(2027, 12, 31);

const char* const kInsertSwipe = "insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, FangHao, "
                                 "XinMing, DongHao, DanYuanHao, ExpDate) values (?,?,?,?,?,?,?,?,?,?)";
const char* const kTopFifteen = "select * from HistReadCard order by idx desc limit 15";

// One swipe row as the intake stores it for card i read at building 1, unit 1.
void bindSwipe(sqlite3_stmt* st, int card, const QDateTime& occur)
{
    bindText(st, 1, QStringLiteral("注册卡"));
    bindText(st, 2, desk::dialect::storedDateTime(occur));
    bindText(st, 3, cardNumber(card));
    sqlite3_bind_int(st, 4, 1);
    sqlite3_bind_int(st, 5, 1);
    sqlite3_bind_int(st, 6, 101 + card % 997);
    bindText(st, 7, QStringLiteral("住户") + QString::number(card));
    sqlite3_bind_int(st, 8, 1 + card % 50);
    sqlite3_bind_int(st, 9, 1 + (card / 50) % 4);
    bindText(st, 10, desk::dialect::storedDateTime(QDateTime(kExpiry, QTime(0, 0, 1))));
}

} // namespace

bool fillSwipeStore(const QString& path, int swipes, int cards, const QDateTime& lastOccur)
{
    sqlite3* db = openC(path);
    if (!db)
        return false;
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* swipe = nullptr;
    bool ok = execC(db, "BEGIN")
        && sqlite3_prepare_v2(db,
               "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, ExpDate) values (?,?,?,?,?,?)",
               -1, &card, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db, kInsertSwipe, -1, &swipe, nullptr) == SQLITE_OK;
    const QString expiry = desk::dialect::storedDate(kExpiry);
    for (int i = 0; ok && i < cards; ++i) {
        sqlite3_bind_int(card, 1, 1 + i % 50);
        sqlite3_bind_int(card, 2, 1 + (i / 50) % 4);
        sqlite3_bind_int(card, 3, 101 + i % 997);
        bindText(card, 4, cardNumber(i));
        bindText(card, 5, QStringLiteral("住户") + QString::number(i));
        bindText(card, 6, expiry);
        ok = sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK;
    }
    const QDateTime start = lastOccur.addSecs(-static_cast<qint64>(swipes));
    for (int i = 0; ok && i < swipes; ++i) {
        bindSwipe(swipe, i % cards, start.addSecs(i));
        ok = sqlite3_step(swipe) == SQLITE_DONE && sqlite3_reset(swipe) == SQLITE_OK;
    }
    sqlite3_finalize(card);
    sqlite3_finalize(swipe);
    ok = ok && execC(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

double rawSwipeRate(const QString& path, int count, int cards, int& counter, const QDateTime& occur)
{
    sqlite3* db = openC(path);
    if (!db)
        return 0;
    sqlite3_stmt* swipe = nullptr;
    sqlite3_stmt* top = nullptr;
    if (sqlite3_prepare_v2(db, kInsertSwipe, -1, &swipe, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, kTopFifteen, -1, &top, nullptr) != SQLITE_OK) {
        sqlite3_finalize(swipe);
        sqlite3_close(db);
        return 0;
    }
    QElapsedTimer t;
    t.start();
    int done = 0;
    for (; done < count; ++done, ++counter) {
        bindSwipe(swipe, (counter * 7919) % cards, occur.addSecs(counter));
        if (sqlite3_step(swipe) != SQLITE_DONE || sqlite3_reset(swipe) != SQLITE_OK)
            break;
        int rows = 0;
        while (sqlite3_step(top) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(top);
        if (rows != 15)
            break;
    }
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    sqlite3_finalize(swipe);
    sqlite3_finalize(top);
    sqlite3_close(db);
    return done / seconds;
}

} // namespace deskbench
