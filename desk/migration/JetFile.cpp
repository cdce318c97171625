/*
 * Opens a Jet 4 database through mdbtools and hands out its user tables row by row as typed Qt
 * values. open() checks the file's signature, then its version, and copies the table definitions
 * into m_tables. readRows() depends on that state: it looks the table up there and reads through
 * the library handle kept in Handle. Inline text and dates are decoded from the raw bytes of the
 * row just fetched, the other types from buffers bound to the columns. A failed open() leaves no
 * handle and an empty table list, so readRows() then answers -1.
 */
#include "JetFile.h"

// mdbtools' header pulls glib in inside its own C linkage block; glib's C++
// parts must be seen first, outside it.
#include <glib.h>
#include <mdbtools.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace desk {

struct JetFile::Handle {
    MdbHandle* mdb = nullptr;
};

namespace {

// Text covers both inline text and memo fields, which readRows() reads in different ways, so it
// tests the library's own type first. A type not listed becomes Other and reaches the caller as
// the library's text.
JetType TypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return JetType::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return JetType::Real;
    case MDB_TEXT:
    case MDB_MEMO:
        return JetType::Text;
    case MDB_DATETIME:
        return JetType::DateTime;
    case MDB_BOOL:
        return JetType::Boolean;
    default:
        return JetType::Other;
    }
}

// A text field as Jet 4 stores it: UTF-16LE, or after the marker FF FE the
// "compressed" form, where a zero byte switches between one byte per
// character (the high byte zero) and two.
bool DecodeJetText(const unsigned char* bytes, int size, QString* out)
{
    // For example FF FE 41 00 2D 4E 00 42 starts compressed: 41 gives "A", 00 switches to two
    // bytes, 2D 4E gives U+4E2D, 00 switches back and 42 gives "B".
    std::vector<char16_t> units;
    units.reserve(static_cast<size_t>(size));
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        int i = 2;
        while (i < size) {
            if (bytes[i] == 0x00) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(bytes[i]);
                ++i;
            } else {
                // Half a character at the end means the bytes are not in this form. *out stays
                // untouched, and readRows() falls back to the library's conversion.
                if (i + 1 >= size)
                    return false;
                units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            }
        }
    } else {
        if (size % 2 != 0)
            return false;
        for (int i = 0; i < size; i += 2)
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    *out = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    return true;
}

// Jet keeps a date as days since 1899-12-30, the time of day as the fraction
// (for days before that, the fraction counts forward too). The fields are
// the wall-clock ones the old station stored; UTC only keeps Qt from
// applying a zone.
QDateTime JetDateTime(double value)
{
    // trunc() cuts toward zero, which keeps day and time apart on both sides of the epoch: 2.5 is
    // 1900-01-01 12:00, and -1.25 is day -1 with the fraction 0.25, so 1899-12-29 06:00.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    // Most times of day have no exact double. 08:30:00 is 0.3541666..., and cutting the product
    // instead of rounding it could give 30599 seconds, 08:29:59.
    qint64 seconds = std::llround(fraction * 86400.0);
    qint64 day = static_cast<qint64>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += value < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), Qt::UTC);
}

bool HasSupplementary(const QString& text)
{
    // UTF-16 writes a character above U+FFFF as two surrogates, so finding one such unit is
    // enough.
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

} // namespace

JetFile::JetFile()
    : m_handle(std::make_unique<Handle>())
{
}

JetFile::~JetFile()
{
    close();
}

// May be called again at any time, since the handle is nulled. Clearing m_tables ends the life of
// every pointer table() has given out.
void JetFile::close()
{
    if (m_handle->mdb)
        mdb_close(m_handle->mdb);
    m_handle->mdb = nullptr;
    m_tables.clear();
}

bool JetFile::looksLikeJet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file yields fewer bytes and is refused. An ACE signature passes here too, so
    // open() still has to check the version.
    const QByteArray head = file.read(20);
    return head.size() == 20 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool JetFile::open(const QString& path, QString* error)
{
    close();
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("找不到旧数据库文件 %1").arg(path);
        return false;
    }
    if (!looksLikeJet(path)) {
        *error = QStringLiteral("%1 不是旧版门禁系统的 Access 数据库文件").arg(path);
        return false;
    }
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        *error = QStringLiteral("无法读取旧数据库文件 %1（文件损坏或不完整）").arg(path);
        return false;
    }
    // Stored before the checks below, so that close() releases the library's handle when one of
    // them fails.
    m_handle->mdb = mdb;
    if (mdb->f->jet_version != MDB_VER_JET4) {
        *error = QStringLiteral("%1 是另一种版本的 Access 数据库（只能导入 Access 2000/Jet 4 格式）").arg(path);
        close();
        return false;
    }
    // Makes the library write Yes/No values as "1" and "0"; readRows() compares with "1" and would
    // read every Yes as false under another format.
    mdb_set_boolean_fmt_numbers(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        *error = QStringLiteral("无法读出旧数据库 %1 的表目录（文件损坏、不完整或已加密）").arg(path);
        close();
        return false;
    }
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        MdbTableDef* def = mdb_read_table(entry);
        if (!def) {
            *error = QStringLiteral("无法读出旧数据库中表 %1 的定义").arg(QString::fromUtf8(entry->object_name));
            close();
            return false;
        }
        mdb_read_columns(def);
        JetTable table;
        table.name = QString::fromUtf8(entry->object_name);
        table.expectedRows = static_cast<int>(def->num_rows);
        for (unsigned c = 0; c < def->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            table.columns.append({ QString::fromUtf8(col->name), TypeOf(col->col_type) });
        }
        // The JetTable holds its own copies of the names, so the library's definition can go;
        // readRows() reads a new one for each call.
        mdb_free_tabledef(def);
        m_tables.append(table);
    }
    return true;
}

