/*
 * Takes the first worksheet out of an .xlsx package, which is a zip archive of XML parts. The path
 * leads from the package relationships to the workbook part, from its first sheet entry through
 * the workbook's own relationships to the sheet part, and from there into a grid that the common
 * table extraction reads. Shared strings must be parsed before the sheet, because its cells refer
 * to them by position. Sizes and counts are checked along the way, and the first failure ends the
 * import with its message.
 */
#include "XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace brindle {

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

bool isNamed(const QXmlStreamReader& xml, QLatin1StringView name)
{
    return xml.name() == name;
}

// Control characters and a literal "_xHHHH_" are escaped this way in cell text.
QString unescapeOoxml(const QString& text)
{
    if (!text.contains(u"_x"))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // The search goes on behind each match, so an escaped underscore protects what follows it:
        // "_x005F_x000D_" becomes the literal text "_x000D_", while "_x000D_" alone becomes a
        // carriage return.
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Text of a string item (<si> or <is>) the reader stands on: the <t> elements
// directly in it or in its runs; phonetic readings (<rPh>) are skipped.
QString readStringItem(QXmlStreamReader& xml)
{
    QString text;
    // The item itself counts as one level and a run adds another. Reading a <t> or skipping an
    // <rPh> consumes its end tag as well, so neither touches the depth. Broken XML ends the loop
    // with the text so far; the callers check the reader for the error.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (isNamed(xml, QLatin1StringView("t"))) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (isNamed(xml, QLatin1StringView("rPh"))) {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return unescapeOoxml(text);
}

// "B12" -> column 1 (zero-based), row 11 (zero-based); row is -1 when the
// reference has only letters.
bool parseCellReference(QStringView ref, int& column, int& row)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size()) {
        const char16_t c = ref.at(i).unicode();
        int letter = -1;
        if (c >= u'A' && c <= u'Z')
            letter = c - u'A';
        else if (c >= u'a' && c <= u'z')
            letter = c - u'a';
        if (letter < 0)
            break;
        // Letters are digits from 1 to 26 in base 26: "AB" gives 1, then 1 * 26 + 2 = 28, which is
        // column 27 from zero. "XFD" gives exactly 16384, the last one allowed.
        col = col * 26 + letter + 1;
        // Checked after each letter, so a long run of letters is refused before the number can
        // overflow.
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (col == 0)
        return false;
    column = col - 1;
    row = -1;
    if (i == ref.size())
        return true;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // Row numbers start at one, so "A0" is refused; `column` has already been written by then.
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    row = r - 1;
    return true;
}

XmlResult xmlFailure(const QXmlStreamReader& xml, const QString& what)
{
    return { false, QStringLiteral("%1 (line %2): %3").arg(what).arg(xml.lineNumber()).arg(xml.errorString()) };
}

struct Relationship {
    QString id;
    QString type;
    QString target;
};

QList<Relationship> parseRelationships(const QByteArray& bytes)
{
    QList<Relationship> out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !isNamed(xml, QLatin1StringView("Relationship")))
            continue;
        const auto a = xml.attributes();
        // An external target lies outside the package and cannot be read as one of its parts.
        if (a.value(QLatin1StringView("TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        out.append({ a.value(QLatin1StringView("Id")).toString(), a.value(QLatin1StringView("Type")).toString(),
            a.value(QLatin1StringView("Target")).toString() });
    }
    return out;
}

// Compares only the end of the type, so the differing prefixes of transitional and strict files
// both match. The first match wins. The result points into `rels` and is valid only while that
// list lives unchanged.
const Relationship* findByType(const QList<Relationship>& rels, QStringView typeSuffix)
{
    for (const auto& r : rels) {
        if (r.type.endsWith(typeSuffix))
            return &r;
    }
    return nullptr;
}

