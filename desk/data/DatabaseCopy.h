#pragma once

#include "DataModule.h"
#include "shell/StationOptions.h"

#include <QList>
#include <QString>

#include <functional>

namespace desk {

// One table of a copy: its rows in the source and, after the copy, in the
// target. A table the source does not have must be empty in the target.
struct CopiedTable {
    QString table;
    bool inSource = true;
    qint64 source = -1;
    qint64 target = -1;
    bool matches() const { return inSource ? source >= 0 && source == target : target == 0; }
};

// What a copy did. Unless `ok`, the target holds nothing of the copy and
// `error` says why (naming the table when one was at fault).
struct CopyReport {
    bool ok = false;
    bool cancelled = false;
    QString error;
    QString failedTable;
    QList<CopiedTable> tables;
    qint64 rows = 0; // rows written before the end or the failure
    QString keptAside; // an existing target file moved aside before the new one took its name
    // The report as the operator reads (and copies) it: one line per table.
    QString text() const;
};

// Rows done and rows in all; false stops the copy (it is then rolled back).
using CopyProgress = std::function<bool(qint64 done, qint64 total, const QString& table)>;

// Copies every table of `source` into `target`, rows, key values and stored
// values unchanged, in one transaction on the target. The target must hold
// the station's tables (made by the creation script and the upgrade) and
// nothing else than the two built-in operators a new database gets; those
// give way to the source's operators. Every column of the source must exist
// in the target. The source is read in one consistent state (a read
// transaction; on a server a repeatable-read one), so a station writing to it
// meanwhile does not tear the copy. After the rows, the counts per table are
// compared; on any difference, error or cancel everything is rolled back. On
// the server, each identity key then continues after the highest key copied.
CopyReport CopyTables(TDataModule1& source, TDataModule1& target, const CopyProgress& progress = {});

// One side of a copy: the station's file or a database on a server, as
// `[Database]` in Desk.ini names it (`options.engine`).
struct DatabaseEnd {
    DatabaseOptions options;
    QString file; // the SQLite file when options.engine is SQLite
    bool isServer() const { return options.engine == DatabaseOptions::Engine::PostgreSQL; }
    // "文件 /path" or "数据库服务器 host:port/db" (never a password).
    QString display() const;
};

// Opens both sides and copies. A source file must exist and a source
// database on a server must hold the station's tables (it is not changed). A
// target file is written under a temporary name and takes its name only when
// the copy is complete; an existing file of that name is refused unless
// `replaceFile`, in which case it is moved aside as
// "<name>.<yyyyMMdd-hhmmss>.bak" first. A target database on a server is
// opened as a station opens it (the station's tables made when it is empty)
// and must then be empty. `hashPassword` stores the built-in operators of a
// new target as the station does (they are replaced by the copy).
CopyReport CopyDatabase(const DatabaseEnd& from, const DatabaseEnd& to,
    const TDataModule1::PasswordHasher& hashPassword = {}, const CopyProgress& progress = {}, bool replaceFile = false);

} // namespace desk
