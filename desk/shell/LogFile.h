#pragma once

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace desk {

// A plain-text log: one file per operating-system user and month in its
// directory ("<user><yymm>.log"), GBK text, one line per call. The file stays
// open between lines and every line is flushed before Write returns, so it is
// on disk as soon as the call returns; the file is opened again when the
// month changes, when the file was moved or deleted under the writer (log
// rotation) and after a failed write.
class TssnRWLogFile final {
public:
    // Prepares the writer and deletes the current user's file of the month
    // 60 days back, when it exists.
    explicit TssnRWLogFile(QString directory);
    ~TssnRWLogFile();
    TssnRWLogFile(const TssnRWLogFile&) = delete;
    TssnRWLogFile& operator=(const TssnRWLogFile&) = delete;

    // Writes "<date> <time> --> <text>"; false when the file could not be
    // opened or written. A line that fails is lost, and said once: see
    // lastFailure() and setFailureObserver().
    bool Write(const QString& text) const;

    const QString& directory() const { return m_directory; }
    // The file that a write made now goes to.
    QString currentFile() const;
    QString fileFor(const QDate& month) const;

    // What went wrong with the last failed write: the file, the reason and
    // what to do. Empty until a write fails.
    QString lastFailure() const { return m_lastFailure; }
    // True from a failed write until the next one that succeeds.
    bool failing() const { return m_failing; }
    // Called with lastFailure() when writes start to fail, once for each
    // run of failed writes (not for every lost line).
    void setFailureObserver(std::function<void(const QString&)> observer) { m_observer = std::move(observer); }

    // Login name of the account running the program; empty when unknown.
    static QString userName();

private:
    bool reopen(const QString& path) const;
    bool stillAtPath() const;
    void fail(const QString& path, const QString& reason) const;

    QString m_directory;
    QString m_user;
    QLocale m_locale;
    QString m_timeFormat;
    mutable std::unique_ptr<QFile> m_file;
    mutable QString m_path;
    mutable QDate m_day; // the day m_dayPath was named for
    mutable QString m_dayPath;
    mutable QString m_lastFailure;
    mutable bool m_failing = false;
    std::function<void(const QString&)> m_observer;
};

} // namespace desk
