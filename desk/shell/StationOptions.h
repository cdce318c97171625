#pragma once

#include <QString>

namespace desk {

inline constexpr char StationOptionsFileName[] = "Desk.ini";

// The password a new operator and a new database's built-in operators get
// until the options file says otherwise. Everyone who has read the manual
// knows it: the station asks for it to be changed.
inline const QString kFactoryPassword = QStringLiteral("6957");

// Where the station keeps its data: the SQLite file MyData.GRes in the data
// folder (the default), or a database on a PostgreSQL server. The server's
// password never appears here: it comes from `passwordFile` (a password file
// in the server client's "host:port:database:user:password" line format,
// readable by the station's account alone), from the client's own
// ~/.pgpass, or the server authenticates the account itself.
struct DatabaseOptions {
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString passwordFile;
    int connectTimeoutSeconds = 10;
    int replyTimeoutSeconds = 30; // a statement's reply waited for at most
    QString error; // the [Database] group could not be taken as it is
};

// The station's own options file beside the settings file ("Desk.ini"):
//   [Operators]
//   DefaultPassword=...    ; password given to new operators (kFactoryPassword)
//   [Backup]
//   BackupKeep=30          ; daily copies kept in "save/" (0: no daily copy)
//   [Database]             ; read only; a file written anew gets Engine=SQLite
//   Engine=SQLite          ; or PostgreSQL, with Host, Port, Name, User,
//                          ; PasswordFile, ConnectTimeout and ReplyTimeout
//                          ; (seconds)
//   [Station]
//   Name=                  ; the name this station tags its swipes with;
//                          ; empty by default (see EffectiveStationName)
// Keys that are missing are written with their defaults, so the file shows
// every option it has. Writing rewrites the whole file and drops what the
// reader could not parse, so before an existing file is rewritten its bytes
// are kept aside as "Desk.ini.<yyyyMMdd-hhmmss>.refused"; a file that cannot
// be kept aside is not rewritten.
inline constexpr int kDefaultBackupKeep = 30;
inline constexpr int kMaxBackupKeep = 3650;
// The width of HistReadCard.StationName: longer names are cut to it.
inline constexpr qsizetype kMaxStationNameLength = 50;

struct StationOptions {
    QString defaultPassword = kFactoryPassword;
    // How many daily copies of the database "save/" keeps; 0 switches the
    // daily copy off. A value that is no number in 0–kMaxBackupKeep reads as
    // kDefaultBackupKeep.
    int backupKeep = kDefaultBackupKeep;
    DatabaseOptions database;
    // [Station] Name, trimmed, without control characters, at most
    // kMaxStationNameLength characters. The runtime replaces it at start-up
    // with EffectiveStationName, so every reader sees the name in use.
    QString stationName;

    bool ok = true; // false when the file could not be read or completed
    bool unreadable = false; // the file could not be parsed
    QString error;
    QString keptCopy; // where the old file's bytes were put before it was rewritten
};

StationOptions LoadStationOptions(const QString& path);

// The [Database] group of an options file. An unknown engine, a PostgreSQL
// choice without host, database or user, or a port out of range sets
// `error`: the station then refuses to start rather than quietly using a
// local file beside the shared database.
DatabaseOptions ReadDatabaseOptions(const QString& path);

// The name a station goes by: the configured one; on a database server,
// where several stations share the swipes, the machine's host name when
// none is configured; on the local file, empty unless configured.
QString EffectiveStationName(const StationOptions& options);
// A configured or host name as it is stored: trimmed, control characters
// dropped, cut to kMaxStationNameLength.
QString CleanStationName(const QString& name);

// What the operator is told about the options file at start-up: empty when
// it was read as it is, otherwise the file, what happened and what to do.
QString StationOptionsNotice(const QString& path, const StationOptions& options);

// Why `password` cannot be the default password of new operators (it is
// empty, longer than kMaxDefaultPasswordLength, starts or ends with a space,
// or holds a control character); empty when it can.
inline constexpr qsizetype kMaxDefaultPasswordLength = 64;
QString DefaultPasswordProblem(const QString& password);

// Stores `password` as DefaultPassword in the options file at `path`,
// keeping its other keys; the file is written whole beside the old one and
// renamed over it. False (reason in `error`, the file as it was) when the
// password is refused or the file cannot be written.
bool SaveDefaultPassword(const QString& path, const QString& password, QString* error = nullptr);

} // namespace desk
