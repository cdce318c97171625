#pragma once

#include <QDate>
#include <QString>

namespace desk {

// A plain-text log: one file per operating-system user and month in its
// directory ("<user><yymm>.log"), GBK text, one line per call. Every write
// opens, appends, flushes and closes, so a line is on disk when it returns.
class TssnRWLogFile final {
public:
    // Prepares the writer and deletes the current user's file of the month
    // 60 days back, when it exists.
    explicit TssnRWLogFile(QString directory);

    // Writes "<date> <time> --> <text>"; false when the file could not be
    // opened or written.
    bool Write(const QString& text) const;

    const QString& directory() const { return m_directory; }
    // The file that a write made now goes to.
    QString currentFile() const;
    QString fileFor(const QDate& month) const;

    // Login name of the account running the program; empty when unknown.
    static QString userName();

private:
    QString m_directory;
};

} // namespace desk