// "xl/workbook.xml" gives "xl"; a part at the package root gives an empty string.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target made into a package part name: absolute targets start
// at the package root, relative ones at the folder of the part they belong to.
QString resolveTarget(const QString& folder, const QString& target)
{
    // From the folder "xl", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // and "/xl/sharedStrings.xml" gives "xl/sharedStrings.xml".
    QString path = target.startsWith(u'/') || folder.isEmpty() ? target : folder + u'/' + target;
    path = QDir::cleanPath(path);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    // After cleaning, a leading ".." means that the target climbs above the package root:
    // "../../a.xml" from "xl" leaves "../a.xml". The empty result tells the caller that there is
    // no such part.
    if (path.isEmpty() || path.startsWith(QLatin1StringView("..")))
        return {};
    return path;
}

// A zip archive opened over bytes in memory. It holds only a reference to them, so the array must
// outlive the object, and open() must have succeeded before has() or read() is called.
class Package final {
public:
    explicit Package(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    ~Package()
    {
        // Discarding closes the archive without writing anything and frees the source it took
        // over.
        if (m_zip)
            zip_discard(m_zip);
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool open(QString& error)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        // The 0 before the error argument leaves the buffer with its owner; libzip must not free
        // it.
        zip_source_t* source
            = zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0, &ze);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &ze);
            // A successful open hands the source to the archive. Only after a failed one is it
            // still ours to free.
            if (!m_zip)
                zip_source_free(source);
        }
        if (!m_zip)
            error = QStringLiteral("not a readable zip package: %1").arg(QString::fromUtf8(zip_error_strerror(&ze)));
        // The message above is taken from `ze`, so this cleanup has to come after it.
        zip_error_fini(&ze);
        return m_zip != nullptr;
    }

    bool has(const QString& name) const
    {
        // Package part names are compared without regard to case.
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // The unpacked part, checked against its stored checksum.
    std::optional<QByteArray> read(const QString& name, QString& error) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            error = QStringLiteral("part %1 is missing").arg(name);
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            error = QStringLiteral("part %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(m_zip)));
            return std::nullopt;
        }
        QByteArray out;
        char chunk[65536];
        bool failed = false;
        // The part is read until a read gives 0, since its checksum can only be compared once all
        // of it has been unpacked.
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                error = QStringLiteral("part %1 is damaged: %2")
                            .arg(name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))));
                failed = true;
                break;
            }
            if (n == 0)
                break;
            // The limit is applied to the bytes really unpacked, before they are appended, so a
            // small entry that expands hugely stops here whatever size the archive states for it.
            if (out.size() + n > kMaxXlsxPartBytes) {
                error = QStringLiteral("part %1 is too large").arg(name);
                failed = true;
                break;
            }
            out.append(chunk, static_cast<qsizetype>(n));
        }
        // The file is closed after a failed read as well; `!failed` keeps the first error message
        // from being replaced.
        if (zip_fclose(file) != 0 && !failed) {
            error = QStringLiteral("part %1 is damaged").arg(name);
            failed = true;
        }
        if (failed)
            return std::nullopt;
        return out;
    }

private:
    const QByteArray& m_bytes;
    zip_t* m_zip = nullptr;
};

