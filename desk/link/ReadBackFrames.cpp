#include "ReadBackFrames.h"

#include "Frame.h"

namespace desk {

namespace {

quint32 readField(QByteArrayView bytes, int at, int count, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i) {
        const int pos = bigEndian ? at + i : at + count - 1 - i;
        value = value << 8 | static_cast<quint8>(bytes[pos]);
    }
    return value;
}

void writeField(QByteArray& bytes, int at, int count, bool bigEndian, quint32 value)
{
    for (int i = 0; i < count; ++i) {
        const int pos = bigEndian ? at + count - 1 - i : at + i;
        bytes[pos] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

QByteArray buildReport(const ReadBackLayout& layout, quint8 building, quint8 unit, quint16 index, quint32 value)
{
    QByteArray inner(layout.size, '\0');
    inner[0] = static_cast<char>(0x5A);
    inner[1] = static_cast<char>(layout.type);
    inner[2] = static_cast<char>(layout.size);
    inner[3] = static_cast<char>(building);
    inner[4] = static_cast<char>(unit);
    if (layout.indexAt >= 0)
        writeField(inner, layout.indexAt, 2, true, index);
    writeField(inner, layout.valueAt, layout.valueBytes, layout.bigEndian, value);
    inner[layout.size - 1] = static_cast<char>(XorCheck(inner, static_cast<quint8>(layout.size - 1)));
    return inner;
}

} // namespace

QByteArray ReadBackCountCommand(quint8 building, quint8 unit)
{
    QByteArray p(5, '\0');
    p[0] = static_cast<char>(kCommandReadBackCount);
    p[1] = static_cast<char>(building);
    p[2] = static_cast<char>(unit);
    p[3] = static_cast<char>(0xFF);
    p[4] = static_cast<char>(0xFF);
    return p;
}

QByteArray ReadBackCardCommand(quint8 building, quint8 unit, quint16 index)
{
    QByteArray p(10, '\0');
    p[0] = static_cast<char>(kCommandReadBackCard);
    p[1] = static_cast<char>(building);
    p[2] = static_cast<char>(unit);
    p[3] = static_cast<char>(0xFF);
    p[4] = static_cast<char>(0xFF);
    p[5] = 5;
    p[6] = static_cast<char>(index >> 8);
    p[7] = static_cast<char>(index & 0xFF);
    return p;
}

const ReadBackLayout& ReadBackLayoutOf(ReadBackReportKind kind)
{
    for (const ReadBackLayout& layout : kReadBackLayouts) {
        if (layout.kind == kind)
            return layout;
    }
    return kReadBackLayouts[0];
}

std::optional<ReadBackReport> ParseReadBackReport(QByteArrayView report)
{
    if (report.size() < 5)
        return std::nullopt;
    const auto type = static_cast<quint8>(report[1]);
    for (const ReadBackLayout& layout : kReadBackLayouts) {
        if (layout.type != type)
            continue;
        if (report.size() < layout.size || static_cast<quint8>(report[2]) < layout.size)
            return std::nullopt;
        ReadBackReport out;
        out.kind = layout.kind;
        out.building = static_cast<quint8>(report[3]);
        out.unit = static_cast<quint8>(report[4]);
        if (layout.indexAt >= 0)
            out.index = static_cast<quint16>(readField(report, layout.indexAt, 2, true));
        out.value = readField(report, layout.valueAt, layout.valueBytes, layout.bigEndian);
        return out;
    }
    return std::nullopt;
}

QByteArray BuildReadBackCountReport(quint8 building, quint8 unit, quint16 count)
{
    return buildReport(ReadBackLayoutOf(ReadBackReportKind::Count), building, unit, 0, count);
}

QByteArray BuildReadBackCardReport(quint8 building, quint8 unit, quint16 index, quint32 card)
{
    return buildReport(ReadBackLayoutOf(ReadBackReportKind::Card), building, unit, index, card);
}

} // namespace desk
