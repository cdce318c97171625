#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace desk {

class TDataModule1;

// The station's own copies of its database are named
// "MyData-<kind>-yyyyMMdd-hhmmss.GRes" (with "-1", "-2", ... when two fall
// into one second), so that the daily pruning recognises its own files and
// nothing else.
enum class CopyKind {
    Manual, // "备份数据库"
    Daily, // the first start of a day
    BeforeRestore, // the current database, kept aside before a restore
    BeforeImport, // the same before an old station's data is swapped in
};
QString CopyKindTag(CopyKind kind);
QString CopyFileName(CopyKind kind, const QDateTime& at);
// The time in a copy's name; invalid when the name is not one of ours.
QDateTime CopyTimeFromName(const QString& fileName);

struct BackupResult {
    bool ok = false;
    QString path; // the copy, when one was made
    QString error; // what went wrong, naming the folder
};

// A consistent copy of the open database in `folder` (created when
// missing) through the engine's online backup: every row committed before
// it started, while the station goes on storing swipes. A folder that
// cannot be written or has too little space is refused up front; a copy
// that fails on the way leaves no file behind.
BackupResult BackupDatabase(TDataModule1& db, const QString& folder, CopyKind kind, const QDateTime& now);
// The box text: where the copy is, or why there is none.
QString BackupMessage(const BackupResult& result);

struct DailyBackupResult {
    bool made = false; // a copy was written this time
    BackupResult backup;
    QStringList pruned; // the old daily copies removed
    QStringList pruneFailures; // daily copies that could not be removed
};

// The daily copy into `saveFolder`: made when no daily copy of today's date
// is there yet, then only the newest `keep` daily copies stay. `keep` 0
// makes and removes nothing. Files that are not daily copies of ours are
// never touched.
DailyBackupResult DailyBackup(TDataModule1& db, const QString& saveFolder, const QDateTime& now, int keep);
// The daily copies in a folder, oldest first.
QStringList DailyCopies(const QString& folder);

// Row counts a restore names in its question.
struct CopyCounts {
    qint64 cards = 0; // ZhuHuCard
    qint64 residents = 0; // ZhuHuXinXi
    qint64 swipes = 0; // HistReadCard
    qint64 operators = 0; // Operator
};

struct StagedCopy {
    bool ok = false;
    QString error;
    QString source; // the file the operator chose
    QString staged; // the checked copy of it, ready to be swapped in
    QDateTime takenAt; // from the copy's name, else the file's time
    CopyCounts counts;
};

// Copies a chosen backup to `staged` (beside the live database) and checks
// the copy: a database of this engine holding the station's tables, whole
// (the engine's own check passes), not the live database itself. The
// chosen file is only read. On refusal `staged` is removed and `error`
// says why.
StagedCopy StageCopy(const QString& source, const QString& staged, const QString& liveDatabase);
// The counts of an open station database; false when a table cannot be read.
bool CountRows(TDataModule1& db, CopyCounts* counts, QString* error = nullptr);
// The restore's confirmation, naming the copy, its date and its counts.
QString RestoreQuestion(const StagedCopy& copy);

// Where the live database waits while another file is moved into its
// place. A swap cut short between the two moves (power lost) leaves the
// live file missing and this one present: start-up moves it back instead of
// making a new, empty database. True when it did.
QString ReplacedDatabasePath(const QString& liveDatabase);
bool RecoverInterruptedSwap(const QString& liveDatabase);

// Removes a database file and its journal files.
void RemoveDatabaseFiles(const QString& path);

} // namespace desk
