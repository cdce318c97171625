#pragma once

#include <QString>

#include <functional>

namespace desk {

// Where the station keeps its files: the database "MyData.GRes", the settings
// file "SystemInfo.dat", the options file "Desk.ini" and the folders "Log",
// "Debug", "save" and "ad". They live in the program's directory, so a copy of
// the program in an empty writable folder is a working installation; when that
// directory cannot be written (a system-wide install) they live in the user's
// application-data folder instead.
class DataLocation final {
public:
    // Tells whether files can be created in a directory.
    using WritableProbe = std::function<bool(const QString& directory)>;

    // Creates and removes a file there: permission bits alone do not tell
    // (an administrator writes anywhere, a read-only medium refuses everyone).
    static bool probeWritable(const QString& directory);

    // A folder where an installed system keeps its programs (/usr/bin and
    // the like). An administrator could write there, but data beside a
    // packaged program would be mixed with the system's files.
    static bool isSystemProgramDirectory(const QString& directory);

    // `appDataDirectory` empty: the user's application-data folder
    // (QStandardPaths::AppDataLocation). A system program folder always
    // leaves the data there, whoever runs the program.
    static DataLocation choose(const QString& programDirectory,
        const WritableProbe& probe = &DataLocation::probeWritable, const QString& appDataDirectory = {});

    // The files of a station kept in `directory` as it is (tests, a data
    // folder already chosen).
    static DataLocation at(const QString& directory) { return DataLocation(directory, true); }

    const QString& directory() const { return m_directory; }
    bool inProgramDirectory() const { return m_inProgramDirectory; }

    QString filePath(const QString& name) const;
    QString databaseFile() const;
    QString settingsFile() const;
    QString optionsFile() const;
    QString logDirectory() const;
    QString debugDirectory() const;
    QString saveDirectory() const;
    QString adDirectory() const;
    // The header picture "ad/Title.BMP", shown when it exists.
    QString titlePicture() const;

    // Creates the directory itself and "Log", "Debug" and "save" when missing,
    // for the owner only.
    bool createDirectories(QString* error = nullptr) const;

private:
    DataLocation(QString directory, bool inProgramDirectory);

    QString m_directory;
    bool m_inProgramDirectory;
};

} // namespace desk
