/*
 * Opens TDataModule1 on a PostgreSQL scratch database and checks what it accepts, what it refuses
 * and how it comes through a lost connection. The fixture keeps the scratch connection's settings
 * in m_options; a test copies them, spoils or redirects a field and passes the copy to openServer,
 * then judges the result and its error text. SQL that has to reach the database past the module
 * under test goes through serverExec. Where the server must fall silent, a LoopbackCut relay is
 * put between the module and the server port. The tests of the options file at the end use none of
 * this and run without a server.
 */
#include "data/DataModule.h"
#include "data/PgLink.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "shell/StationOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include "testkit/LoopbackCut.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScriptedPrompt.h"

#include <gtest/gtest.h>

// What only the server engine has: signing in, a database that is not the
// station's, a connection the server drops. And the options that choose it.
namespace {

using namespace Qt::StringLiterals;
using desk::DatabaseOptions;
using desk::TDataModule1;

class PgServer : public ::testing::Test {
protected:
    // With no admin connection the skip leaves SetUp early, so neither the prompt nor m_options is
    // set. GoogleTest still calls TearDown then, which closes a module that was never opened.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!desk::test::PgTestServer::admin())
            GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
        desk::installPrompt(&m_prompt);
        QString error;
        auto o = m_scratch.scratch(&error);
        ASSERT_TRUE(o) << error.toStdString();
        m_options = *o;
    }
    // Runs before the members are destroyed, so the module lets go of its connection while
    // m_scratch still exists. The installed prompt is a pointer to m_prompt and has to be taken
    // back before that member dies.
    void TearDown() override
    {
        m_dm.close();
        desk::installPrompt(nullptr);
    }

    // Returns the full path inside m_dir. The mode is set after the write, and a failed open is an
    // EXPECT because ASSERT macros cannot be used in a function that returns a value.
    QString writeFile(const QString& name, const QByteArray& bytes, QFileDevice::Permissions mode)
    {
        const QString file = m_dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QFile::setPermissions(file, mode);
        return file;
    }

    // Goes through m_scratch, not m_dm, so it works while the module is closed or has lost its
    // connection. The result is returned so that the caller can stop the test with ASSERT_TRUE.
    bool serverExec(const QString& sql) const
    {
        QString error;
        const bool ok = m_scratch.exec(m_options, sql, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    QTemporaryDir m_dir;
    desk::ScriptedPrompt m_prompt;
    // The order of these members matters: the log's path needs m_dir, and m_dm is given the log's
    // address. Destruction runs in reverse, so the module goes before its log and the log before
    // its directory.
    desk::TssnRWLogFile m_log { m_dir.filePath(u"Log"_s) };
    desk::test::PgTestServer m_scratch;
    DatabaseOptions m_options;
    TDataModule1 m_dm { &m_log };
};

struct SignInRow {
    const char* name;
    QByteArray passwordLine; // empty: the file is left out
    QFileDevice::Permissions mode;
    const char* expected; // in the error
};

class PgSignIn : public PgServer, public ::testing::WithParamInterface<SignInRow> { };

TEST_P(PgSignIn, IsRefusedWithTheServerNamedAndNoPasswordShown)
{
    const SignInRow& row = GetParam();
    DatabaseOptions o = m_options;
    const QByteArray secret = "Wr0ngSecret4711";
    // The four wildcards match whatever host, port, database and user the options name, so the
    // line applies to this connection and the password is what is wrong with it.
    o.passwordFile = writeFile(u"pw"_s, "*:*:*:*:" + secret + "\n", row.mode);
    const desk::OpenResult r = m_dm.openServer(o);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(m_dm.isOpen());
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(row.expected))) << r.error.toStdString();
    // The message is meant for the operator, so it may name the server but must not repeat what
    // stood in the password file.
    EXPECT_FALSE(r.error.contains(QString::fromLatin1(secret)));
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "open reports to its caller";
}

