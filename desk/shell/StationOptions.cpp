#include "StationOptions.h"

#include <QSettings>

namespace desk {

namespace {
const QString PasswordKey = QStringLiteral("Operators/DefaultPassword");
}

StationOptions LoadStationOptions(const QString& path)
{
    StationOptions options;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        options.ok = false;
        options.error = QStringLiteral("%1 could not be read").arg(path);
        return options;
    }
    const QString stored = file.value(PasswordKey).toString();
    if (!stored.isEmpty()) {
        options.defaultPassword = stored;
        return options;
    }
    // A missing or blank value gets the default written back; a blank
    // password is never handed to new operators.
    file.setValue(PasswordKey, options.defaultPassword);
    file.sync();
    if (file.status() != QSettings::NoError) {
        options.ok = false;
        options.error = QStringLiteral("%1 could not be written").arg(path);
    }
    return options;
}

} // namespace desk
