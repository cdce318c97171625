/*
 * Opens a station database directly on SQLite's C interface for the benchmarks and feeds it
 * statements and text; a connection from openC belongs to the caller, who ends it with
 * sqlite3_close, and a failed execC prints a note.
 */
#include "BenchSqlite.h"

#include "Bench.h"

#include <sqlite3.h>

namespace deskbench {

// 7 becomes 0000000007.
QString cardNumber(int i)
{
    return QString::number(i).rightJustified(10, QLatin1Char('0'));
}

bool execC(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        note(QStringLiteral("engine error: ") + QString::fromUtf8(err ? err : "?") + QStringLiteral(" in ")
            + QString::fromUtf8(sql));
        sqlite3_free(err);
        return false;
    }
    return true;
}

sqlite3* openC(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || !execC(db, "PRAGMA journal_mode=WAL") || !execC(db, "PRAGMA synchronous=FULL")) {
        // A failed open can still leave a handle behind; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void bindText(sqlite3_stmt* st, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone on return.
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace deskbench
