#pragma once

#include "SystemInfo.h"

#include <QString>

namespace desk {

// "SystemInfo.dat": a 513-byte header (signature "MeadowlarkHallDesk" + 0x01 at
// 0, format version 1 at 256, zeros elsewhere) followed by the settings record.
namespace SettingsFileLayout {
inline constexpr qsizetype HeaderSize = 513;
inline constexpr qsizetype VersionOffset = 256;
inline constexpr char Version = 1;
inline constexpr qsizetype FileSize = HeaderSize + SystemInfo::Size;
} // namespace SettingsFileLayout

inline constexpr char SettingsFileName[] = "SystemInfo.dat";

// The 513-byte header the station writes.
QByteArray SettingsFileHeader();

// Reads the record from `path`. False (record untouched, reason in `error`)
// when the path is blank or missing or not a file, the file cannot be read,
// the header is shorter than 513 bytes, its signature or version differ, or
// the record after it is cut short: a part of a record would leave the
// fields it lacks at whatever the record held before, and the retention
// period among them decides what the history purge deletes. Bytes past a
// whole record are ignored.
bool LoadSettings(const QString& path, SystemInfo& record, QString* error = nullptr);
// The same rules on the bytes of a file already read.
bool ReadSettings(QByteArrayView file, SystemInfo& record, QString* error = nullptr);

// Writes header and record to `path`. The file is written beside the old one
// and renamed over it only when complete, so a failed or interrupted save
// leaves the previous file intact. False (reason in `error`) on a blank path
// or any write failure; the record in memory is not touched.
bool SaveSettings(const QString& path, const SystemInfo& record, QString* error = nullptr);

// Settings of a new installation: the station writes them when it starts
// without a settings file, and runs on them when its file is refused.
SystemInfo DefaultSettings();

// The retention period of DefaultSettings() and the longest one the station
// takes (a hundred years); a value outside 0..kMaxHistoryDays in a file is
// treated as the default.
inline constexpr qint32 kDefaultHistoryDays = 90;
inline constexpr qint32 kMaxHistoryDays = 36500;
bool IsSoundHistoryDays(qint32 days);

enum class SettingsStart {
    Loaded, // the file was read
    Created, // there was no file; the defaults were written as a new one
    CreateFailed, // there was no file and writing the defaults failed; running on the defaults
    Refused, // the file was refused ("打开项目文件失败" shown); running on DefaultSettings()
};

struct SettingsStartResult {
    SettingsStart outcome = SettingsStart::Loaded;
    QString error; // why a file was refused or could not be created
    QString keptCopy; // Refused: where a copy of the refused file was put, empty when none could be made
    bool historyDaysReset = false; // Loaded: the file's retention period was out of range

    // Only a record read from a good file may decide what history is
    // deleted; defaults stand in for a file that was refused or missing.
    bool readFromFile() const { return outcome == SettingsStart::Loaded; }
};

// The start-up rule for the settings file at `path`: set the two port
// defaults, read an existing file, then set UseCheckByte. A refused file is
// reported through the prompt seam with the warning "打开项目文件失败" (OK
// button) and a second line naming the file, why it was refused and what the
// station does; the station then runs on DefaultSettings(). Before the
// station can overwrite it on its next save, a copy is kept beside it as
// "SystemInfo.dat.<yyyyMMdd-hhmmss>.refused". A missing file is replaced by a
// new one holding DefaultSettings(), for the owner only.
SettingsStartResult LoadSettingsAtStartup(const QString& path, SystemInfo& record);

} // namespace desk
