#include "StationOptions.h"

#include "OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace desk {

namespace {
const QString PasswordKey = QStringLiteral("Operators/DefaultPassword");
const QString EngineKey = QStringLiteral("Database/Engine");
const QString BackupKeepKey = QStringLiteral("Backup/BackupKeep");
const QString StationNameKey = QStringLiteral("Station/Name");

// The station's name is only read; a file written anew shows the key empty.
void loadStationName(const QString& path, StationOptions& options)
{
    QSettings file(path, QSettings::IniFormat);
    if (file.status() == QSettings::NoError)
        options.stationName = CleanStationName(file.value(StationNameKey).toString());
}

// The daily copies' count. A file that is being completed anyway gets the
// missing key with its default, so that it shows the option; a file read as
// it is stays byte for byte. A value that is no count is left for the
// operator to mend, and the default holds meanwhile.
void loadBackupKeep(const QString& path, StationOptions& options, bool writeMissing)
{
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return;
    if (!file.contains(BackupKeepKey)) {
        if (!writeMissing)
            return;
        file.setValue(BackupKeepKey, options.backupKeep);
        file.sync();
        return;
    }
    bool ok = false;
    const int keep = file.value(BackupKeepKey).toString().trimmed().toInt(&ok);
    if (ok && keep >= 0 && keep <= kMaxBackupKeep)
        options.backupKeep = keep;
}
} // namespace

DatabaseOptions ReadDatabaseOptions(const QString& path)
{
    DatabaseOptions d;
    if (!QFileInfo::exists(path))
        return d;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return d;
    file.beginGroup(QStringLiteral("Database"));
    const QString engine = file.value(QStringLiteral("Engine")).toString().trimmed();
    if (engine.isEmpty() || engine.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        return d;
    if (engine.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) != 0) {
        d.error = QStringLiteral("[Database] Engine=%1 不是 SQLite 或 PostgreSQL").arg(engine);
        return d;
    }
    d.engine = DatabaseOptions::Engine::PostgreSQL;
    d.host = file.value(QStringLiteral("Host")).toString().trimmed();
    d.name = file.value(QStringLiteral("Name")).toString().trimmed();
    d.user = file.value(QStringLiteral("User")).toString().trimmed();
    d.passwordFile = file.value(QStringLiteral("PasswordFile")).toString().trimmed();
    bool portOk = true;
    const QString port = file.value(QStringLiteral("Port")).toString().trimmed();
    if (!port.isEmpty())
        d.port = port.toInt(&portOk);
    bool timeoutOk = true;
    const QString timeout = file.value(QStringLiteral("ConnectTimeout")).toString().trimmed();
    if (!timeout.isEmpty())
        d.connectTimeoutSeconds = timeout.toInt(&timeoutOk);
    bool replyOk = true;
    const QString reply = file.value(QStringLiteral("ReplyTimeout")).toString().trimmed();
    if (!reply.isEmpty())
        d.replyTimeoutSeconds = reply.toInt(&replyOk);
    QStringList wrong;
    if (d.host.isEmpty())
        wrong.append(QStringLiteral("Host"));
    if (d.name.isEmpty())
        wrong.append(QStringLiteral("Name"));
    if (d.user.isEmpty())
        wrong.append(QStringLiteral("User"));
    if (!portOk || d.port < 1 || d.port > 65535)
        wrong.append(QStringLiteral("Port"));
    if (!timeoutOk || d.connectTimeoutSeconds < 2 || d.connectTimeoutSeconds > 300)
        wrong.append(QStringLiteral("ConnectTimeout"));
    if (!replyOk || d.replyTimeoutSeconds < 1 || d.replyTimeoutSeconds > 3600)
        wrong.append(QStringLiteral("ReplyTimeout"));
    if (!wrong.isEmpty())
        d.error = QStringLiteral("[Database] 选用 PostgreSQL，但 %1 缺少或无效").arg(wrong.join(QStringLiteral("、")));
    return d;
}