// Both rows write the same wrong password. The second differs by the ReadOther bit, and the text
// expected there is about the file instead of the connection.
INSTANTIATE_TEST_SUITE_P(PgServer, PgSignIn,
    ::testing::Values(
        SignInRow { "WrongPassword", "x", QFileDevice::ReadOwner | QFileDevice::WriteOwner, "无法连接数据库服务器 " },
        SignInRow { "FileOthersCanRead", "x", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther,
            "只有本用户可读写" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PgServer, UnreachableServerAndMissingPasswordFileAreClearMessages)
{
    DatabaseOptions o = m_options;
    o.passwordFile = m_dir.filePath(u"nope"_s);
    desk::OpenResult r = m_dm.openServer(o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"密码文件"_s) && r.error.contains(u"不存在"_s)) << r.error.toStdString();

    // Starts again from the good options; with the missing password file still set, the refusal
    // would say nothing about the port.
    o = m_options;
    o.port = 1; // nothing listens there on loopback
    o.connectTimeoutSeconds = 2;
    r = m_dm.openServer(o);
    EXPECT_FALSE(r.ok);
    // The host is not set in this test, so the text relies on the scratch options naming
    // 127.0.0.1.
    EXPECT_TRUE(r.error.startsWith(u"无法连接数据库服务器 127.0.0.1:1/"_s)) << r.error.toStdString();
}

TEST_F(PgServer, DatabaseOfAnotherProgramOrIncompleteIsRefusedUnchanged)
{
    // One table that is not the station's is enough to have the database refused.
    ASSERT_TRUE(serverExec(u"create table notes (id integer)"_s));
    desk::OpenResult r = m_dm.openServer(m_options);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"不是本系统的数据库"_s)) << r.error.toStdString();
    {
        // A second module is refused as well, so the first refusal did not turn the database into
        // one that passes.
        TDataModule1 other;
        EXPECT_FALSE(other.openServer(m_options).ok);
    }
    ASSERT_TRUE(serverExec(u"drop table notes"_s));

    // With the strange table gone the database is empty again, and this open creates the station's
    // tables; the drops that follow then make it incomplete.
    ASSERT_TRUE(m_dm.openServer(m_options).ok);
    ASSERT_TRUE(m_dm.ExecSql(u"drop table Operator"_s));
    ASSERT_TRUE(m_dm.ExecSql(u"drop table DoorIP"_s));
    // Taken after the two drops, so it lists exactly what the refused open must leave as it is.
    const QStringList before = m_dm.TableNames();
    m_dm.close();
    r = m_dm.openServer(m_options);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"Operator"_s) && r.error.contains(u"DoorIP"_s)) << r.error.toStdString();
    // The message names the missing tables; ZhuHuCard is still there and must not be listed with
    // them.
    EXPECT_FALSE(r.error.contains(u"ZhuHuCard"_s));
    EXPECT_FALSE(r.created);
    TDataModule1 look;
    const DatabaseOptions admin = m_options;
    // Nothing was added: the remaining tables are the same.
    ASSERT_TRUE(serverExec(u"create table Operator (Idx integer)"_s));
    ASSERT_TRUE(serverExec(u"create table DoorIP (Idx integer)"_s));
    ASSERT_TRUE(look.openServer(admin).ok);
    QStringList after = look.TableNames();
    after.removeAll(u"Operator"_s);
    after.removeAll(u"DoorIP"_s);
    QStringList expected = before;
    // Both lists are sorted because the comparison is about which tables exist, not the order they
    // are listed in.
    expected.sort();
    after.sort();
    EXPECT_EQ(after, expected);
}

TEST_F(PgServer, ReadOnlyServerIsRefusedAtOpen)
{
    // This first open creates the tables, so the later refusal is due to the read-only setting and
    // not to an empty database.
    ASSERT_TRUE(m_dm.openServer(m_options).ok);
    m_dm.close();
    // A database-level setting applies to sessions started afterwards, hence the close before it
    // and the new open after it. The name is joined in without quotes and so must be a plain
    // identifier.
    ASSERT_TRUE(serverExec(u"alter database "_s + m_options.name + u" set default_transaction_read_only = on"_s));
    const desk::OpenResult r = m_dm.openServer(m_options);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"只能读取"_s)) << r.error.toStdString();
}

