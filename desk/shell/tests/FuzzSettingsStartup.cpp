// The whole start-up load of the settings file, as the station runs it on
// whatever lies on disk: the record it runs on must be the file's own
// (a whole good record) or the defaults, never a mix with zeros, and the
// retention period must be one the history purge can act on.
#include "shell/Clock.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"
#include "testkit/ManualClock.h"
#include "testkit/ScriptedPrompt.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static desk::ManualClock clock;
    desk::installClock(&clock);
    desk::ScriptedPrompt prompt;
    desk::installPrompt(&prompt);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = dir.filePath(QStringLiteral("SystemInfo.dat"));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    desk::SystemInfo record;
    const desk::SettingsStartResult r = desk::LoadSettingsAtStartup(path, record);

    check(record.UseCheckByte());
    check(desk::IsSoundHistoryDays(record.HistoryDays()));
    if (r.outcome == desk::SettingsStart::Loaded) {
        check(prompt.shown().isEmpty());
        check(bytes.size() >= desk::SettingsFileLayout::FileSize);
        // The file's own record, apart from the two fields start-up sets.
        desk::SystemInfo fromFile;
        fromFile.overwrite(QByteArrayView(bytes).sliced(desk::SettingsFileLayout::HeaderSize));
        fromFile.setUseCheckByte(true);
        if (r.historyDaysReset)
            fromFile.setHistoryDays(desk::kDefaultHistoryDays);
        check(record == fromFile);
    } else {
        check(r.outcome == desk::SettingsStart::Refused);
        check(record == desk::DefaultSettings());
        check(prompt.shown().size() == 1);
        check(prompt.shown().at(0).text.startsWith(QStringLiteral("打开项目文件失败\n")));
        QFile copy(r.keptCopy);
        check(copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes);
        copy.close();
        QFile::remove(r.keptCopy);
    }
    desk::installPrompt(nullptr);
    desk::installClock(nullptr);
    return 0;
}