StationOptions LoadStationOptions(const QString& path)
{
    StationOptions options;
    const QFileInfo info(path);
    const bool existed = info.exists();
    {
        QSettings file(path, QSettings::IniFormat);
        if (file.status() == QSettings::AccessError) {
            options.ok = false;
            options.error = QStringLiteral("无法读取");
            return options;
        }
        options.unreadable = file.status() == QSettings::FormatError;
        const QString stored = options.unreadable ? QString() : file.value(PasswordKey).toString();
        if (!stored.isEmpty()) {
            options.defaultPassword = stored;
            loadBackupKeep(path, options, false);
            options.database = ReadDatabaseOptions(path);
            loadStationName(path, options);
            return options;
        }
        if (!options.unreadable) {
            options.database = ReadDatabaseOptions(path);
            loadStationName(path, options);
        }
    }
    // A missing or blank value gets the default written back; a blank
    // password is never handed to new operators.
    if (existed && info.size() > 0) {
        options.keptCopy = KeepRefusedCopy(path);
        if (options.keptCopy.isEmpty()) {
            options.ok = false;
            options.error = QStringLiteral("无法另存原文件，因此没有改写它");
            return options;
        }
        if (options.unreadable)
            QFile::remove(path);
    }
    QSettings file(path, QSettings::IniFormat);
    file.setValue(PasswordKey, options.defaultPassword);
    if (!file.contains(EngineKey))
        file.setValue(EngineKey, QStringLiteral("SQLite"));
    if (!file.contains(StationNameKey))
        file.setValue(StationNameKey, QString());
    file.sync();
    if (file.status() != QSettings::NoError) {
        options.ok = false;
        options.error = QStringLiteral("无法写入");
    } else {
        if (!existed || options.unreadable)
            RestrictToOwner(path);
        loadBackupKeep(path, options, true);
    }
    return options;
}

QString CleanStationName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line
            && c.category() != QChar::Separator_Paragraph)
            clean.append(c);
    }
    return clean.trimmed().left(kMaxStationNameLength).trimmed();
}

QString EffectiveStationName(const StationOptions& options)
{
    const QString configured = CleanStationName(options.stationName);
    if (!configured.isEmpty() || options.database.engine != DatabaseOptions::Engine::PostgreSQL)
        return configured;
    return CleanStationName(QSysInfo::machineHostName());
}

QString StationOptionsNotice(const QString& path, const StationOptions& options)
{
    const QString file = QDir::toNativeSeparators(path);
    if (!options.ok)
        return QStringLiteral("选项文件 %1 %2，本次以默认选项运行。请检查该文件及其所在文件夹的权限。")
            .arg(file, options.error);
    if (options.unreadable)
        return QStringLiteral(
            "选项文件 %1 无法解析，已另存为 %2，并以默认选项重写。如需原来的选项，请对照另存的文件修改。")
            .arg(file, QDir::toNativeSeparators(options.keptCopy));
    return {};
}

QString DefaultPasswordProblem(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("默认密码不能为空");
    if (password.size() > kMaxDefaultPasswordLength)
        return QStringLiteral("默认密码最多 %1 个字符").arg(kMaxDefaultPasswordLength);
    if (password.front().isSpace() || password.back().isSpace())
        return QStringLiteral("默认密码的首尾不能是空格");
    for (const QChar c : password) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("默认密码不能含控制字符或换行");
    }
    return {};
}

bool SaveDefaultPassword(const QString& path, const QString& password, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (const QString problem = DefaultPasswordProblem(password); !problem.isEmpty())
        return fail(problem);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 不是文件").arg(QDir::toNativeSeparators(path)));
    const bool existed = info.exists();
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return fail(QStringLiteral("无法读取 %1").arg(QDir::toNativeSeparators(path)));
    file.setValue(PasswordKey, password);
    file.sync();
    if (file.status() != QSettings::NoError)
        return fail(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path)));
    if (!existed)
        RestrictToOwner(path);
    return true;
}

} // namespace desk