// The file engine's online copy has nothing to copy from on a server.
TEST_F(PgServer, ACopyIntoAFileIsRefusedWithTheReasonAndNoFile)
{
    ASSERT_TRUE(m_dm.openServer(m_options).ok);
    const QString target = m_dir.filePath(u"copy.GRes"_s);
    QString error;
    EXPECT_FALSE(m_dm.backupTo(target, &error));
    EXPECT_EQ(error, desk::kServerDatabaseNoFileCopy);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(PgServer, SecondStationOnTheSameDatabaseSharesItsRows)
{
    ASSERT_TRUE(m_dm.openServer(m_options).ok);
    m_dm.UpgradeSchema();
    TDataModule1 second;
    const desk::OpenResult r = second.openServer(m_options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.created);
    // Run a second time on a schema that is already up to date: it must ask nothing and add
    // nothing. The count of two operators below would be higher if the built-in rows were inserted
    // again.
    second.UpgradeSchema();
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    ASSERT_TRUE(m_dm.Exec(u"insert into HistReadCard (opt, CardID) values ('有效卡', :c)"_s, { { u"c"_s, u"1"_s } }));
    ASSERT_TRUE(second.Exec(u"insert into HistReadCard (opt, CardID) values ('有效卡', :c)"_s, { { u"c"_s, u"2"_s } }));
    const desk::SqlRows rows = second.Query(u"select idx, CardID from HistReadCard order by idx"_s);
    ASSERT_EQ(rows.size(), 2);
    // Neither insert gave an idx, so the numbers come from the database and must differ although
    // two stations wrote.
    EXPECT_NE(rows.value(0, u"idx"_s), rows.value(1, u"idx"_s));
    EXPECT_EQ(m_dm.Query(u"select * from Operator"_s).size(), 2) << "the built-in operators were made once";
}

// The server drops the station's connection (a restart, a network cut): the
// transaction under way is lost and says so; nothing after the loss is
// committed in its name; the next statement finds the server again.
TEST_F(PgServer, ConnectionDroppedMidTransactionIsNeverReportedAsCommitted)
{
    ASSERT_TRUE(m_dm.openServer(m_options).ok);
    m_dm.UpgradeSchema();
    const QString insert = u"insert into CardList (CardID) values (:c)"_s;
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"before"_s } }));
    // Ends the station's sessions on this database, found by their application_name, and spares
    // the session that runs the statement. The 5000 is milliseconds to wait until each one is
    // really gone, so the next statement meets a dead connection and not a dying one.
    const auto drop = [this] {
        return serverExec(u"select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = '"_s
            + m_options.name + u"' and application_name = 'buildingdesk' and pid <> pg_backend_pid()"_s);
    };

    ASSERT_TRUE(m_dm.beginTransaction());
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"lost1"_s } }));
    ASSERT_TRUE(drop());
    QString error;
    EXPECT_FALSE(m_dm.Exec(insert, { { u"c"_s, u"lost2"_s } }, &error));
    // The server is reachable again by now. A silent reconnect here would store lost3 on its own,
    // outside the transaction the caller believes in.
    EXPECT_FALSE(m_dm.Exec(insert, { { u"c"_s, u"lost3"_s } }, &error)) << "no reconnect inside the transaction";
    EXPECT_TRUE(error.contains(u"事务中途断开"_s)) << error.toStdString();
    // The refused commit also ends the lost transaction; after it the module may reconnect.
    EXPECT_FALSE(m_dm.commit());

    // Outside a transaction the next statement reconnects.
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"after"_s } }));
    ASSERT_TRUE(drop());
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"again"_s } })) << "prepared statements are made again";
    QStringList cards;
    for (const QVariantList& row : m_dm.Query(u"select CardID from CardList order by idx"_s).rows)
        cards.append(row.value(0).toString());
    // None of lost1, lost2 and lost3 is stored: the first went with the dropped session, the other
    // two were refused.
    EXPECT_EQ(cards, (QStringList { u"before"_s, u"after"_s, u"again"_s }));
}

