// Settings files come from disk and may be anything: empty, cut short, from
// another program. Reading one must never touch memory outside the record.
#include "shell/SettingsFile.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    desk::SystemInfo record = desk::DefaultSettings();
    const desk::SystemInfo before = record;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool ok = desk::ReadSettings(bytes, record);
    if (!ok && !(record == before))
        __builtin_trap(); // a refused file must leave the record as it was
    // Every accessor reads inside the record, whatever the bytes.
    (void)record.TitleText();
    (void)record.ComPort();
    for (int i = 0; i < 5; ++i)
        (void)record.AlarmName(i);
    (void)record.AVConfigPath();
    return 0;
}
