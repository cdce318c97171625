#include "DatabaseBackup.h"

#include "data/DataModule.h"
#include "shell/OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace desk {

namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMdd-hhmmss");

// "MyData-<tag>-yyyyMMdd-hhmmss[-n].GRes"
const QRegularExpression& copyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^MyData-(backup|daily|before-restore|before-import)-(\\d{8}-\\d{6})(?:-\\d+)?\\.GRes$"));
    return pattern;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A name in `folder` that no file has yet.
QString freeCopyPath(const QString& folder, CopyKind kind, const QDateTime& at)
{
    const QDir dir(folder);
    const QString name = CopyFileName(kind, at);
    QString path = dir.filePath(name);
    const QString stem = QFileInfo(name).completeBaseName();
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.GRes").arg(stem).arg(n));
    return path;
}

qint64 databaseBytes(const QString& path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// Whether a file can be made in `folder`: the permission bits alone do not
// say it (the owner of the process, a read-only mount).
bool canWriteInto(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString CopyKindTag(CopyKind kind)
{
    switch (kind) {
    case CopyKind::Manual:
        return QStringLiteral("backup");
    case CopyKind::Daily:
        return QStringLiteral("daily");
    case CopyKind::BeforeRestore:
        return QStringLiteral("before-restore");
    case CopyKind::BeforeImport:
        return QStringLiteral("before-import");
    }
    return {};
}

QString CopyFileName(CopyKind kind, const QDateTime& at)
{
    return QStringLiteral("MyData-%1-%2.GRes").arg(CopyKindTag(kind), at.toString(kTimeFormat));
}

QDateTime CopyTimeFromName(const QString& fileName)
{
    const QRegularExpressionMatch m = copyPattern().match(fileName);
    if (!m.hasMatch())
        return {};
    return QDateTime::fromString(m.captured(2), kTimeFormat);
}

BackupResult BackupDatabase(TDataModule1& db, const QString& folder, CopyKind kind, const QDateTime& now)
{
    BackupResult result;
    if (!db.isOpen()) {
        result.error = QStringLiteral("数据库未打开");
        return result;
    }
    // Before any folder is made: there is no file to copy into it.
    if (db.engine() == dialect::SqlEngine::PostgreSQL) {
        result.error = kServerDatabaseNoFileCopy;
        return result;
    }
    if (folder.isEmpty()) {
        result.error = QStringLiteral("没有选择文件夹");
        return result;
    }
    if (!QFileInfo(folder).isDir() && !MakeOwnerDirectory(folder)) {
        result.error = QStringLiteral("无法创建文件夹 %1").arg(native(folder));
        return result;
    }
    if (!canWriteInto(folder)) {
        result.error = QStringLiteral("文件夹 %1 不能写入（只读或没有权限）").arg(native(folder));
        return result;
    }
    const qint64 needed = databaseBytes(db.filePath());
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed) {
        result.error = QStringLiteral("文件夹 %1 所在的磁盘空间不足：需要约 %2 MB，只剩 %3 MB")
                           .arg(native(folder))
                           .arg((needed + 1048575) / 1048576)
                           .arg(storage.bytesAvailable() / 1048576);
        return result;
    }
    const QString path = freeCopyPath(folder, kind, now);
    QString why;
    if (!db.backupTo(path, &why)) {
        // backupTo leaves no file behind; a file it could not remove would
        // pass for a copy.
        RemoveDatabaseFiles(path);
        result.error
            = QStringLiteral("无法在文件夹 %1 中写入 %2：%3").arg(native(folder), QFileInfo(path).fileName(), why);
        return result;
    }
    result.ok = true;
    result.path = path;
    return result;
}

QString BackupMessage(const BackupResult& result)
{
    if (result.ok)
        return QStringLiteral("数据库已备份到\n%1").arg(native(result.path));
    if (result.error == kServerDatabaseNoFileCopy) // no folder would help
        return QStringLiteral("备份失败：%1。").arg(result.error);
    return QStringLiteral("备份失败：%1。\n没有留下不完整的备份文件。请换一个可写入、空间足够的文件夹再试。")
        .arg(result.error);
}

QStringList DailyCopies(const QString& folder)
{
    QStringList copies;
    const QString prefix = QStringLiteral("MyData-") + CopyKindTag(CopyKind::Daily) + QStringLiteral("-");
    const QFileInfoList entries = QDir(folder).entryInfoList(
        { prefix + QStringLiteral("*.GRes") }, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& info : entries) {
        if (info.fileName().startsWith(prefix) && CopyTimeFromName(info.fileName()).isValid())
            copies << info.absoluteFilePath();
    }
    // The names sort by their time; "-n" of the same second sorts after.
    std::sort(copies.begin(), copies.end(), [](const QString& a, const QString& b) {
        const QDateTime ta = CopyTimeFromName(QFileInfo(a).fileName());
        const QDateTime tb = CopyTimeFromName(QFileInfo(b).fileName());
        return ta != tb ? ta < tb : a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return copies;
}

DailyBackupResult DailyBackup(TDataModule1& db, const QString& saveFolder, const QDateTime& now, int keep)
{
    DailyBackupResult result;
    result.backup.ok = true;
    // The server's own backups keep a shared database; a daily refusal in
    // every station's log would say nothing new.
    if (keep <= 0 || db.engine() == dialect::SqlEngine::PostgreSQL)
        return result;
    QStringList copies = DailyCopies(saveFolder);
    const bool todayDone = std::any_of(copies.cbegin(), copies.cend(),
        [&](const QString& copy) { return CopyTimeFromName(QFileInfo(copy).fileName()).date() == now.date(); });
    if (!todayDone) {
        result.backup = BackupDatabase(db, saveFolder, CopyKind::Daily, now);
        result.made = result.backup.ok;
        if (!result.backup.ok)
            return result; // the old copies stay when no new one was made
        copies = DailyCopies(saveFolder);
    }
    while (copies.size() > keep) {
        const QString oldest = copies.takeFirst();
        if (QFile::remove(oldest))
            result.pruned << oldest;
        else
            result.pruneFailures << oldest;
    }
    return result;
}

bool CountRows(TDataModule1& db, CopyCounts* counts, QString* error)
{
    const std::pair<const char*, qint64*> tables[] = { { "ZhuHuCard", &counts->cards },
        { "ZhuHuXinXi", &counts->residents }, { "HistReadCard", &counts->swipes }, { "Operator", &counts->operators } };
    for (const auto& [table, count] : tables) {
        const SqlRows rows = db.Query(QStringLiteral("select count(*) from ") + QLatin1String(table));
        if (!rows.ok || rows.isEmpty()) {
            if (error)
                *error = rows.error;
            return false;
        }
        *count = rows.rows[0][0].toLongLong();
    }
    return true;
}

StagedCopy StageCopy(const QString& source, const QString& staged, const QString& liveDatabase)
{
    StagedCopy copy;
    copy.source = source;
    copy.staged = staged;
    const auto refuse = [&](const QString& why) {
        RemoveDatabaseFiles(staged);
        copy.ok = false;
        copy.error = why;
        return copy;
    };
    const QFileInfo info(source);
    if (!info.isFile())
        return refuse(QStringLiteral("文件 %1 不存在").arg(native(source)));
    if (info.canonicalFilePath() == QFileInfo(liveDatabase).canonicalFilePath())
        return refuse(QStringLiteral("%1 就是当前正在使用的数据库，不能用它恢复").arg(native(source)));
    RemoveDatabaseFiles(staged);
    if (!QFile::copy(source, staged))
        return refuse(QStringLiteral("无法把 %1 复制到 %2").arg(native(source), native(staged)));
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    {
        TDataModule1 check;
        const OpenResult opened = check.open(staged);
        if (!opened.ok) {
            check.close();
            // The refusal names the staged file; the operator chose the source.
            QString why = opened.error;
            why.replace(native(staged), native(source));
            if (why.contains(QStringLiteral("malformed")))
                why = QStringLiteral("文件 %1 已损坏或不完整，不能用来恢复").arg(native(source));
            return refuse(why);
        }
        const SqlRows whole = check.Query(QStringLiteral("PRAGMA quick_check"));
        if (!whole.ok || whole.isEmpty() || whole.rows[0][0].toString() != QStringLiteral("ok")) {
            check.close();
            return refuse(QStringLiteral("文件 %1 已损坏或不完整，不能用来恢复").arg(native(source)));
        }
        QString why;
        if (!CountRows(check, &copy.counts, &why)) {
            check.close();
            return refuse(QStringLiteral("文件 %1 的数据无法读取：%2").arg(native(source), why));
        }
        check.close();
    }
    copy.takenAt = CopyTimeFromName(info.fileName());
    if (!copy.takenAt.isValid())
        copy.takenAt = info.lastModified();
    copy.ok = true;
    return copy;
}

QString RestoreQuestion(const StagedCopy& copy)
{
    return QStringLiteral(
        "用备份 %1 恢复数据库？\n\n备份时间：%2\n卡片：%3 张\n住户：%4 条\n刷卡记录：%5 条\n操作员：%6 人\n\n"
        "当前数据库会先另存到 save 文件夹；恢复之后需要重新登录。")
        .arg(native(copy.source), copy.takenAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(copy.counts.cards)
        .arg(copy.counts.residents)
        .arg(copy.counts.swipes)
        .arg(copy.counts.operators);
}

QString ReplacedDatabasePath(const QString& liveDatabase)
{
    return liveDatabase + QStringLiteral(".replaced");
}

bool RecoverInterruptedSwap(const QString& liveDatabase)
{
    const QString replaced = ReplacedDatabasePath(liveDatabase);
    if (QFileInfo::exists(liveDatabase) || !QFileInfo::exists(replaced))
        return false;
    return QFile::rename(replaced, liveDatabase);
}

void RemoveDatabaseFiles(const QString& path)
{
    for (const QString& file :
        { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal") })
        QFile::remove(file);
}

} // namespace desk
