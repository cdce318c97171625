#include "StationIcon.h"

// A static library's resources must be registered by name.
static void initStationIconResources()
{
    Q_INIT_RESOURCE(station_icon);
}

namespace desk {

QIcon StationIcon()
{
    initStationIconResources();
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 256 })
        icon.addFile(QStringLiteral(":/icons/station-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace desk
