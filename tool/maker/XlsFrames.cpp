/*
 * Carries a worksheet between two processes as a flat run of tagged records. The encoders turn a
 * grid, or the reason there is none, into bytes; the decoder rebuilds the grid and checks each
 * length and range before it uses the bytes behind it. An answer counts as complete only when its
 * last record is 'D', so output cut short at any point is refused. The import function joins
 * decoding to the table extraction shared with .xlsx files.
 */
#include "XlsFrames.h"

#include "XlsxReader.h"

#include <QtEndian>

#include <cstring>

namespace brindle {

namespace {

const QByteArray kMagic = QByteArrayLiteral("BXLS\x01");
// A BIFF8 sheet has at most 65536 rows and 256 columns; leave room for what
// other writers produce, refuse anything past it.
constexpr quint32 kMaxRow = 1u << 20;
constexpr quint16 kMaxColumn = 16384;
constexpr quint32 kMaxPayload = 1u << 20;

// These numbers are part of the byte form, so the encoding and the decoding program must agree on
// them. An empty cell has no number of its own.
enum Kind : quint8 { Text = 1, Number = 2, Boolean = 3, Error = 4 };

void record(QByteArray& out, char tag, const QByteArray& payload)
{
    out.append(tag);
    char length[4];
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), length);
    out.append(length, 4);
    out.append(payload);
}

// The fixed part is seven bytes, the value follows. Row 1, column 2 with the text "A" gives 01 00
// 00 00, 02 00, 01, 41.
QByteArray cellPayload(int row, int column, const SheetCell& cell)
{
    QByteArray p(7, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(row), p.data());
    qToLittleEndian<quint16>(static_cast<quint16>(column), p.data() + 4);
    // The double is copied into an integer of the same size so that its byte order can be fixed; a
    // boolean travels the same way as 1.0 or 0.0.
    auto number = [&p](double v) {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian<quint64>(bits, b);
        p.append(b, 8);
    };
    switch (cell.kind) {
    case SheetCell::Kind::Text:
        p[6] = char(Text);
        p.append(cell.text.toUtf8());
        break;
    case SheetCell::Kind::Number:
        p[6] = char(Number);
        number(cell.number);
        break;
    case SheetCell::Kind::Boolean:
        p[6] = char(Boolean);
        number(cell.number);
        break;
    case SheetCell::Kind::Error:
    case SheetCell::Kind::Empty:
        p[6] = char(Error);
        break;
    }
    return p;
}

XlsFramesResult broken(const QString& why)
{
    XlsFramesResult r;
    r.error = why;
    return r;
}

} // namespace

QByteArray encodeXlsFrames(const SheetGrid& grid)
{
    QByteArray out = kMagic;
    record(out, 'N', grid.name.toUtf8());
    if (!grid.isEmpty()) {
        for (int r = grid.firstRow(); r <= grid.lastRow(); ++r) {
            // Rows between the first and the last may hold nothing and are then left out; each
            // cell carries its own row number, so gaps survive.
            if (const auto* cells = grid.row(r)) {
                for (const auto& [column, cell] : *cells)
                    record(out, 'C', cellPayload(r, column, cell));
            }
        }
    }
    record(out, 'D', {});
    return out;
}

// The closing 'D' is needed here too: without it the decoder would report a missing end instead of
// this reason.
QByteArray encodeXlsFailure(const QString& reason)
{
    QByteArray out = kMagic;
    record(out, 'F', reason.toUtf8());
    record(out, 'D', {});
    return out;
}

XlsFramesResult decodeXlsFrames(const QByteArray& bytes)
{
    if (!bytes.startsWith(kMagic))
        return broken(QStringLiteral("the reader's answer does not start with its mark"));
    XlsFramesResult out;
    qsizetype at = kMagic.size();
    while (at < bytes.size()) {
        if (bytes.size() - at < 5)
            return broken(QStringLiteral("the reader's answer ends inside a record header"));
        const char tag = bytes.at(at);
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 1);
        at += 5;
        // The header check above keeps the remaining size from going negative, so the cast is
        // exact. A length beyond the bytes left must be refused here, because mid() would quietly
        // return a shorter payload.
        if (length > kMaxPayload || length > static_cast<quint64>(bytes.size() - at))
            return broken(QStringLiteral("the reader's answer ends inside a record"));
        const QByteArray payload = bytes.mid(at, length);
        at += length;
        switch (tag) {
        case 'N':
            out.grid.name = QString::fromUtf8(payload);
            break;
        // Reading goes on to the 'D' record, which then leaves `ok` false. A malformed record
        // after this one replaces the reader's reason.
        case 'F':
            out.readerFailed = true;
            out.error = QString::fromUtf8(payload);
            break;
        case 'C': {
            if (payload.size() < 7)
                return broken(QStringLiteral("a cell record is too short"));
            const quint32 row = qFromLittleEndian<quint32>(payload.constData());
            const quint16 column = qFromLittleEndian<quint16>(payload.constData() + 4);
            if (row >= kMaxRow || column >= kMaxColumn)
                return broken(QStringLiteral("a cell lies outside any worksheet"));
            if (out.grid.cellCount() >= kMaxSheetCells)
                return broken(QStringLiteral("the worksheet has too many cells"));
            const auto kind = static_cast<quint8>(payload.at(6));
            const QByteArray value = payload.mid(7);
            SheetCell cell;
            if (kind == Text) {
                cell = SheetCell::ofText(QString::fromUtf8(value));
            } else if (kind == Number || kind == Boolean) {
                // Eight bytes are read from the value next, so a shorter one must not get past
                // this point.
                if (value.size() != 8)
                    return broken(QStringLiteral("a number cell is not 8 bytes"));
                const quint64 bits = qFromLittleEndian<quint64>(value.constData());
                double v = 0;
                std::memcpy(&v, &bits, sizeof v);
                cell = kind == Number ? SheetCell::ofNumber(v) : SheetCell::ofBoolean(v != 0.0);
            } else if (kind == Error) {
                cell = SheetCell::error();
            } else {
                return broken(QStringLiteral("a cell has an unknown kind %1").arg(kind));
            }
            out.grid.set(static_cast<int>(row), column, cell);
            break;
        }
        case 'D':
            if (at != bytes.size())
                return broken(QStringLiteral("the reader's answer goes on after its end"));
            out.ok = !out.readerFailed;
            return out;
        default:
            return broken(QStringLiteral("the reader's answer holds an unknown record"));
        }
    }
    // Reached when the bytes run out exactly between two records, or when nothing follows the
    // magic.
    return broken(QStringLiteral("the reader's answer has no end"));
}

// A refused answer and a reader's own 'F' reason both become an Unreadable failure with the text
// as its detail.
SheetImport importXlsFrames(const QByteArray& bytes)
{
    XlsFramesResult decoded = decodeXlsFrames(bytes);
    if (!decoded.ok)
        return SheetImport::failure(decoded.error);
    return extractAddressRows(decoded.grid);
}

} // namespace brindle
