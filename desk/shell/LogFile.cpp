#include "LogFile.h"

#include "Clock.h"
#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace desk {

namespace {

// The locale's long time format without its time-zone field: a log line
// carries the local date and time only.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

TssnRWLogFile::TssnRWLogFile(QString directory)
    : m_directory(std::move(directory))
{
    const QString old = fileFor(clock().today().addDays(-60));
    if (QFile::exists(old))
        QFile::remove(old);
}

QString TssnRWLogFile::userName()
{
#ifdef Q_OS_WIN
    // The account itself, not an environment variable: the name becomes part
    // of a file path, and the environment is the caller's to set.
    wchar_t buffer[1024];
    DWORD size = 1024;
    if (GetUserNameW(buffer, &size) && size > 1)
        return QString::fromWCharArray(buffer, static_cast<qsizetype>(size) - 1);
    return {};
#else
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
#endif
}

QString TssnRWLogFile::fileFor(const QDate& month) const
{
    return QDir(m_directory).filePath(userName() + month.toString(QStringLiteral("yyMM")) + QStringLiteral(".log"));
}

QString TssnRWLogFile::currentFile() const
{
    return fileFor(clock().today());
}

bool TssnRWLogFile::Write(const QString& text) const
{
    if (!QDir().mkpath(m_directory))
        return false;
    QFile file(currentFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QDateTime now = clock().now();
    const QLocale locale = QLocale::system();
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), longTimeFormat(locale)) + QStringLiteral(" --> ") + text
#ifdef Q_OS_WIN
        + QStringLiteral("\r\n");
#else
        + QLatin1Char('\n');
#endif
    const QByteArray bytes = toGbk(line);
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

} // namespace desk
