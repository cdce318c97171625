#include "DataLocation.h"

#include "OwnerFiles.h"
#include "SettingsFile.h"
#include "StationOptions.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace desk {

DataLocation::DataLocation(QString directory, bool inProgramDirectory)
    : m_directory(std::move(directory))
    , m_inProgramDirectory(inProgramDirectory)
{
}

bool DataLocation::probeWritable(const QString& directory)
{
    if (!QDir(directory).exists())
        return false;
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (!probe.open())
        return false;
    const bool written = probe.write("x", 1) == 1 && probe.flush();
    probe.close();
    probe.remove();
    return written;
}

bool DataLocation::isSystemProgramDirectory(const QString& directory)
{
    static const QStringList systemFolders { QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
        QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("/usr/games") };
    return systemFolders.contains(QDir::cleanPath(QDir(directory).absolutePath()));
}

DataLocation DataLocation::choose(
    const QString& programDirectory, const WritableProbe& probe, const QString& appDataDirectory)
{
    const QString program = QDir::cleanPath(QDir(programDirectory).absolutePath());
    if (!isSystemProgramDirectory(program) && probe(program))
        return DataLocation(program, true);
    QString appData = appDataDirectory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                                 : appDataDirectory;
    return DataLocation(QDir::cleanPath(QDir(appData).absolutePath()), false);
}

QString DataLocation::filePath(const QString& name) const
{
    return QDir(m_directory).filePath(name);
}
QString DataLocation::databaseFile() const
{
    return filePath(QStringLiteral("MyData.GRes"));
}
QString DataLocation::settingsFile() const
{
    return filePath(QLatin1String(SettingsFileName));
}
QString DataLocation::optionsFile() const
{
    return filePath(QLatin1String(StationOptionsFileName));
}
QString DataLocation::logDirectory() const
{
    return filePath(QStringLiteral("Log"));
}
QString DataLocation::debugDirectory() const
{
    return filePath(QStringLiteral("Debug"));
}
QString DataLocation::saveDirectory() const
{
    return filePath(QStringLiteral("save"));
}
QString DataLocation::adDirectory() const
{
    return filePath(QStringLiteral("ad"));
}

QString DataLocation::titlePicture() const
{
    return QDir(adDirectory()).filePath(QStringLiteral("Title.BMP"));
}

bool DataLocation::createDirectories(QString* error) const
{
    for (const QString& dir : { m_directory, logDirectory(), debugDirectory(), saveDirectory() }) {
        if (!MakeOwnerDirectory(dir)) {
            if (error)
                *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dir));
            return false;
        }
    }
    return true;
}

} // namespace desk
