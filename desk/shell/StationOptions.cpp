#include "StationOptions.h"

#include "OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace desk {

namespace {
const QString PasswordKey = QStringLiteral("Operators/DefaultPassword");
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
            return options;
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
    file.sync();
    if (file.status() != QSettings::NoError) {
        options.ok = false;
        options.error = QStringLiteral("无法写入");
    } else if (!existed || options.unreadable) {
        RestrictToOwner(path);
    }
    return options;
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

} // namespace desk
