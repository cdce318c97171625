/*
 * Copies one database to another from the command line. Each of the two arguments is turned into a
 * DatabaseEnd, which is either a server or a file, and both must parse before the copy begins.
 * While CopyDatabase runs, a prompt that writes to the error stream replaces the installed one, so
 * message boxes become text. Progress and errors go to the error stream and the final report to
 * the output stream, which lets a caller capture the report by itself.
 */
#include "CopyCommand.h"

#include "operators/Password.h"
#include "shell/Prompt.h"
#include "shell/StationOptions.h"

#include <QDir>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

namespace desk {

using namespace Qt::StringLiterals;

namespace {

// Boxes of the data module (a failing upgrade step) become lines on the
// error stream; every question is answered No.
class StreamPrompt final : public Prompt {
public:
    explicit StreamPrompt(QTextStream& err)
        : m_err(err)
    {
    }
    PromptAnswer ask(const PromptRequest& request) override
    {
        m_err << request.text << Qt::endl;
        return request.buttons == PromptButtons::YesNo ? PromptAnswer::No
            : request.buttons == PromptButtons::Abort  ? PromptAnswer::Abort
                                                       : PromptAnswer::Ok;
    }

private:
    QTextStream& m_err;
};

const QString kUsage = u"用法：buildingdesk --copy-database <源> <目标> [--replace]\n"
                       u"  源、目标：数据库文件，含 [Database] 的选项文件（*.ini），\n"
                       u"  或 postgresql://用户@主机[:端口]/数据库[?passfile=口令文件]"_s;

} // namespace

// Clears the result first, so nothing from an earlier call survives. On false the error text is
// set and the result may be half filled, so it must not be used.
bool ParseDatabaseEnd(const QString& text, DatabaseEnd* end, QString* error)
{
    *end = {};
    if (text.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
        || text.startsWith(u"postgres://"_s, Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            *error = u"服务器地址写法有误："_s + url.errorString();
            return false;
        }
        if (!url.password().isEmpty()) {
            *error = u"服务器地址里不能写口令：请把口令放在口令文件中（passfile=…）"_s;
            return false;
        }
        DatabaseOptions& o = end->options;
        o.engine = DatabaseOptions::Engine::PostgreSQL;
        o.host = url.host();
        o.port = url.port(5432);
        // The path begins with a slash: "/estate" gives "estate". A deeper path such as "/a/b"
        // gives "a/b", which the slash check below refuses.
        o.name = url.path().mid(1);
        o.user = url.userName();
        const QUrlQuery query(url);
        o.passwordFile = query.queryItemValue(u"passfile"_s, QUrl::FullyDecoded);
        // One unknown key or a number that does not parse, such as connect_timeout=5s, refuses the
        // whole address, so a misspelt option is not silently ignored.
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            bool ok = true;
            if (key == u"connect_timeout"_s)
                o.connectTimeoutSeconds = value.toInt(&ok);
            else if (key == u"reply_timeout"_s)
                o.replyTimeoutSeconds = value.toInt(&ok);
            else if (key != u"passfile"_s)
                ok = false;
            if (!ok) {
                *error = u"服务器地址的参数 "_s + key + u" 不认识或取值有误"_s;
                return false;
            }
        }
        if (o.host.isEmpty() || o.name.isEmpty() || o.user.isEmpty() || o.name.contains(u'/')) {
            *error = u"服务器地址须写明用户、主机和数据库：postgresql://用户@主机:端口/数据库"_s;
            return false;
        }
        return true;
    }
    if (text.endsWith(u".ini"_s, Qt::CaseInsensitive)) {
        end->options = ReadDatabaseOptions(text);
        if (!end->options.error.isEmpty()) {
            *error = u"选项文件 "_s + QDir::toNativeSeparators(text) + u" 的数据库设置有误："_s + end->options.error;
            return false;
        }
        if (!end->isServer()) {
            *error = u"选项文件 "_s + QDir::toNativeSeparators(text)
                + u" 没有指向数据库服务器（[Database] Engine=PostgreSQL）"_s;
            return false;
        }
        return true;
    }
    if (text.isEmpty()) {
        *error = kUsage;
        return false;
    }
    // Any other text is taken as a file path; whether the file exists is not checked here.
    end->file = text;
    return true;
}

int RunCopyDatabaseCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList ends = arguments;
    // The switch may stand anywhere among the arguments; what is left must be exactly two ends.
    const bool replace = ends.removeAll(u"--replace"_s) > 0;
    if (ends.size() != 2) {
        err << kUsage << Qt::endl;
        return 2;
    }
    DatabaseEnd from, to;
    QString error;
    if (!ParseDatabaseEnd(ends[0], &from, &error) || !ParseDatabaseEnd(ends[1], &to, &error)) {
        err << error << Qt::endl;
        return 2;
    }
    StreamPrompt boxes(err);
    Prompt* before = installPrompt(&boxes);
    err << from.display() << u" → "_s << to.display() << Qt::endl;
    int shown = -1;
    const CopyReport report = CopyDatabase(
        from, to, &HashPassword,
        [&](qint64 done, qint64 total, const QString& table) {
            const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
            // Prints when the percentage enters another band of five, and at the last row: after
            // 12, 14 prints nothing and 15 does.
            if (percent / 5 != shown / 5 || done == total) {
                shown = percent;
                err << u"已复制 "_s << done << u" / "_s << total << u" 行 "_s << table << Qt::endl;
            }
            return true;
        },
        replace);
    // The prompt is a local object, so the earlier one must be put back before this function
    // returns.
    installPrompt(before);
    out << report.text() << Qt::endl;
    return report.ok ? 0 : 1;
}

} // namespace desk