// The part name of the workbook's first sheet and of its shared-string table
// (empty when it has none).
bool locateParts(const Package& package, QString& sheetPart, QString& stringsPart, QString& sheetName, QString& error)
{
    // This usual name stays in force when the package has no root relationships, or when they name
    // no office document.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (package.has(QStringLiteral("_rels/.rels"))) {
        const auto root = package.read(QStringLiteral("_rels/.rels"), error);
        if (!root)
            return false;
        const auto rels = parseRelationships(*root);
        if (const auto* office = findByType(rels, u"/officeDocument")) {
            workbookPart = resolveTarget({}, office->target);
            if (workbookPart.isEmpty()) {
                error = QStringLiteral("the workbook part name is invalid");
                return false;
            }
        }
    }
    const auto workbook = package.read(workbookPart, error);
    if (!workbook)
        return false;

    QString firstSheetId;
    QString firstSheetName;
    QXmlStreamReader xml(*workbook);
    while (!xml.atEnd() && firstSheetId.isEmpty()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !isNamed(xml, QLatin1StringView("sheet")))
            continue;
        // name() leaves out the namespace prefix, so "r:id" is found as "id" under any prefix,
        // while the separate "sheetId" attribute does not match.
        for (const auto& a : xml.attributes()) {
            if (a.name() == u"id")
                firstSheetId = a.value().toString();
            else if (a.name() == u"name")
                firstSheetName = a.value().toString();
        }
        if (firstSheetId.isEmpty()) {
            error = QStringLiteral("the first sheet has no relationship");
            return false;
        }
    }
    // Asked before the test for a missing sheet, so that broken XML is reported as such. The loop
    // stops at the first sheet, so XML behind it is not examined.
    if (xml.hasError()) {
        error = xmlFailure(xml, QStringLiteral("workbook")).error;
        return false;
    }
    if (firstSheetId.isEmpty()) {
        error = QStringLiteral("the workbook lists no worksheet");
        return false;
    }
    sheetName = firstSheetName;

    const QString folder = folderOf(workbookPart);
    // A part's relationships lie in a "_rels" folder beside it: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels". Without a slash, lastIndexOf gives -1 and mid(0) keeps the
    // whole name.
    const QString relsPart = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/")
        + workbookPart.mid(workbookPart.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
    const auto relsBytes = package.read(relsPart, error);
    if (!relsBytes)
        return false;
    const auto rels = parseRelationships(*relsBytes);
    // `sheetPart` is written only on a match, so it has to come in empty for the test below to
    // work.
    for (const auto& r : rels) {
        if (r.id == firstSheetId)
            sheetPart = resolveTarget(folder, r.target);
    }
    if (sheetPart.isEmpty()) {
        error = QStringLiteral("the first worksheet's part is not found");
        return false;
    }
    // A workbook without shared strings is valid; the empty name tells the caller to skip that
    // table.
    stringsPart.clear();
    if (const auto* strings = findByType(rels, u"/sharedStrings"))
        stringsPart = resolveTarget(folder, strings->target);
    return true;
}

} // namespace

XmlResult parseSharedStrings(const QByteArray& bytes, QStringList& strings)
{
    strings.clear();
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && isNamed(xml, QLatin1StringView("si"))) {
            // Every item is appended, even one without text, because a cell refers to a string by
            // its position in this list.
            strings.append(readStringItem(xml));
            if (strings.size() > kMaxSheetCells)
                return { false, QStringLiteral("the shared-string table is too large") };
        }
    }
    // The loop also ends on broken XML, so only this test tells a complete table from a damaged
    // one.
    if (xml.hasError())
        return xmlFailure(xml, QStringLiteral("shared strings"));
    return { true, {} };
}

