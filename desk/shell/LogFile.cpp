#include "LogFile.h"

#include "Clock.h"
#include "Gbk.h"
#include "OwnerFiles.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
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
    , m_user(userName())
    , m_locale(QLocale::system())
    , m_timeFormat(longTimeFormat(m_locale))
{
    const QString old = fileFor(clock().today().addDays(-60));
    if (QFile::exists(old))
        QFile::remove(old);
}

TssnRWLogFile::~TssnRWLogFile() = default;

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
    return QDir(m_directory).filePath(m_user + month.toString(QStringLiteral("yyMM")) + QStringLiteral(".log"));
}

QString TssnRWLogFile::currentFile() const
{
    return fileFor(clock().today());
}

// True while the open file is still the one at its path: a rotation that
// moved or deleted it makes the next line start a new file there.
bool TssnRWLogFile::stillAtPath() const
{
#ifdef Q_OS_WIN
    return QFileInfo::exists(m_path);
#else
    struct stat atPath { };
    struct stat open { };
    return ::stat(QFile::encodeName(m_path).constData(), &atPath) == 0 && ::fstat(m_file->handle(), &open) == 0
        && atPath.st_ino == open.st_ino && atPath.st_dev == open.st_dev;
#endif
}

bool TssnRWLogFile::reopen(const QString& path) const
{
    m_file.reset();
    m_path.clear();
    if (!QFileInfo(m_directory).isDir() && !MakeOwnerDirectory(m_directory)) {
        fail(path, QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(m_directory)));
        return false;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(path, file->errorString());
        return false;
    }
    m_file = std::move(file);
    m_path = path;
    return true;
}

void TssnRWLogFile::fail(const QString& path, const QString& reason) const
{
    m_lastFailure
        = QStringLiteral("日志文件 %1 无法写入：%2。此后的日志行会丢失，直到问题排除；请检查磁盘空间和该文件夹的权限。")
              .arg(QDir::toNativeSeparators(path), reason);
    if (m_failing)
        return;
    m_failing = true;
    if (m_observer)
        m_observer(m_lastFailure);
}

bool TssnRWLogFile::Write(const QString& text) const
{
    const QDateTime now = clock().now();
    if (now.date() != m_day) {
        m_day = now.date();
        m_dayPath = fileFor(m_day);
    }
    const QString& path = m_dayPath;
    if ((!m_file || path != m_path || !stillAtPath()) && !reopen(path))
        return false;
    const QString line = m_locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + m_locale.toString(now.time(), m_timeFormat) + QStringLiteral(" --> ") + text
#ifdef Q_OS_WIN
        + QStringLiteral("\r\n");
#else
        + QLatin1Char('\n');
#endif
    const QByteArray bytes = toGbk(line);
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        const QString reason = m_file->errorString();
        // Opened again for the next line: the cause may be gone by then.
        m_file.reset();
        m_path.clear();
        fail(m_dayPath, reason);
        return false;
    }
    m_failing = false;
    return true;
}

} // namespace desk