// Matches the exact case. The pointer leads into m_tables and holds until the next open() or
// close().
const JetTable* JetFile::table(const QString& name) const
{
    for (const JetTable& t : m_tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

// `error` must not be null, `notes` may be. -1 comes only from the checks before the first row;
// once rows are being fetched the result is a count, also when the sink stops the loop.
int JetFile::readRows(const QString& tableName, const RowSink& sink, QString* error, QList<JetCellNote>* notes)
{
    MdbHandle* mdb = m_handle->mdb;
    const JetTable* known = table(tableName);
    if (!mdb || !known) {
        *error = QStringLiteral("旧数据库中没有表 %1").arg(tableName);
        return -1;
    }
    QByteArray name = tableName.toUtf8();
    MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!def) {
        *error = QStringLiteral("无法读出旧数据库中的表 %1").arg(tableName);
        return -1;
    }
    mdb_read_columns(def);
    mdb_rewind_table(def);
    const int columns = static_cast<int>(def->num_cols);
    // The library keeps the addresses of these buffers and lengths and writes to them on each
    // fetch. Both vectors get their full size here and must not grow while rows are read.
    std::vector<std::vector<char>> bound(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns), 0);
    std::vector<int> types(static_cast<size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        const auto at = static_cast<size_t>(c);
        types[at] = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c))->col_type;
        // Dates and inline text are read from the row's own bytes: the
        // library's conversions of them cost a time-zone look-up a value
        // and lose characters outside the Basic Multilingual Plane.
        if (types[at] == MDB_DATETIME || types[at] == MDB_TEXT)
            continue;
        bound[at].resize(MDB_BIND_SIZE);
        mdb_bind_column(def, c + 1, bound[at].data(), &lengths[at]);
    }
    std::vector<MdbField> fields(static_cast<size_t>(columns) + 1);
    std::vector<const MdbField*> byColumn(static_cast<size_t>(columns), nullptr);
    int count = 0;
    QVariantList values;
    while (mdb_fetch_row(def)) {
        ++count;
        // The row just read is still in the page buffer: crack it again for
        // the null flags and the fields' own bytes.
        int start = 0;
        size_t size = 0;
        int cracked = 0;
        // The fetch has already moved cur_row past the row it returned, hence the - 1.
        if (def->cur_row > 0 && mdb_find_row(mdb, static_cast<int>(def->cur_row) - 1, &start, &size) == 0)
            cracked = mdb_crack_row(def, start, size, fields.data());
        // Without this a column absent from the present row would still point at the field of an
        // earlier one.
        std::fill(byColumn.begin(), byColumn.end(), nullptr);
        for (int f = 0; f < cracked; ++f) {
            const int col = fields[static_cast<size_t>(f)].colnum;
            if (col >= 0 && col < columns)
                byColumn[static_cast<size_t>(col)] = &fields[static_cast<size_t>(f)];
        }
        values.clear();
        for (int c = 0; c < columns; ++c) {
            const auto at = static_cast<size_t>(c);
            const MdbField* field = byColumn[at];
            const int type = types[at];
            // Jet keeps a Yes/No value in the row's null bitmap itself, so for such a column the
            // null flag is the value and must not turn it into NULL.
            if (type != MDB_BOOL && (!field || field->is_null)) {
                values.append(QVariant());
                continue;
            }
            const auto* bytes = field ? static_cast<const unsigned char*>(field->value) : nullptr;
            if (type == MDB_DATETIME) {
                double days = 0;
                if (!bytes || field->siz != 8) {
                    values.append(QVariant());
                    continue;
                }
                // A field may start at any offset in the page, so its address need not be aligned
                // for a double; memcpy works at any address.
                std::memcpy(&days, bytes, sizeof days);
                values.append(JetDateTime(days));
                continue;
            }
            if (type == MDB_TEXT) {
                QString text;
                if (!bytes || !DecodeJetText(bytes, field->siz, &text)) {
                    char* converted = mdb_col_to_string(mdb, mdb->pg_buf, field->start, type, field->siz);
                    text = QString::fromUtf8(converted ? converted : "");
                    g_free(converted);
                } else if (notes && HasSupplementary(text)) {
                    notes->append({ tableName, count, known->columns.value(c).name,
                        QStringLiteral("含有扩展字符，已按文件中的原文读出：%1").arg(text) });
                }
                values.append(text);
                continue;
            }
            const QString text = QString::fromUtf8(bound[at].data(), lengths[at]);
            // Memo fields arrive here as Text and, like Other, take the default branch. Text that
            // is not a number becomes 0.
            switch (TypeOf(type)) {
            case JetType::Integer:
                values.append(text.toLongLong());
                break;
            case JetType::Real:
                values.append(text.toDouble());
                break;
            case JetType::Boolean:
                values.append(text == QLatin1String("1"));
                break;
            default:
                values.append(text);
                break;
            }
        }
        // `values` is reused for the next row, so a sink must copy what it keeps. A row the sink
        // refuses is already in `count`.
        if (!sink(values))
            break;
    }
    mdb_free_tabledef(def);
    return count;
}

} // namespace desk
