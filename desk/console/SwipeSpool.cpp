/*
 * Turns swipes into checked text lines and keeps them in one file that grows only at its end. A
 * batch is encoded into one buffer, written and synced; reading splits the file at line ends and
 * accepts a line only if encoding its values again gives the same bytes. Only the path is kept
 * between calls, and each call opens and closes the file itself. After a crash, load() has to run
 * before the first append(), because it is load() that cuts off a torn last line.
 */
#include "SwipeSpool.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace desk {

namespace {

// The record's first field names its layout, so a later layout can be told
// apart from a damaged line.
constexpr QByteArrayView kLayout = "S1";
// Layout, key, card, building, unit, verdict, arrival and check sum.
constexpr int kFields = 8;
// decode() refuses a longer key, so keys have to stay within 64 characters to be read back.
constexpr qsizetype kMaxKey = 64;

// Reads errno, so it has to be called before close() or another system call can change it.
QString systemError(const QString& what, const QString& path)
{
    return what + QStringLiteral(" ") + path + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(errno));
}

// The 16-bit sum as four hex digits, padded on the left: 0x2f becomes "002f".
QByteArray checkOf(QByteArrayView body)
{
    return QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
}

// Tab and line feed are not among these, since they separate the fields and the records.
bool keyCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'
        || c == '.';
}

// The range is checked before the cast, so a building of 256 is refused instead of wrapping to 0.
template <typename T> std::optional<T> number(QByteArrayView field, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = field.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return static_cast<T>(v);
}

// Writes all of `data` at the end of the open file and syncs it; on failure
// the file is cut back to `size`.
bool writeAll(int fd, const QByteArray& data, off_t size)
{
    // write() may take only part of the data, so the loop goes on from the first byte not yet
    // written.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (done == data.size() && ::fsync(fd) == 0)
        return true;
    // The cleanup calls may overwrite errno, and the caller builds its message from the first
    // failure.
    const int saved = errno;
    if (::ftruncate(fd, size) == 0)
        ::fsync(fd);
    errno = saved;
    return false;
}

// A new file's name is durable only once its folder is synced.
void syncFolder(const QString& path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

SwipeSpool::SwipeSpool(QString path)
    : m_path(std::move(path))
{
}

QByteArray SwipeSpool::encode(const RawSwipe& s)
{
    QByteArray body = kLayout.toByteArray();
    // decode() reads the fields by position, so a change of this order needs the same change there
    // and a new layout name.
    for (const QByteArray& field : { s.key.toLatin1(), QByteArray::number(s.report.card),
             QByteArray::number(s.report.building), QByteArray::number(s.report.unit),
             QByteArray::number(s.report.verdict), QByteArray::number(s.arrival.toMSecsSinceEpoch()) }) {
        body += '\t';
        body += field;
    }
    // The sum covers everything before its own tab, the layout name included.
    return body + '\t' + checkOf(body) + '\n';
}

std::optional<RawSwipe> SwipeSpool::decode(QByteArrayView line)
{
    // load() passes lines without their end, encode() returns them with it; both forms are
    // accepted.
    if (line.endsWith('\n'))
        line.chop(1);
    const qsizetype lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.sliced(lastTab + 1) != checkOf(line.first(lastTab)))
        return std::nullopt;
    const QList<QByteArray> f = line.toByteArray().split('\t');
    if (f.size() != kFields || f[0] != kLayout)
        return std::nullopt;
    const QByteArray& key = f[1];
    if (key.isEmpty() || key.size() > kMaxKey || !std::all_of(key.begin(), key.end(), keyCharacter))
        return std::nullopt;
    const auto card = number<quint32>(f[2], 0, 0xFFFFFFFFLL);
    const auto building = number<quint8>(f[3], 0, 255);
    const auto unit = number<quint8>(f[4], 0, 255);
    const auto verdict = number<quint8>(f[5], 0, 255);
    const auto ms = number<qint64>(f[6], 0, std::numeric_limits<qint64>::max());
    if (!card || !building || !unit || !verdict || !ms)
        return std::nullopt;
    RawSwipe s;
    s.key = QString::fromLatin1(key);
    // The order here is that of SwipeReport, with the card third; on the line the card comes
    // before building and unit.
    s.report = { *building, *unit, *card, *verdict };
    s.arrival = QDateTime::fromMSecsSinceEpoch(*ms);
    // Only the one spelling encode() writes: no leading zeros, signs or
    // blanks that a number reader would let through.
    if (encode(s).chopped(1) != line)
        return std::nullopt;
    return s;
}

SwipeSpool::Loaded SwipeSpool::load()
{
    Loaded loaded;
    QFile file(m_path);
    if (!file.exists())
        return loaded;
    if (!file.open(QIODevice::ReadOnly)) {
        // The list is empty here as for a missing file; only the error text tells the two apart.
        loaded.error = QStringLiteral("无法读取 ") + m_path + QStringLiteral("：") + file.errorString();
        return loaded;
    }
    const QByteArray data = file.readAll();
    file.close();
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        // `start` stays at the first byte of the unfinished line, which is the length the file is
        // cut to below.
        if (end < 0)
            break;
        if (auto swipe = decode(QByteArrayView(data).sliced(start, end - start)))
            loaded.swipes.append(*swipe);
        else
            ++loaded.skipped;
        start = end + 1;
    }
    if (start < data.size()) {
        // A last line without its end was cut short by a crash: cut it off,
        // so the next append does not continue it.
        ++loaded.skipped;
        const QByteArray name = QFile::encodeName(m_path);
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (::ftruncate(fd, static_cast<off_t>(start)) == 0)
                ::fsync(fd);
            ::close(fd);
        }
    }
    return loaded;
}

bool SwipeSpool::append(const QList<RawSwipe>& swipes, QString* error)
{
    if (swipes.isEmpty())
        return true;
    QByteArray data;
    for (const RawSwipe& s : swipes)
        data += encode(s);
    const QByteArray name = QFile::encodeName(m_path);
    struct stat before { };
    // Asked before open(), because O_CREAT would make the file and hide that it is new.
    const bool existed = ::stat(name.constData(), &before) == 0;
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(QStringLiteral("无法打开"), m_path);
        return false;
    }
    struct stat now { };
    const off_t size = ::fstat(fd, &now) == 0 ? now.st_size : 0;
    const bool ok = writeAll(fd, data, size);
    // The message is built before close(), which could change errno.
    if (!ok && error)
        *error = systemError(QStringLiteral("无法写入"), m_path);
    ::close(fd);
    if (ok && !existed)
        syncFolder(m_path);
    return ok;
}

bool SwipeSpool::clear(QString* error)
{
    const QByteArray name = QFile::encodeName(m_path);
    // Opened without O_CREAT: a file that does not exist has nothing to empty and counts as
    // cleared.
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = systemError(QStringLiteral("无法打开"), m_path);
        return false;
    }
    // The file is emptied and not removed, so its name stays and the next append needs no folder
    // sync.
    const bool ok = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
    if (!ok && error)
        *error = systemError(QStringLiteral("无法清空"), m_path);
    ::close(fd);
    return ok;
}

} // namespace desk
