#include "SqlDialect.h"

#include <QList>
#include <QRegularExpression>

namespace desk::dialect {

using namespace Qt::StringLiterals;

namespace {

const QString kDateFormat = u"yyyy-MM-dd"_s;
const QString kDateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

enum class Kind { Space, Word, Number, Text, Quoted, Punct };

struct Token {
    Kind kind;
    QString text; // as written (a Text token includes its quotes)
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// A date or date-time in the program's literal form: year first, "/" (or
// "-") between the date parts, optional "hh:nn[:ss]".
QDateTime parseLiteralDate(const QString& text, bool slashesOnly)
{
    static const QRegularExpression anySep(
        uR"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    static const QRegularExpression slashSep(
        uR"(^(\d{4})/(\d{1,2})/(\d{1,2})(?: (\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"_s);
    const auto m = (slashesOnly ? slashSep : anySep).match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0, 0);
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

QString quoted(const QString& value)
{
    return u'\'' + value + u'\'';
}

// The text between the quotes of a Text token, with doubled quotes undone.
QString unquoted(const QString& token)
{
    QString inner = token.mid(1, token.size() >= 2 && token.endsWith(u'\'') ? token.size() - 2 : -1);
    return inner.replace(u"''"_s, u"'"_s);
}

QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto closeAt = [&](QChar close, bool doubledEscapes) {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                if (doubledEscapes && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n; // unterminated: the engine reports it
    };
    while (i < n) {
        const QChar c = s[i];
        qsizetype end = i + 1;
        Kind kind = Kind::Punct;
        if (c.isSpace()) {
            while (end < n && s[end].isSpace())
                ++end;
            kind = Kind::Space;
        } else if (isWordStart(c)) {
            while (end < n && isWordChar(s[end]))
                ++end;
            kind = Kind::Word;
        } else if (c.isDigit()) {
            while (end < n && (s[end].isDigit() || s[end] == u'.'))
                ++end;
            kind = Kind::Number;
        } else if (c == u'\'') {
            end = closeAt(u'\'', true);
            kind = Kind::Text;
        } else if (c == u'"') {
            end = closeAt(u'"', true);
            kind = Kind::Quoted;
        } else if (c == u'[') {
            end = closeAt(u']', false);
            kind = Kind::Quoted;
        } else if (c == u'#') {
            // #date# literal; a lone "#" stays punctuation.
            const qsizetype close = s.indexOf(u'#', i + 1);
            if (close > i && close - i <= 32) {
                const QDateTime dt = parseLiteralDate(s.mid(i + 1, close - i - 1), false);
                if (dt.isValid()) {
                    out.append({ Kind::Text, quoted(storedDateTime(dt)) });
                    i = close + 1;
                    continue;
                }
            }
        }
        out.append({ kind, s.mid(i, end - i) });
        i = end;
    }
    return out;
}

bool is(const Token& t, QLatin1StringView word)
{
    return t.kind == Kind::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, QChar c)
{
    return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c;
}

// Index of the next non-space token at or after `from`, or tokens.size().
qsizetype nextSignificant(const QList<Token>& tokens, qsizetype from)
{
    while (from < tokens.size() && tokens[from].kind == Kind::Space)
        ++from;
    return from;
}

QString join(const QList<Token>& tokens, qsizetype from = 0, qsizetype to = -1)
{
    if (to < 0)
        to = tokens.size();
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += tokens[i].text;
    return out;
}

// datevalue('...') → the stored date; date-time text literals → stored form;
// true/false → 1/0.
void translateValues(QList<Token>& t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (is(t[i], "datevalue"_L1)) {
            const qsizetype open = nextSignificant(t, i + 1);
            const qsizetype arg = nextSignificant(t, open + 1);
            const qsizetype close = nextSignificant(t, arg + 1);
            if (close < t.size() && isPunct(t[open], u'(') && t[arg].kind == Kind::Text && isPunct(t[close], u')')) {
                const QDateTime dt = parseLiteralDate(unquoted(t[arg].text), false);
                if (dt.isValid()) {
                    t[i] = { Kind::Text, quoted(storedDate(dt.date())) };
                    t.remove(i + 1, close - i);
                }
            }
        } else if (t[i].kind == Kind::Text) {
            const QDateTime dt = parseLiteralDate(unquoted(t[i].text), true);
            if (dt.isValid())
                t[i].text = quoted(storedDateTime(dt));
        } else if (is(t[i], "true"_L1)) {
            t[i] = { Kind::Number, u"1"_s };
        } else if (is(t[i], "false"_L1)) {
            t[i] = { Kind::Number, u"0"_s };
        }
    }
}

// select [distinct|all] top N ... → select ... limit N
void translateTop(QList<Token>& t)
{
    qsizetype i = nextSignificant(t, 0);
    if (i >= t.size() || !is(t[i], "select"_L1))
        return;
    i = nextSignificant(t, i + 1);
    if (i < t.size() && (is(t[i], "distinct"_L1) || is(t[i], "all"_L1)))
        i = nextSignificant(t, i + 1);
    if (i >= t.size() || !is(t[i], "top"_L1))
        return;
    const qsizetype count = nextSignificant(t, i + 1);
    if (count >= t.size() || t[count].kind != Kind::Number)
        return;
    const QString n = t[count].text;
    qsizetype removeTo = count + 1;
    if (removeTo < t.size() && t[removeTo].kind == Kind::Space)
        ++removeTo;
    t.remove(i, removeTo - i);
    // The limit goes before a trailing ";" and spaces.
    qsizetype tail = t.size();
    while (tail > 0 && (t[tail - 1].kind == Kind::Space || isPunct(t[tail - 1], u';')))
        --tail;
    t.insert(tail, { Kind::Word, u" limit "_s + n });
}

// Column types of the program's CREATE and ALTER statements.
void translateTypes(QList<Token>& t, SqlEngine engine)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (is(t[i], "counter"_L1)) {
            const qsizetype p = nextSignificant(t, i + 1);
            const qsizetype k = nextSignificant(t, p + 1);
            const bool keyFollows = k < t.size() && is(t[p], "primary"_L1) && is(t[k], "key"_L1);
            if (engine == SqlEngine::PostgreSQL) {
                t[i].text = keyFollows ? u"INTEGER GENERATED BY DEFAULT AS IDENTITY"_s
                                       : u"INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s;
            } else if (keyFollows) {
                t[i].text = u"INTEGER"_s;
                t[k].text += u" AUTOINCREMENT"_s;
            } else {
                t[i].text = u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
            }
        } else if (is(t[i], "yesno"_L1)) {
            t[i].text = u"INTEGER NOT NULL DEFAULT 0"_s;
        } else if (is(t[i], "short"_L1)) {
            t[i].text = u"INTEGER"_s;
        } else if (is(t[i], "smalldatetime"_L1) || is(t[i], "datetime"_L1)) {
            t[i].text = u"TEXT"_s;
        } else if (is(t[i], "char"_L1) || is(t[i], "text"_L1)) {
            const qsizetype open = nextSignificant(t, i + 1);
            const qsizetype width = nextSignificant(t, open + 1);
            const qsizetype close = nextSignificant(t, width + 1);
            if (close < t.size() && isPunct(t[open], u'(') && t[width].kind == Kind::Number
                && isPunct(t[close], u')')) {
                t[i].text = u"TEXT"_s;
                t.remove(i + 1, close - i);
            }
        }
    }
}

