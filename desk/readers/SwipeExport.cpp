#include "SwipeExport.h"

#include "cards/CardCsv.h"
#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "shell/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace desk {

namespace {

// The shown fields, by their place in SwipeRecordFields().
constexpr int kOccurField = 3;
constexpr int kCardField = 8;
// How often the progress is told (rows).
constexpr qint64 kProgressStep = 4096;

// Column widths of the workbook, in characters, by field.
constexpr double kXlsxWidths[] = { 10, 10, 12, 20, 10, 10, 10, 14, 13 };

// One swipe row as the sinks receive it: the shown fields in order.
using Row = QVariantList;

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool begin(QString* error) = 0;
    virtual bool write(const Row& row, QString* error) = 0;
    // Completes the file at its final path.
    virtual bool finish(QString* error) = 0;
    // Throws away whatever was written; the target is left as it was.
    virtual void abandon() = 0;
};

// The swipe time: the stored "yyyy-MM-dd HH:mm:ss" read digit by digit (a
// million rows are read here), anything else through the dialect.
QDateTime swipeTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const auto digits = [&](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ') {
            const QDate day(digits(0, 4), digits(5, 2), digits(8, 2));
            const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
            if (day.isValid() && time.isValid())
                return QDateTime(day, time);
        }
    }
    return dialect::readDateTime(value);
}

QString fieldText(const QVariant& value, int field)
{
    if (value.isNull())
        return {};
    if (field == kOccurField) {
        if (value.typeId() == QMetaType::QString) {
            // The stored form differs from the shown one by its separators only.
            QString text = value.toString();
            if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ') {
                text[4] = u'/';
                text[7] = u'/';
                return text;
            }
        }
        const QDateTime at = swipeTime(value);
        if (at.isValid())
            return at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    return value.toString();
}

class CsvSink final : public Sink {
public:
    explicit CsvSink(const QString& path)
        : m_file(path)
    {
    }
    bool begin(QString* error) override
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            *error = m_file.errorString();
            return false;
        }
        return line(SwipeExportHeaders(), error);
    }
    bool write(const Row& row, QString* error) override
    {
        QStringList fields;
        for (int i = 0; i < row.size(); ++i)
            // The estate's CSV files carry no quoting: the one field rule of the
            // card file.
            fields << CsvSafeField(fieldText(row.at(i), i), nullptr);
        return line(fields, error);
    }
    bool finish(QString* error) override
    {
        if (!flush(error))
            return false;
        if (!m_file.commit()) {
            *error = m_file.errorString();
            return false;
        }
        return true;
    }
    void abandon() override { m_file.cancelWriting(); }
    qint64 unencodable() const { return m_unencodable; }

private:
    // Lines are encoded a block at a time: opening the converter costs more
    // than encoding a line. Blocks end at line ends.
    bool line(const QStringList& fields, QString* error)
    {
        m_pending += fields.join(QLatin1Char(','));
        m_pending += QLatin1String("\r\n");
        return m_pending.size() < kBlockChars || flush(error);
    }
    bool flush(QString* error)
    {
        const QByteArray bytes = toGbk(m_pending);
        // GBK has no "?" inside a double-byte code: every "?" more than the
        // text had is a character the converter could not carry.
        m_unencodable += bytes.count('?') + bytes.count('\x1a') - m_pending.count(u'?') - m_pending.count(u'\x1a');
        m_pending.clear();
        if (m_file.write(bytes) != bytes.size()) {
            *error = m_file.errorString();
            return false;
        }
        return true;
    }

    static constexpr qsizetype kBlockChars = 1 << 20;
    QSaveFile m_file;
    QString m_pending;
    qint64 m_unencodable = 0;
};

