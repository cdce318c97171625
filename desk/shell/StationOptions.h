#pragma once

#include <QString>

namespace desk {

inline constexpr char StationOptionsFileName[] = "Desk.ini";

// The station's own options file beside the settings file ("Desk.ini"):
//   [Operators]
//   DefaultPassword=6957   ; password given to new operators
// Keys that are missing are written with their defaults, so the file shows
// every option it has.
struct StationOptions {
    QString defaultPassword = QStringLiteral("6957");

    bool ok = true; // false when the file could not be read or completed
    QString error;
};

StationOptions LoadStationOptions(const QString& path);

} // namespace desk
