/*
 * Moves door authorisations between the database and a GBK comma-separated file. Export joins the
 * authorised rows to one register row and one resident row per card, builds the text in chunks and
 * replaces the target file at the end. Import decodes the file, splits it into lines, parses each
 * into a CardCsvLine and hands it to ImportBatch, which merges lines by card and stores them
 * through a temporary table in one transaction per batch. A bad line ends the reading, but the
 * lines gathered before it are still committed. In the import an empty error string means that the
 * database work has succeeded so far, so a failing step has to fill it.
 */
#include "CardCsv.h"

#include "CardNumber.h"
#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "shell/Gbk.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

namespace desk {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Lines between two progress reports: the window repaints that often.
constexpr int kProgressLines = 1000;

// Null becomes "0", so a card without a register row exports building 0 and unit 0 instead of
// blank fields.
QString intText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

// A stored expiry as the file writes it, "yyyy/MM/dd". The stored form
// starts with the day as "yyyy-MM-dd": sliced, since reading it as a local
// date and time would ask the time-zone files for every row.
QString expiryText(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    // Testing both dashes and the length first keeps the index writes below in range: "2031-05-09
    // 00:00:00" becomes "2031/05/09". A value in another form goes through the slower date
    // conversion, and one that is no date yields an empty field.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        QString day = text.left(10);
        day[4] = u'/';
        day[7] = u'/';
        return day;
    }
    const QDate date = dialect::readDate(stored);
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// The card field: what the card boxes take, without blanks around it.
bool cardField(const QString& text)
{
    // Comparing the trimmed size with the full size refuses a number with blanks at either end,
    // whatever the parser itself would accept.
    return !text.isEmpty() && text.trimmed().size() == text.size() && CardNumber::parse(text).has_value();
}

// Text that is no whole decimal number counts as 0 and does not stop the import: " 12 " gives 12,
// "3A" and "" give 0.
int intOrZero(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// The expiry as spreadsheets write it: year, month and day with "/", "-" or
// "." between them, perhaps with a time after it.
std::optional<QDate> expiryOf(const QString& text)
{
    // Cutting at the first blank drops a time part: "2031/5/9 0:00" leaves "2031/5/9".
    const QString day = text.trimmed().section(u' ', 0, 0);
    for (const QChar separator : { u'/', u'-', u'.' }) {
        const QStringList parts = day.split(separator);
        // The first part must have four characters, so year-first order is required: "2031-5-9" is
        // read, "9-5-2031" is refused instead of being taken for another day.
        if (parts.size() != 3 || parts[0].size() != 4)
            continue;
        bool y = false;
        bool m = false;
        bool d = false;
        const QDate date(parts[0].toInt(&y), parts[1].toInt(&m), parts[2].toInt(&d));
        // QDate checks the calendar too, so "2031/2/30" is refused although its three parts are
        // numbers.
        if (y && m && d && date.isValid())
            return date;
    }
    return std::nullopt;
}

// One card of a batch, the carried values of its lines merged in file order.
using StagedCard = CardCsvLine;

// Gathers parsed lines in memory until commit() stores them. It holds one entry per card however
// often the card occurs, and the SQL in apply() depends on that. After a successful commit it is
// empty and ready for the next batch; after a failed one the gathered lines are still there.
class ImportBatch final {
public:
    ImportBatch(TDataModule1& db, const DoorUnit& target)
        : m_db(db)
        , m_target(target)
    {
    }

    bool prepare(QString* error)
    {
        // The table lives as long as the connection, so a second import may find it already there;
        // the delete removes rows left by an earlier use.
        return m_db.Exec(QStringLiteral("create temp table if not exists BatchImportRows (CardID TEXT, "
                                        "Registered INTEGER, DongHao INTEGER, DanYuanHao INTEGER, FangHao INTEGER, "
                                        "XinMing TEXT, DianHua TEXT, ExpDate TEXT)"),
                   {}, error)
            && m_db.Exec(QStringLiteral("delete from BatchImportRows"), {}, error);
    }

    // The first line of a card is stored as it is and later ones are merged into it. Example: a
    // line with room 301, a name and no telephone, then one with room 302, no name and a
    // telephone, give room 302, the first name and the second telephone.
    void add(StagedCard card)
    {
        const auto it = m_index.constFind(card.cardId);
        if (it == m_index.cend()) {
            m_index.insert(card.cardId, static_cast<int>(m_cards.size()));
            m_cards.append(std::move(card));
            return;
        }
        StagedCard& into = m_cards[*it];
        // A repeated line without a room number adds nothing: the card is already listed for
        // authorisation, and its register values must not be overwritten with this line's zeros.
        if (!card.registered)
            return;
        into.registered = true;
        into.building = card.building;
        into.unit = card.unit;
        into.room = card.room;
        for (auto [from, to] : { std::pair { &card.name, &into.name }, std::pair { &card.phone, &into.phone },
                 std::pair { &card.expiry, &into.expiry } }) {
            // Null means that the line does not carry the value, so the one from an earlier line
            // stays.
            if (!from->isNull())
                *to = *from;
        }
    }

    int lines() const { return m_lines; }
    void countLine() { ++m_lines; }

    // Stores the batch in one transaction: all its lines or none.
    bool commit(QString* error)
    {
        // With nothing gathered no transaction is opened; the final commit of an import meets this
        // when the last batch was exactly full.
        if (m_lines == 0)
            return true;
        if (!m_db.beginTransaction()) {
            *error = QStringLiteral("无法开始事务");
            return false;
        }
        // The staging table is made in the transaction that fills it: a
        // connection made again since the import began (a server restarted
        // meanwhile) has none of the temporary tables of the one before.
        const bool ok = prepare(error) && stage(error) && apply(error);
        if (!ok || !m_db.commit()) {
            m_db.rollback();
            // The caller recognises failure by a non-empty error, so a failed commit that left no
            // text gets one here.
            if (error->isEmpty())
                *error = QStringLiteral("无法提交事务");
            return false;
        }
        // List and index are cleared together, since the index holds positions in the list. This
        // happens only after the commit has succeeded.
        m_cards.clear();
        m_index.clear();
        m_lines = 0;
        return true;
    }

private:
    // Few enough rows that binding by name stays cheap.
    static constexpr int kRowsPerInsert = 5;

    static QString insertStatement(int rows)
    {
        QString s = QStringLiteral("insert into BatchImportRows (CardID, Registered, DongHao, DanYuanHao, FangHao, "
                                   "XinMing, DianHua, ExpDate) values ");
        for (int r = 0; r < rows; ++r) {
            if (r)
                s += QLatin1Char(',');
            // arg() replaces each %1 in the group, so row 1 gets :c1, :r1 and so on to :e1. The
            // letters must match the names that stage() binds.
            s += QStringLiteral("(:c%1, :r%1, :b%1, :u%1, :f%1, :n%1, :p%1, :e%1)").arg(r);
        }
        return s;
    }

    bool stage(QString* error)
    {
        if (!m_db.Exec(QStringLiteral("delete from BatchImportRows"), {}, error))
            return false;
        for (qsizetype at = 0; at < m_cards.size(); at += kRowsPerInsert) {
            // The last insert takes the remainder: 12 cards go out as 5, 5 and 2 rows, the last
            // with a shorter statement.
            const int rows = static_cast<int>(qMin<qsizetype>(kRowsPerInsert, m_cards.size() - at));
            SqlParams params;
            params.reserve(rows * 8);
            for (int r = 0; r < rows; ++r) {
                const StagedCard& c = m_cards[at + r];
                const QString n = QString::number(r);
                params.append({ QStringLiteral("c") + n, c.cardId });
                params.append({ QStringLiteral("r") + n, c.registered ? 1 : 0 });
                params.append({ QStringLiteral("b") + n, c.building });
                params.append({ QStringLiteral("u") + n, c.unit });
                params.append({ QStringLiteral("f") + n, c.room });
                params.append({ QStringLiteral("n") + n, c.name });
                params.append({ QStringLiteral("p") + n, c.phone });
                params.append({ QStringLiteral("e") + n, c.expiry });
            }
            if (!m_db.Exec(insertStatement(rows), params, error))
                return false;
        }
        return true;
    }

    // Turns the staged cards into register rows and door rows. In both tables existing rows are
    // updated first and missing ones inserted after. "not exists" does not see rows added by the
    // same statement, so a card staged twice would be inserted twice; the merging in add()
    // prevents that. The && chain stops at the first failure, and commit() then rolls the whole
    // batch back.
    bool apply(QString* error)
    {
        // The server plans from table statistics, and those lag behind a bulk
        // load: a second batch into a new database still sees empty tables
        // and joins the staged cards to the stored ones row by row (minutes
        // for 20,000 lines). Fresh statistics cost a few milliseconds.
        if (m_db.engine() == dialect::SqlEngine::PostgreSQL
            && !m_db.Exec(QStringLiteral("analyze BatchImportRows, ZhuHuCard, CardidNDoor"), {}, error))
            return false;
        // Door rows take the import's target unit, while register rows take building and unit from
        // the line. The two may differ.
        const SqlParams unit
            = { { QStringLiteral("DongHao"), m_target.building }, { QStringLiteral("DanYuanHao"), m_target.unit } };
        // Existing register rows: the carried columns only.
        return m_db.Exec(QStringLiteral("update ZhuHuCard set DongHao = s.DongHao, DanYuanHao = s.DanYuanHao, "
                                        "FangHao = s.FangHao, XinMing = coalesce(s.XinMing, ZhuHuCard.XinMing), "
                                        "DianHua = coalesce(s.DianHua, ZhuHuCard.DianHua), ExpDate = "
                                        "coalesce(s.ExpDate, ZhuHuCard.ExpDate) from BatchImportRows s where "
                                        "s.CardID = ZhuHuCard.CardID and s.Registered = 1"),
                   {}, error)
            && m_db.Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, "
                                        "DianHua, ExpDate) select DongHao, DanYuanHao, FangHao, CardID, "
                                        "coalesce(XinMing, ''), coalesce(DianHua, ''), coalesce(ExpDate, "
                                        ":NoExpiry) from BatchImportRows s where s.Registered = 1 and not exists "
                                        "(select 1 from ZhuHuCard c where c.CardID = s.CardID)"),
                { { QStringLiteral("NoExpiry"), kImportNoExpiry } }, error)
            && m_db.Exec(QStringLiteral("update CardidNDoor set DelFlag = false, DownloadFlag = false where DongHao "
                                        "= :DongHao and DanYuanHao = :DanYuanHao and CardID in (select CardID from "
                                        "BatchImportRows)"),
                unit, error)
            && m_db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) "
                                        "select CardID, :DongHao, :DanYuanHao, false, false from BatchImportRows s "
                                        "where not exists (select 1 from CardidNDoor d where d.CardID = s.CardID and "
                                        "d.DongHao = :DongHao and d.DanYuanHao = :DanYuanHao)"),
                unit, error)
            && m_db.Exec(QStringLiteral("delete from BatchImportRows"), {}, error);
    }

    TDataModule1& m_db;
    DoorUnit m_target;
    QList<StagedCard> m_cards;
    // Card number to position in m_cards.
    QHash<QString, int> m_index;
    // Counts lines, not cards: three lines for one card make 3 here and one entry in m_cards. The
    // batch limit and the reported import count use this number.
    int m_lines = 0;
};

} // namespace

