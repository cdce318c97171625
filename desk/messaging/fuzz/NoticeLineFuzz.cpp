// The notice line conversion takes whatever the operator types or pastes:
// whatever the text, the bytes fit the line, walk as whole GBK characters
// and decode back to themselves.
#include "messaging/NoticeText.h"
#include "shell/Gbk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Half the inputs as UTF-16 (lone surrogates included), half as UTF-8.
    QString line;
    if (size > 0 && (data[0] & 1)) {
        std::u16string units((size - 1) / 2, u'\0');
        std::memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));
        line = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    } else {
        line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    for (const int limit : { desk::kNoticeLineBytes, desk::kNoticeDateBytes }) {
        const desk::NoticeBytes out = desk::ConvertNoticeLine(line, limit);
        if (out.bytes.size() > limit)
            __builtin_trap();
        for (qsizetype i = 0; i < out.bytes.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(out.bytes[i]);
            if (b < 0x81)
                continue;
            if (b < 0xA1 || i + 1 >= out.bytes.size())
                __builtin_trap();
            const auto trail = static_cast<std::uint8_t>(out.bytes[++i]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
                __builtin_trap();
        }
        if (desk::toGbk(desk::fromGbk(out.bytes)) != out.bytes)
            __builtin_trap();
    }
    return 0;
}
