#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace deskbench {

// Small helpers for the benchmarks' direct side: the engine's C interface
// with the station's durability (write-ahead journal, every commit synced).
QString cardNumber(int i);
bool execC(sqlite3* db, const char* sql);
sqlite3* openC(const QString& path);
void bindText(sqlite3_stmt* st, int index, const QString& text);

} // namespace deskbench