// The file has no quoting, so a comma or line break left in a field would shift the columns or
// split the row on import. A field counts once however many characters are replaced.
QString CsvSafeField(const QString& field, int* changed)
{
    if (!field.contains(u',') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    QString safe = field;
    // The pair goes first so that CR LF becomes one space; replaced singly it would give two.
    safe.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    safe.replace(u'\r', u' ');
    safe.replace(u'\n', u' ');
    safe.replace(u',', u'，');
    if (changed)
        ++*changed;
    return safe;
}

QString DecodeCardCsv(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Pure ASCII reads the same in UTF-8 and GBK, so only a byte of 0x80 or above makes the UTF-8
    // attempt necessary.
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<uchar>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        // Stateless decoding reports a character cut off at the end as an error instead of waiting
        // for more bytes, so such a file is read as GBK.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return fromGbk(bytes);
}

// Empty lines inside the text are kept, so that entry i is always line i + 1 of the file and error
// messages name the right line. "a\r\n\r\nb" gives "a", "" and "b".
QStringList SplitCsvLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Checks come before values: on a bad line the function returns with stop set, and the other
// fields are not to be used. The parts 1, 2, 301, a card number, a name, a blank and 2031/5/9 give
// a registered card for room 301 with a null telephone.
CardCsvLine ParseCardCsvLine(const QString& line, int lineNo)
{
    CardCsvLine card;
    const QStringList f = line.split(u',');
    // Trailing commas count, because split() keeps empty parts: seven fields and one more comma
    // make eight and stop the import.
    if (f.size() > kCardCsvFields) {
        card.stop = QStringLiteral("数据文件第 %1 行有 %2 个字段（多于七个，字段中可能含有逗号），操作终止")
                        .arg(lineNo)
                        .arg(f.size());
        return card;
    }
    // The first four fields are required, though only the card number must have content. The size
    // test comes first so that f[3] exists.
    if (f.size() < 4 || !cardField(f[3])) {
        card.stop = kCsvBadCardText + QStringLiteral("\n数据文件第 %1 行").arg(lineNo);
        return card;
    }
    if (f.size() >= 7 && !f[6].trimmed().isEmpty()) {
        const std::optional<QDate> expiry = expiryOf(f[6]);
        if (!expiry) {
            card.stop = QStringLiteral("数据文件第 %1 行有效期“%2”不是日期，操作终止").arg(lineNo).arg(f[6]);
            return card;
        }
        card.expiry = dialect::storedDate(*expiry);
    }
    // The parse cannot fail here, as cardField() has accepted the same text. Storing the parsed
    // form lets different spellings of one number merge in the batch.
    card.cardId = CardNumber::parse(f[3])->text();
    // The presence of text decides, not its value: "0" writes a register row with room 0, an empty
    // field writes none.
    card.registered = !f[2].isEmpty();
    card.building = intOrZero(f[0]);
    card.unit = intOrZero(f[1]);
    card.room = intOrZero(f[2]);
    if (f.size() >= 5 && !f[4].trimmed().isEmpty())
        card.name = f[4];
    if (f.size() >= 6 && !f[5].trimmed().isEmpty())
        card.phone = f[5];
    return card;
}

CsvExportResult ExportCardCsv(
    TDataModule1& db, const std::optional<DoorUnit>& unit, const QString& path, const CsvProgress& progress)
{
    CsvExportResult result;
    // Each join picks the lowest index for the card, so a card with several register or resident
    // rows still gives one line per door row. The left joins keep cards that have neither.
    QString statement = QStringLiteral(
        "select d.CardID as DoorCard, c.DongHao as CDongHao, c.DanYuanHao as CDanYuanHao, c.FangHao as CFangHao, "
        "c.XinMing as CXinMing, c.DianHua as CDianHua, c.ExpDate as CExpDate, x.FangHao as XFangHao, x.XinMing as "
        "XXinMing, x.Idx as XIdx from CardidNDoor d left join ZhuHuCard c on c.idx = (select min(idx) from ZhuHuCard "
        "where CardID = d.CardID) left join ZhuHuXinXi x on x.Idx = (select min(Idx) from ZhuHuXinXi where CardID = "
        "d.CardID) where d.DelFlag = false");
    SqlParams params;
    if (unit) {
        statement += QStringLiteral(" and d.DongHao = :DongHao and d.DanYuanHao = :DanYuanHao");
        params = { { QStringLiteral("DongHao"), unit->building }, { QStringLiteral("DanYuanHao"), unit->unit } };
    }
    statement += QStringLiteral(" order by d.DongHao, d.DanYuanHao, d.CardID");
    const SqlRows rows = db.Query(statement, params);
    if (!rows.ok) {
        result.message = QStringLiteral("执行错误：") + statement + QLatin1Char('\n') + rows.error;
        return result;
    }

    // QSaveFile writes to a temporary file and leaves the existing one alone until commit();
    // leaving the function earlier discards the new text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.message = QStringLiteral("无法写入文件 %1：%2，操作终止").arg(path, file.errorString());
        return result;
    }
    const auto column = [&rows](const char* name) {
        const QString wanted = QString::fromLatin1(name);
        for (qsizetype i = 0; i < rows.columns.size(); ++i) {
            // Case is ignored because PostgreSQL folds unquoted aliases to lower case. The names
            // looked up below must match the aliases in the select, as the results are used as
            // indexes.
            if (rows.columns[i].compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype cCard = column("DoorCard"), cB = column("CDongHao"), cU = column("CDanYuanHao"),
                    cF = column("CFangHao"), cN = column("CXinMing"), cP = column("CDianHua"), cE = column("CExpDate"),
                    xF = column("XFangHao"), xN = column("XXinMing"), xI = column("XIdx");

    constexpr int kChunkLines = 4096;
    QString chunk = kCardCsvHeader + kCrLf;
    const int total = static_cast<int>(rows.size());
    for (int i = 0; i < total; ++i) {
        const QVariantList& r = rows.rows[i];
        // The resident row's own index shows whether the join found one; its room or name could be
        // null in a row that exists.
        const bool resident = !r[xI].isNull();
        chunk += intText(r[cB]);
        chunk += QLatin1Char(',');
        chunk += intText(r[cU]);
        chunk += QLatin1Char(',');
        chunk += intText(resident ? r[xF] : r[cF]);
        chunk += QLatin1Char(',');
        chunk += CsvSafeField(r[cCard].toString(), &result.changedFields);
        chunk += QLatin1Char(',');
        chunk += CsvSafeField((resident ? r[xN] : r[cN]).toString(), &result.changedFields);
        chunk += QLatin1Char(',');
        chunk += CsvSafeField(r[cP].toString(), &result.changedFields);
        chunk += QLatin1Char(',');
        chunk += expiryText(r[cE]);
        chunk += kCrLf;
        // With 10,000 rows this writes after 4,096 and 8,192, and the write behind the loop takes
        // the other 1,808. Without rows that last write carries just the header.
        if ((i + 1) % kChunkLines == 0) {
            file.write(toGbk(chunk));
            chunk.clear();
            if (progress)
                progress(i + 1, total);
        }
    }
    file.write(toGbk(chunk));
    // A failed write above makes commit() fail too, so this one test covers them all.
    if (!file.commit()) {
        result.message = QStringLiteral("无法写入文件 %1：%2，操作终止").arg(path, file.errorString());
        return result;
    }
    if (progress)
        progress(total, total);
    result.ok = true;
    result.rows = total;
    result.message = kCsvDoneText;
    if (result.changedFields > 0)
        result.message
            += QStringLiteral("\n有 %1 个字段含有逗号或换行，已改为全角逗号“，”或空格").arg(result.changedFields);
    return result;
}

CsvImportResult ImportCardCsv(
    TDataModule1& db, const DoorUnit& target, const QString& path, const CsvProgress& progress)
{
    CsvImportResult result;
    // No card goes to a unit that no door host can be addressed as.
    if (const QString range = UnitRangeText(target); !range.isEmpty()) {
        result.message = range;
        return result;
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        result.message = kCsvMissingText;
        return result;
    }
    const QStringList lines = SplitCsvLines(DecodeCardCsv(file.readAll()));
    file.close();

    ImportBatch batch(db, target);
    QString error;
    // Tried once before any line is parsed, so a database that refuses the staging table ends the
    // import at once.
    if (!batch.prepare(&error)) {
        result.message = QStringLiteral("执行错误：") + error;
        return result;
    }
    const int total = static_cast<int>(lines.size());
    QString stop;
    // Starts at 1 because entry 0 is the header, which is skipped without being checked.
    for (int i = 1; i < total && stop.isEmpty(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        ++result.lines;
        const int lineNo = i + 1;
        CardCsvLine card = ParseCardCsvLine(line, lineNo);
        if (!card.stop.isEmpty()) {
            stop = card.stop;
            result.stoppedAtLine = lineNo;
            break;
        }
        batch.add(std::move(card));
        batch.countLine();
        if (batch.lines() >= kImportBatchLines) {
            // Taken before the commit, which sets the count back to 0.
            const int n = batch.lines();
            if (!batch.commit(&error))
                break;
            result.imported += n;
        }
        if (progress && i % kProgressLines == 0)
            progress(i, total - 1);
    }
    if (error.isEmpty()) {
        const int n = batch.lines();
        if (batch.commit(&error))
            result.imported += n;
    }
    if (!error.isEmpty()) {
        result.message = QStringLiteral("执行错误：") + error + QStringLiteral("\n已导入 %1 行").arg(result.imported);
        return result;
    }
    if (progress)
        progress(total - 1, total - 1);
    if (!stop.isEmpty()) {
        result.message = stop + QStringLiteral("\n此前的 %1 行已导入").arg(result.imported);
        return result;
    }
    result.ok = true;
    result.message = kCsvDoneText;
    return result;
}

} // namespace desk
