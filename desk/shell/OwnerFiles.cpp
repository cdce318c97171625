#include "OwnerFiles.h"

#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desk {

namespace {
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDirectory
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool MakeOwnerDirectory(const QString& directory)
{
    const QString target = QDir::cleanPath(QDir(directory).absolutePath());
    // The folders that are missing, outermost first.
    QStringList missing;
    for (QString dir = target; !QFileInfo::exists(dir); dir = QFileInfo(dir).path()) {
        missing.prepend(dir);
        if (QFileInfo(dir).path() == dir)
            break;
    }
    for (const QString& dir : std::as_const(missing)) {
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir())
            return false;
        QFile::setPermissions(dir, kOwnerDirectory);
    }
    return QFileInfo(target).isDir();
}

bool RestrictToOwner(const QString& file)
{
    return QFile::setPermissions(file, kOwnerFile);
}

QString KeepRefusedCopy(const QString& file)
{
    const QString stamp = clock().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString copy = QStringLiteral("%1.%2.refused").arg(file, stamp);
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = QStringLiteral("%1.%2-%3.refused").arg(file, stamp).arg(n);
    if (!QFileInfo(file).isFile() || !QFile::copy(file, copy))
        return {};
    RestrictToOwner(copy);
    return copy;
}

} // namespace desk
