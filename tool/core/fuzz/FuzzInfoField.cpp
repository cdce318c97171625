// Any info text and key: the value is bounded by the size and never reads
// outside the text.
#include "core/DevInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: field size; second: key length; then key and text.
    const int fieldSize = data[0];
    const size_t keyLength = qMin<size_t>(data[1] % 16, size - 2);
    const QByteArrayView key(reinterpret_cast<const char*>(data + 2), qsizetype(keyLength));
    const QByteArrayView text(reinterpret_cast<const char*>(data + 2 + keyLength), qsizetype(size - 2 - keyLength));
    const QByteArray value = brindle::ParseInfoField(text, key, fieldSize);
    if (value.size() > qMax(0, fieldSize - 1))
        __builtin_trap();
    if (!value.isEmpty() && value.back() == ' ')
        __builtin_trap();
    for (const char* k : { "conprog", "nickname", "hostid" })
        (void)brindle::ParseInfoField(text, QByteArrayView(k), 128);
    return 0;
}