class XlsxSink final : public Sink {
public:
    XlsxSink(const QString& path, qint64 rowsPerSheet)
        : m_path(path)
        , m_rowsPerSheet(std::clamp<qint64>(rowsPerSheet, 1, kXlsxRowsPerSheet))
    {
        // The workbook is written at close: under another name beside the
        // target, moved over it once complete.
        const QFileInfo target(path);
        m_temp = target.dir().filePath(
            QStringLiteral(".%1.%2.part").arg(target.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    ~XlsxSink() override
    {
        if (m_book)
            abandon();
    }
    bool begin(QString* error) override
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        const QByteArray temp = QFile::encodeName(m_temp);
        m_book = workbook_new_opt(temp.constData(), &options);
        if (!m_book) {
            *error = QStringLiteral("无法建立工作簿");
            return false;
        }
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        format_set_bg_color(m_header, 0xDDE6F0);
        format_set_border(m_header, LXW_BORDER_THIN);
        m_when = workbook_add_format(m_book);
        format_set_num_format(m_when, "yyyy/mm/dd hh:mm:ss");
        return true;
    }
    bool write(const Row& row, QString* error) override
    {
        if (!m_sheet || m_row > m_rowsPerSheet) {
            if (!addSheet(error))
                return false;
        }
        for (int i = 0; i < row.size(); ++i) {
            const QVariant& value = row.at(i);
            if (value.isNull())
                continue;
            const auto col = static_cast<lxw_col_t>(i);
            lxw_error status = LXW_NO_ERROR;
            if (i == kOccurField) {
                const QDateTime at = swipeTime(value);
                if (at.isValid()) {
                    lxw_datetime when { at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                        at.time().minute(), static_cast<double>(at.time().second()) };
                    status = worksheet_write_datetime(m_sheet, m_row, col, &when, m_when);
                } else {
                    status = text(col, value.toString());
                }
            } else if (i != kCardField && isNumber(value)) {
                status = worksheet_write_number(m_sheet, m_row, col, value.toDouble(), nullptr);
            } else {
                // Card numbers stay text: their leading zeros are part of them.
                status = text(col, value.toString());
            }
            if (status != LXW_NO_ERROR) {
                *error = QString::fromUtf8(lxw_strerror(status));
                return false;
            }
        }
        ++m_row;
        return true;
    }
    bool finish(QString* error) override
    {
        const lxw_error status = workbook_close(m_book);
        m_book = nullptr;
        if (status != LXW_NO_ERROR) {
            *error = status == LXW_ERROR_CREATING_XLSX_FILE || status == LXW_ERROR_CREATING_TMPFILE
                ? QStringLiteral("无法写入文件：文件夹不存在、只读或磁盘已满")
                : QString::fromUtf8(lxw_strerror(status));
            QFile::remove(m_temp);
            return false;
        }
        // rename() replaces an existing target in one step.
        if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
            *error = QStringLiteral("无法写入文件");
            QFile::remove(m_temp);
            return false;
        }
        return true;
    }
    void abandon() override
    {
        if (m_book) {
            // Closing is the library's only way to free the book; the file it
            // writes is then removed.
            workbook_close(m_book);
            m_book = nullptr;
        }
        QFile::remove(m_temp);
    }
    int sheets() const { return m_sheets; }

private:
    static bool isNumber(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    }
    lxw_error text(lxw_col_t col, const QString& value)
    {
        // A cell breaks its lines at LF alone; a CR would show as a code.
        QString cell = value;
        cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        const QByteArray utf8 = cell.toUtf8();
        return worksheet_write_string(m_sheet, m_row, col, utf8.constData(), nullptr);
    }
    bool addSheet(QString* error)
    {
        ++m_sheets;
        const QString name = m_sheets == 1 ? QStringLiteral("刷卡记录") : QStringLiteral("刷卡记录%1").arg(m_sheets);
        const QByteArray utf8 = name.toUtf8();
        m_sheet = workbook_add_worksheet(m_book, utf8.constData());
        if (!m_sheet) {
            *error = QStringLiteral("无法建立工作表");
            return false;
        }
        const QStringList headers = SwipeExportHeaders();
        for (int i = 0; i < headers.size(); ++i) {
            const auto col = static_cast<lxw_col_t>(i);
            worksheet_set_column(m_sheet, col, col, kXlsxWidths[i], nullptr);
            const QByteArray caption = headers.at(i).toUtf8();
            worksheet_write_string(m_sheet, 0, col, caption.constData(), m_header);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_row = 1;
        return true;
    }

    QString m_path;
    qint64 m_rowsPerSheet;
    QString m_temp;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_when = nullptr;
    lxw_row_t m_row = 0;
    int m_sheets = 0;
};

// The statement in the form of the engine the grid connection runs on.
bool prepare(QSqlQuery& q, dialect::SqlEngine engine, const QString& statement, const SqlParams& params, QString* error)
{
    q.setForwardOnly(true);
    if (!q.prepare(dialect::translate(statement, engine).join(QStringLiteral(";\n")))) {
        *error = q.lastError().text();
        return false;
    }
    for (const auto& [name, value] : params)
        q.bindValue(QLatin1Char(':') + name, dialect::bindable(value));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

QStringList SwipeExportHeaders()
{
    QStringList out;
    for (QString header : SwipeRecordHeaders())
        out << header.remove(QLatin1Char(' ')).replace(QLatin1Char('|'), QLatin1Char('/'));
    return out;
}

// The search is counted as a named subquery: the server wants a name on every
// subquery in FROM, the file does not mind one.
qint64 CountFoundSwipes(TDataModule1& data, const SwipeSearchQuery& query)
{
    if (!query.ok)
        return -1;
    const SqlRows rows
        = data.Query(QStringLiteral("select count(*) from (%1) as found").arg(query.statement), query.params);
    return rows.ok && !rows.isEmpty() ? rows.rows.front().value(0).toLongLong() : -1;
}

SwipeExportResult ExportSwipes(TDataModule1& data, const SwipeSearchQuery& query, SwipeExportFormat format,
    const QString& path, const SwipeExportProgress& progress, qint64 rowsPerSheet)
{
    SwipeExportResult result;
    if (!query.ok) {
        result.error = kSearchInputError;
        return result;
    }
    QSqlDatabase db = data.connection();
    if (!db.isOpen()) {
        // The module may well be open: the export reads on a connection of
        // its own, which a server may refuse.
        if (!data.isOpen())
            result.error = QStringLiteral("数据库未打开");
        else if (data.engine() == dialect::SqlEngine::PostgreSQL)
            result.error = QStringLiteral("无法连接数据库服务器，请检查服务器和网络");
        else
            result.error = QStringLiteral("无法打开数据库文件");
        return result;
    }
    // The count first: the progress needs a total, and an empty result makes
    // no file at all.
    qint64 total = 0;
    {
        QSqlQuery count(db);
        if (!prepare(count, data.engine(), QStringLiteral("select count(*) from (%1) as found").arg(query.statement),
                query.params, &result.error))
            return result;
        if (count.next())
            total = count.value(0).toLongLong();
    }
    if (total == 0) {
        result.empty = true;
        return result;
    }

    std::unique_ptr<Sink> sink;
    XlsxSink* xlsx = nullptr;
    CsvSink* csv = nullptr;
    if (format == SwipeExportFormat::Csv) {
        auto file = std::make_unique<CsvSink>(path);
        csv = file.get();
        sink = std::move(file);
    } else {
        auto book = std::make_unique<XlsxSink>(path, rowsPerSheet);
        xlsx = book.get();
        sink = std::move(book);
    }
    QSqlQuery rows(db);
    if (!prepare(rows, data.engine(), query.statement, query.params, &result.error) || !sink->begin(&result.error)) {
        sink->abandon();
        return result;
    }
    // The statement reads `idx` first; the file carries the shown fields.
    const int fields = static_cast<int>(SwipeRecordFields().size());
    Row row;
    row.reserve(fields);
    while (rows.next()) {
        row.clear();
        for (int i = 0; i < fields; ++i)
            row.append(rows.value(i + 1));
        if (!sink->write(row, &result.error)) {
            sink->abandon();
            return result;
        }
        ++result.rows;
        if (progress && result.rows % kProgressStep == 0 && !progress(result.rows, total)) {
            sink->abandon();
            result.stopped = true;
            return result;
        }
    }
    if (rows.lastError().isValid()) {
        result.error = rows.lastError().text();
        sink->abandon();
        return result;
    }
    if (!sink->finish(&result.error))
        return result;
    if (xlsx)
        result.sheets = xlsx->sheets();
    if (csv)
        result.unencodable = csv->unencodable();
    if (progress)
        progress(result.rows, total);
    result.ok = true;
    return result;
}

} // namespace desk