// alter table T add [column] a X, b Y → one ALTER per column.
QStringList splitAlter(const QList<Token>& t, SqlEngine engine)
{
    qsizetype i = nextSignificant(t, 0);
    if (i >= t.size() || !is(t[i], "alter"_L1))
        return {};
    i = nextSignificant(t, i + 1);
    if (i >= t.size() || !is(t[i], "table"_L1))
        return {};
    const qsizetype name = nextSignificant(t, i + 1);
    const qsizetype add = nextSignificant(t, name + 1);
    if (add >= t.size() || !is(t[add], "add"_L1))
        return {};
    qsizetype first = nextSignificant(t, add + 1);
    if (first < t.size() && is(t[first], "column"_L1))
        first = nextSignificant(t, first + 1);

    QStringList columns;
    int depth = 0;
    qsizetype start = first;
    qsizetype end = t.size();
    while (end > start && (t[end - 1].kind == Kind::Space || isPunct(t[end - 1], u';')))
        --end;
    for (qsizetype j = first; j <= end; ++j) {
        if (j < end && isPunct(t[j], u'('))
            ++depth;
        else if (j < end && isPunct(t[j], u')'))
            --depth;
        if (j == end || (depth == 0 && isPunct(t[j], u','))) {
            columns.append(join(t, start, j).trimmed());
            start = j + 1;
        }
    }
    QStringList out;
    for (const QString& column : std::as_const(columns))
        out.append(u"ADD COLUMN "_s + column);
    // PostgreSQL adds several columns in one statement, all or none.
    if (engine == SqlEngine::PostgreSQL)
        return { u"ALTER TABLE "_s + t[name].text + u' ' + out.join(u", "_s) };
    for (QString& part : out)
        part.prepend(u"ALTER TABLE "_s + t[name].text + u' ');
    return out;
}

