#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// The station's statements are written in the dialect of its original
// database engine; the data store runs them on SQLite. This unit turns the
// handful of constructs the program speaks into SQLite and defines how dates
// and times are stored.
//
// Date and time storage: every date/time column holds ISO 8601 text
// "yyyy-MM-dd HH:mm:ss" (seconds, no fraction, no zone: local station time).
// A date alone is stored as "yyyy-MM-dd 00:00:00". Text of this shape sorts in
// time order, so comparisons such as `ExpDate < #2026/12/31#` work by plain
// text order once the literal is written the same way. Bound QDate and
// QDateTime values are converted to this text by `bindable`; read values back
// with `readDateTime` / `readDate`.
//
// Constructs translated (keywords without regard to case; text inside quoted
// literals is left alone except where the literal itself is the construct):
//   select [distinct] top N ...          → select [distinct] ... limit N
//   datevalue('yyyy/mm/dd')              → 'yyyy-mm-dd 00:00:00'
//   #yyyy/mm/dd# / #yyyy/mm/dd hh:nn:ss# → 'yyyy-mm-dd hh:nn:ss'
//   'yyyy/mm/dd' / 'yyyy/mm/dd hh:nn:ss' → the same value in the stored form
//   true / false                          → 1 / 0
//   in CREATE and ALTER statements:
//     COUNTER [PRIMARY KEY]              → INTEGER PRIMARY KEY AUTOINCREMENT
//     YesNo                              → INTEGER NOT NULL DEFAULT 0
//     short                              → INTEGER
//     smalldatetime, datetime            → TEXT
//     char(n)                            → TEXT
//   alter table T add [column] a X, b Y  → one ALTER TABLE T ADD COLUMN per
//                                           column (run all-or-none)
namespace desk::dialect {

// The stored text of a date (midnight) and of a date and time.
QString storedDate(const QDate& date);
QString storedDateTime(const QDateTime& dateTime);

// The value to bind: QDate and QDateTime become their stored text; an invalid
// date becomes NULL; every other value is returned unchanged.
QVariant bindable(const QVariant& value);

// Parses a stored value (also the "yyyy/mm/dd[ hh:nn:ss]" form the program
// writes in literals, and QDate/QDateTime values); invalid when it is none.
QDateTime readDateTime(const QVariant& value);
QDate readDate(const QVariant& value);

// The SQLite statements for one statement of the program: usually one, several
// for a multi-column ALTER (to be applied together or not at all).
QStringList translate(const QString& statement);

// True for CREATE, ALTER and DROP statements (they change the schema).
bool isSchemaChange(const QString& statement);

} // namespace desk::dialect