// A server that stops answering without closing anything (stopped, or a
// network that swallows packets): the statement fails after the reply
// timeout with a message, the station goes on, and a transaction under way
// is never reported as committed.
TEST_F(PgServer, ServerThatStopsAnsweringGivesAMessageInsteadOfAHang)
{
    desk::testkit::LoopbackCut relay(m_options.port);
    ASSERT_TRUE(relay.listening());
    DatabaseOptions o = m_options;
    o.host = u"127.0.0.1"_s;
    o.port = relay.port();
    // Kept short for the test's sake; the same number appears in the expected message.
    o.replyTimeoutSeconds = 1;
    ASSERT_TRUE(m_dm.openServer(o).ok);
    m_dm.UpgradeSchema();
    const QString insert = u"insert into CardList (CardID) values (:c)"_s;
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"before"_s } }));

    relay.freeze();
    QString error;
    EXPECT_FALSE(m_dm.Exec(insert, { { u"c"_s, u"unanswered"_s } }, &error));
    EXPECT_TRUE(error.contains(u"1 秒内没有回应"_s)) << error.toStdString();
    // The new connection goes through the relay too, so the relay must be passing data again
    // before the next statement.
    relay.thaw();
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"after"_s } })) << "a new connection";

    ASSERT_TRUE(m_dm.beginTransaction());
    ASSERT_TRUE(m_dm.Exec(insert, { { u"c"_s, u"lost"_s } }));
    relay.freeze();
    EXPECT_FALSE(m_dm.Exec(insert, { { u"c"_s, u"unanswered2"_s } }));
    relay.thaw();
    // The relay works again, yet the statement must fail: its transaction was lost with the old
    // connection.
    EXPECT_FALSE(m_dm.Exec(insert, { { u"c"_s, u"lost2"_s } }));
    EXPECT_FALSE(m_dm.commit());
    QStringList cards;
    for (const QVariantList& row : m_dm.Query(u"select CardID from CardList order by idx"_s).rows)
        cards.append(row.value(0).toString());
    // The unanswered statement outside a transaction may have run once the
    // server went on (its outcome is unknown, as the message says); nothing
    // of the transaction did.
    EXPECT_LE(cards.removeAll(u"unanswered"_s), 1);
    EXPECT_EQ(cards, (QStringList { u"before"_s, u"after"_s }));
}

// Rows come from the server while it still sends the rest: a statement that
// fails after thousands of them were handed over is a failure, with no rows
// in Query's result, and leaves nothing behind on the connection; a server
// that stops answering in the middle gives the timeout message.
TEST_F(PgServer, QueryFailingAfterItsFirstRowsGivesNoRows)
{
    desk::testkit::LoopbackCut relay(m_options.port);
    ASSERT_TRUE(relay.listening());
    DatabaseOptions o = m_options;
    o.host = u"127.0.0.1"_s;
    o.port = relay.port();
    o.replyTimeoutSeconds = 1;
    ASSERT_TRUE(m_dm.openServer(o).ok);
    // The divisor is zero at i = 15000, so 14999 good rows come first; i = 14999, for example,
    // gives 10 / -1 = -10.
    const QString failing = u"select i, 10 / (i - 15000) as q from generate_series(1, 20000) as i"_s;
    const desk::SqlRows read = m_dm.Query(failing);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_TRUE(read.error.contains(u"division by zero"_s)) << read.error.toStdString();
    int handed = 0;
    QString error;
    EXPECT_FALSE(m_dm.QueryEach(
        failing, {}, [&handed](const desk::SqlRow&) { ++handed; }, &error));
    EXPECT_TRUE(error.contains(u"division by zero"_s)) << error.toStdString();
    // How many rows arrive before the error depends on the transfer, so the count has an upper
    // limit of 14999 and no exact value.
    EXPECT_LT(handed, 15000);
    EXPECT_EQ(m_dm.Query(u"select 7 as n"_s).value(0, u"n"_s).toInt(), 7) << "the connection is clean";

    relay.freeze();
    EXPECT_FALSE(m_dm.QueryEach(
        u"select i from generate_series(1, 10) as i"_s, {}, [](const desk::SqlRow&) {}, &error));
    EXPECT_TRUE(error.contains(u"1 秒内没有回应"_s)) << error.toStdString();
    relay.thaw();
    EXPECT_EQ(m_dm.Query(u"select 8 as n"_s).value(0, u"n"_s).toInt(), 8) << "a new connection";
}

