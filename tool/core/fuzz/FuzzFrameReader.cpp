// Any reply stream in reads of any size: the reader yields only well-formed
// frames and never grows past its store.
#include "core/Frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    brindle::FrameReader reader;
    size_t at = 0;
    while (at < size) {
        // Each read's length comes from the stream itself.
        const size_t chunk = qMin<size_t>(size - at, size_t(data[at]) * 16 + 1);
        reader.feed(QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(chunk)));
        at += chunk;
        while (const std::optional<QByteArray> frame = reader.next()) {
            const std::optional<brindle::FrameHeader> h = brindle::ReadHeader(*frame);
            if (!h || h->marker != brindle::FrameMarker || h->length != frame->size())
                __builtin_trap();
        }
        if (reader.size() > brindle::FrameReader::Capacity)
            __builtin_trap();
    }
    return 0;
}