XmlResult parseSheetXml(const QByteArray& bytes, const QStringList& strings, SheetGrid& grid)
{
    QXmlStreamReader xml(bytes);
    // The position of the last row and cell seen, from zero. An element without an "r" attribute
    // follows its predecessor: after the cell "C1" (column 2) a bare cell is column 3, and after
    // row 5 (index 4) a bare row has index 5.
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (isNamed(xml, QLatin1StringView("row"))) {
            const auto r = xml.attributes().value(QLatin1StringView("r"));
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                const int n = r.toInt(&ok);
                if (!ok || n < 1 || n > kMaxRows)
                    return { false, QStringLiteral("row number \"%1\" is invalid").arg(r.toString()) };
                row = n - 1;
            }
            // Only a row counted on from the one before can get this far past the limit; a stated
            // number was checked above.
            if (row >= kMaxRows)
                return { false, QStringLiteral("too many rows") };
            column = -1;
            continue;
        }
        if (!isNamed(xml, QLatin1StringView("c")))
            continue;

        const auto attributes = xml.attributes();
        const auto ref = attributes.value(QLatin1StringView("r"));
        if (ref.isEmpty()) {
            ++column;
        } else {
            // The row part of the reference is checked for its range, but the enclosing <row>
            // element decides where the cell goes.
            int refRow = -1;
            if (!parseCellReference(ref, column, refRow))
                return { false, QStringLiteral("cell reference \"%1\" is invalid").arg(ref.toString()) };
        }
        if (column >= kMaxColumns)
            return { false, QStringLiteral("too many columns") };
        const QString type = attributes.value(QLatin1StringView("t")).toString();

        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        // Each child is consumed together with its end tag, so the first end tag seen here is the
        // cell's own. Formulas are skipped; the stored <v> result is what counts.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (isNamed(xml, QLatin1StringView("v"))) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
            } else if (isNamed(xml, QLatin1StringView("is"))) {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // Leaves before a half-read cell is stored; the test after the loop reports the error.
        if (xml.hasError())
            break;

        SheetCell cell;
        if (type == u"inlineStr") {
            // Inline text has already been unescaped by readStringItem; a second pass could change
            // text that was meant literally.
            cell = SheetCell::ofText(hasInline ? inlineText : unescapeOoxml(value));
        } else if (!hasValue) {
            cell = {};
        } else if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            // With an empty table every index is refused, so a sheet that uses shared strings
            // fails when the workbook has none.
            if (!ok || index < 0 || index >= strings.size())
                return { false, QStringLiteral("shared string \"%1\" does not exist").arg(value) };
            cell = SheetCell::ofText(strings.at(index));
        } else if (type == u"str" || type == u"d") {
            cell = SheetCell::ofText(unescapeOoxml(value));
        } else if (type == u"b") {
            cell = SheetCell::ofBoolean(
                value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
        } else if (type == u"e") {
            cell = SheetCell::error();
        } else {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            cell = ok ? SheetCell::ofNumber(number) : SheetCell::error();
        }
        // `row` is still -1 for a cell that comes before any <row>; it is placed in the first row.
        grid.set(std::max(row, 0), column, cell);
        if (grid.cellCount() > kMaxSheetCells)
            return { false, QStringLiteral("the worksheet has too many cells") };
    }
    if (xml.hasError())
        return xmlFailure(xml, QStringLiteral("worksheet"));
    return { true, {} };
}

SheetImport readXlsxBytes(const QByteArray& bytes)
{
    Package package(bytes);
    QString error;
    if (!package.open(error))
        return SheetImport::failure(error);
    QString sheetPart;
    QString stringsPart;
    QString sheetName;
    if (!locateParts(package, sheetPart, stringsPart, sheetName, error))
        return SheetImport::failure(error);

    QStringList strings;
    // `strings` stays empty when the workbook names no such table.
    if (!stringsPart.isEmpty()) {
        const auto stringBytes = package.read(stringsPart, error);
        if (!stringBytes)
            return SheetImport::failure(error);
        const auto parsed = parseSharedStrings(*stringBytes, strings);
        if (!parsed.ok)
            return SheetImport::failure(parsed.error);
    }
    const auto sheetBytes = package.read(sheetPart, error);
    if (!sheetBytes)
        return SheetImport::failure(error);
    SheetGrid grid;
    grid.name = sheetName;
    const auto parsed = parseSheetXml(*sheetBytes, strings, grid);
    if (!parsed.ok)
        return SheetImport::failure(parsed.error);
    return extractAddressRows(grid);
}

SheetImport readXlsxFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetImport::failure(file.errorString(), ImportFailure::CannotOpen);
    // Bounds the packed file before it is loaded into memory; the unpacked size is limited for
    // each part in Package::read.
    if (file.size() > 4 * kMaxXlsxPartBytes)
        return SheetImport::failure(QStringLiteral("the workbook is too large"));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got when a read fails, so only the file's error state shows that
    // the bytes are incomplete.
    if (file.error() != QFileDevice::NoError)
        return SheetImport::failure(file.errorString());
    return readXlsxBytes(bytes);
}

} // namespace brindle
