#include "StationRuntime.h"

#include "cards/CardRegister.h"
#include "operators/Password.h"
#include "registry/RegistryChanged.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The database-file side of the runtime: the daily copy at the start of a
// session, and another database swapped in for the live one.
namespace desk {

// The first start of a day copies the database into "save/" before the
// day's work begins, and the oldest daily copies beyond the kept count go.
void StationRuntime::makeDailyBackup()
{
    m_dailyBackup = DailyBackup(*m_db, m_location.saveDirectory(), clock().now(), m_setup.options.backupKeep);
    if (m_dailyBackup.made)
        m_opLog->Write(QStringLiteral("每日备份: ") + QDir::toNativeSeparators(m_dailyBackup.backup.path));
    else if (!m_dailyBackup.backup.ok)
        m_opLog->Write(QStringLiteral("每日备份失败: ") + m_dailyBackup.backup.error);
    for (const QString& failed : m_dailyBackup.pruneFailures)
        m_opLog->Write(QStringLiteral("旧的每日备份无法删除: ") + QDir::toNativeSeparators(failed));
}

ReplaceResult StationRuntime::replaceDatabase(const QString& staged, CopyKind keepAsideAs)
{
    ReplaceResult result;
    if (!m_db || !m_db->isOpen()) {
        RemoveDatabaseFiles(staged);
        result.error = QStringLiteral("数据库未打开");
        return result;
    }
    const QString live = m_location.databaseFile();
    const BackupResult aside = BackupDatabase(*m_db, m_location.saveDirectory(), keepAsideAs, clock().now());
    if (!aside.ok) {
        RemoveDatabaseFiles(staged);
        result.error = QStringLiteral("当前数据库无法先另存：%1。当前数据库未作任何改动。").arg(aside.error);
        return result;
    }
    result.keptAside = aside.path;

    // Closing folds the journal back into the file, so the file alone is
    // the database while it is moved.
    m_db->close();
    const QString replaced = ReplacedDatabasePath(live);
    RemoveDatabaseFiles(replaced);
    const auto reopen = [this, &live] {
        const OpenResult opened = m_db->open(live, &HashPassword, m_setup.options.defaultPassword);
        if (opened.ok)
            m_db->UpgradeSchema();
        return opened;
    };
    // A journal that did not fold back (another program holds the file) would
    // be lost in the move; the swap waits for a quiet file.
    if (QFileInfo(live + QStringLiteral("-wal")).size() > 0) {
        RemoveDatabaseFiles(staged);
        reopen();
        result.error = QStringLiteral("数据库 %1 正被其他程序使用，无法更换，当前数据库未作任何改动。")
                           .arg(QDir::toNativeSeparators(live));
        return result;
    }
    if (!QFile::rename(live, replaced)) {
        RemoveDatabaseFiles(staged);
        reopen();
        result.error
            = QStringLiteral("无法移开当前数据库 %1，当前数据库未作任何改动。").arg(QDir::toNativeSeparators(live));
        return result;
    }
    RemoveDatabaseFiles(live);
    const bool moved = QFile::rename(staged, live);
    OpenResult opened;
    if (moved)
        opened = reopen();
    if (!moved || !opened.ok) {
        m_db->close();
        RemoveDatabaseFiles(live);
        RemoveDatabaseFiles(staged);
        QFile::rename(replaced, live);
        const OpenResult back = reopen();
        result.error = (moved ? QStringLiteral("新的数据库无法打开：%1").arg(opened.error)
                              : QStringLiteral("无法把新的数据库放到 %1").arg(QDir::toNativeSeparators(live)))
            + (back.ok ? QStringLiteral("。已换回原来的数据库。")
                       : QStringLiteral("。原来的数据库也无法打开：") + back.error);
        m_opLog->Write(QStringLiteral("数据库替换失败: ") + result.error);
        return result;
    }
    RemoveDatabaseFiles(replaced);
    ListNonCanonicalCards(*m_db, m_opLog.get());
    m_opLog->Write(QStringLiteral("数据库已替换，原数据库另存为 ") + QDir::toNativeSeparators(result.keptAside));

    // Everything kept from the old registers is read again.
    if (m_registryChanged) {
        emit m_registryChanged->doorHostsChanged();
        emit m_registryChanged->convertersChanged();
    } else {
        loadDoorList();
    }
    emit swipeListChanged(0);
    result.ok = true;
    return result;
}

bool StationRuntime::signInAgain()
{
    const StationSignIn::Result signIn
        = m_setup.signIn && m_db ? m_setup.signIn->signIn(*m_db, m_settings) : StationSignIn::Result {};
    if (!signIn.ok) {
        m_signInLost = true;
        m_opLog->Write(QStringLiteral("更换数据库后未重新登录，系统关闭"));
        return false;
    }
    m_versionText = signIn.versionText;
    m_signedInAt = clock().now();
    m_operator = LoadSignedInOperator(*m_db, signIn.optCode);
    m_opLog->Write(SignInLogLine(m_operator));
    emit signedInChanged();
    return true;
}

} // namespace desk
