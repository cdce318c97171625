#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace desk {

class TDataModule1;

// What "初始化数据库" needs besides the database.
struct InitialiseRequest {
    // Where the copy made before anything is deleted goes (the data
    // folder's "save"); created when missing.
    QString backupDirectory;
    // The password the administrator "0001" gets, and the maintainer "8888"
    // when the database holds no password for it.
    QString defaultPassword;
    // The operator who asks: the station can only be closed by signing out
    // with this code afterwards.
    QString signedInCode;
    // The time written into the copy's name.
    QDateTime now;
};

enum class InitialiseOutcome {
    Done, // every table emptied, both operators created, the copy kept
    Refused, // the signed-in operator would not exist afterwards; nothing done
    BackupFailed, // no copy could be made; nothing deleted
    Failed, // a statement failed; everything rolled back, the copy kept
};

struct InitialiseResult {
    InitialiseOutcome outcome = InitialiseOutcome::Failed;
    QString backupPath; // the copy, when one was made
    QString statement; // Failed: the statement that failed
    QString error; // the engine's or the file system's reason

    bool ok() const { return outcome == InitialiseOutcome::Done; }
};

// The tables the initialisation empties, as the deletes that run, in order.
QStringList InitialiseDeleteStatements();

// The copy's file name for a time: "MyData-yyyyMMdd-hhmmss.GRes".
QString InitialiseBackupName(const QDateTime& at);

// Empties the station's tables and creates the maintainer "8888" (level 4,
// its password kept; the default password when it has none) and the
// administrator "0001" (level 3, the default password). Before anything is
// deleted, a consistent copy of the database is written into the backup
// folder. The deletes and inserts run in one transaction: either all of them
// hold, or the database is left as it was. A failed statement is written to
// the database's operation log as "执行错误：" + statement and the engine's
// message. No box is shown; InitialiseMessage says what happened.
InitialiseResult InitialiseDatabase(TDataModule1& db, const InitialiseRequest& request);

// The box text for a result: "初始化数据库完成!" and where the copy is, or
// what failed and that nothing was changed.
QString InitialiseMessage(const InitialiseResult& result);

// "更新数据库": adds the expiry column to the swipe history.
enum class UpdateOutcome {
    Added,
    AlreadyThere, // nothing to do
    Failed, // reported by the statement executor
};
UpdateOutcome UpdateDatabase(TDataModule1& db);
// "操作完成", with a second line when nothing was to do; empty for Failed.
QString UpdateMessage(UpdateOutcome outcome);

} // namespace desk