QString firstWord(const QList<Token>& t)
{
    const qsizetype i = nextSignificant(t, 0);
    return i < t.size() && t[i].kind == Kind::Word ? t[i].text.toLower() : QString();
}

} // namespace

QString storedDate(const QDate& date)
{
    return date.isValid() ? date.toString(kDateFormat) + u" 00:00:00"_s : QString();
}

QString storedDateTime(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(kDateTimeFormat) : QString();
}

QVariant bindable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(storedDate(d)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(storedDateTime(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    default:
        return value;
    }
}

QDateTime readDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.isNull())
        return {};
    return parseLiteralDate(value.toString(), false);
}

QDate readDate(const QVariant& value)
{
    return readDateTime(value).date();
}

QStringList translate(const QString& statement)
{
    return translate(statement, SqlEngine::SQLite);
}

QStringList translate(const QString& statement, SqlEngine engine)
{
    QList<Token> tokens = tokenize(statement);
    const QString verb = firstWord(tokens);
    translateValues(tokens);
    if (verb == u"select"_s)
        translateTop(tokens);
    if (verb == u"create"_s || verb == u"alter"_s)
        translateTypes(tokens, engine);
    if (verb == u"alter"_s) {
        const QStringList parts = splitAlter(tokens, engine);
        if (!parts.isEmpty())
            return parts;
    }
    return { join(tokens) };
}

NumberedStatement numberPlaceholders(const QString& statement)
{
    const QList<Token> t = tokenize(statement);
    NumberedStatement out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // ":name" with nothing between the colon and the name; "::" is a cast.
        const bool placeholder = isPunct(t[i], u':') && i + 1 < t.size() && t[i + 1].kind == Kind::Word
            && !(i > 0 && isPunct(t[i - 1], u':'));
        if (!placeholder) {
            out.text += t[i].text;
            continue;
        }
        const QString& name = t[i + 1].text;
        qsizetype index = out.names.indexOf(name);
        if (index < 0) {
            out.names.append(name);
            index = out.names.size() - 1;
        }
        out.text += u'$' + QString::number(index + 1);
        ++i;
    }
    return out;
}

bool isSchemaChange(const QString& statement)
{
    const QString s = statement.trimmed();
    for (const auto verb : { "create"_L1, "alter"_L1, "drop"_L1 }) {
        if (s.startsWith(verb, Qt::CaseInsensitive) && (s.size() == verb.size() || !isWordChar(s[verb.size()])))
            return true;
    }
    return false;
}

} // namespace desk::dialect