struct OptionsRow {
    const char* name;
    const char* ini;
    // Checked even when an error is expected.
    DatabaseOptions::Engine engine;
    const char* error; // part of the error; empty: none
};

class DatabaseSetting : public ::testing::TestWithParam<OptionsRow> { };

TEST_P(DatabaseSetting, IsReadFromTheOptionsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Desk.ini"_s);
    {
        // The inner block closes the file, so its bytes are on disk before the options are loaded.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Operators]\nDefaultPassword=2468\n") + GetParam().ini);
    }
    const desk::StationOptions options = desk::LoadStationOptions(file);
    EXPECT_EQ(options.defaultPassword, u"2468"_s);
    EXPECT_EQ(options.database.engine, GetParam().engine);
    const QString expected = QString::fromUtf8(GetParam().error);
    // A row that expects no error needs its own check, since any text contains an empty one.
    if (expected.isEmpty())
        EXPECT_TRUE(options.database.error.isEmpty()) << options.database.error.toStdString();
    else
        EXPECT_TRUE(options.database.error.contains(expected)) << options.database.error.toStdString();
}

using E = DatabaseOptions::Engine;
// A faulty server setting keeps the PostgreSQL engine and adds an error naming the key, as with
// port 70000, which is above the highest port 65535. An unknown engine leaves SQLite with an
// error, so the engine alone does not tell whether a setting is usable.
INSTANTIATE_TEST_SUITE_P(PgServer, DatabaseSetting,
    ::testing::Values(OptionsRow { "NoGroupIsTheFile", "", E::SQLite, "" },
        OptionsRow { "SQLiteNamed", "[Database]\nEngine=sqlite\n", E::SQLite, "" },
        OptionsRow {
            "Server", "[Database]\nEngine=PostgreSQL\nHost=db.example\nName=estate\nUser=desk\n", E::PostgreSQL, "" },
        OptionsRow {
            "ServerWithoutUser", "[Database]\nEngine=PostgreSQL\nHost=db\nName=estate\n", E::PostgreSQL, "User" },
        OptionsRow { "PortOutOfRange", "[Database]\nEngine=PostgreSQL\nHost=db\nName=e\nUser=u\nPort=70000\n",
            E::PostgreSQL, "Port" },
        OptionsRow { "ReplyTimeoutZero", "[Database]\nEngine=PostgreSQL\nHost=db\nName=e\nUser=u\nReplyTimeout=0\n",
            E::PostgreSQL, "ReplyTimeout" },
        OptionsRow { "UnknownEngine", "[Database]\nEngine=Oracle\n", E::SQLite, "Oracle" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseSettingUse, RefusedSettingOpensNothing)
{
    QTemporaryDir dir;
    DatabaseOptions o;
    // The engine is left at its default; the error text alone has to stop openConfigured.
    o.error = u"[Database] Engine=Oracle 不是 SQLite 或 PostgreSQL"_s;
    TDataModule1 dm;
    const desk::OpenResult r = dm.openConfigured(o, dir.filePath(u"MyData.GRes"_s));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"Oracle"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"MyData.GRes"_s))) << "no local file beside a refused setting";
}

} // namespace
