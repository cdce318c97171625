#pragma once

#include "JetFile.h"
#include "data/DataModule.h"

#include <QList>
#include <QString>

namespace desk {

class DataLocation;

// Rows of one table: what the old file's definition says it holds, what was
// read from it and what went into the new database. Any difference stops the
// migration.
struct MigratedTable {
    QString name;
    int expected = 0;
    int read = 0;
    int written = 0;
    QString note;
    bool matches() const { return expected == read && read == written; }
};

struct MigrationReport {
    bool ok = false;
    QString error; // why it stopped; empty when ok
    QString source;
    QString target;
    QString keptAs; // where the old file was put aside (start-up migration)
    QList<MigratedTable> tables;
    QList<JetCellNote> notes;
    // The whole report as text lines, for the file in "Log/" and the window.
    QStringList lines() const;
};

// Progress of a migration, table by table; the window's side.
class MigrationObserver {
public:
    virtual ~MigrationObserver() = default;
    virtual void tableStarted(const QString& table, int rows)
    {
        Q_UNUSED(table)
        Q_UNUSED(rows)
    }
    virtual void rowsDone(int done, int rows)
    {
        Q_UNUSED(done)
        Q_UNUSED(rows)
    }
};

// Builds a new station database at `target` (which must not exist) from an
// old station's Jet file: every table with the same rows, keys and values,
// the station's later columns and tables added by the upgrade. Operator
// passwords stored in the clear are hashed by `hashPassword` on the way. The
// old file is only read. On any error, or when a table's counts differ, the
// target is removed and the report says why.
MigrationReport MigrateJetDatabase(const QString& source, const QString& target,
    const TDataModule1::PasswordHasher& hashPassword, MigrationObserver* observer = nullptr);

// The start-up migration of a station whose MyData.GRes is an old station's
// Jet file: the new database is built beside it, the old file is moved to
// "save/" under a dated name that never overwrites another, and the new one
// takes its place. The report is also written to "Log/". Nothing is moved
// unless the migration matched in every table.
MigrationReport MigrateStationDatabase(const DataLocation& location, const TDataModule1::PasswordHasher& hashPassword,
    MigrationObserver* observer = nullptr);

// Writes the report's lines to "Log/数据迁移-<date time>.txt" (UTF-8); the
// file's path, or empty when it could not be written.
QString WriteMigrationReport(const DataLocation& location, const MigrationReport& report);

} // namespace desk
