// Arbitrary bytes as a spool file: the reader never crashes, every record it
// returns encodes back to a line of the file, and after the read the file
// ends with a whole line, so an append starts a record of its own.
#include "console/SwipeSpool.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(desk::kSwipeSpoolFileName);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    desk::SwipeSpool spool(path);
    const desk::SwipeSpool::Loaded loaded = spool.load();
    for (const desk::RawSwipe& swipe : loaded.swipes) {
        if (!bytes.contains(desk::SwipeSpool::encode(swipe)))
            std::abort();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray left = f.readAll();
    if (!left.isEmpty() && !left.endsWith('\n'))
        std::abort();
    return 0;
}
