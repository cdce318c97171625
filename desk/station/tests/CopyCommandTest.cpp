#include "station/CopyCommand.h"

#include "data/DataModule.h"
#include "operators/Password.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

// The installer's command line form of the database copy.
namespace {

using namespace Qt::StringLiterals;
using desk::DatabaseEnd;
using desk::DatabaseOptions;

struct EndRow {
    const char* name;
    QString text;
    bool ok;
    bool server;
    QString host, database, user, passwordFile;
    int port;
};

class CopyCommandEnd : public ::testing::TestWithParam<EndRow> { };

TEST_P(CopyCommandEnd, IsReadOrRefusedWithAReason)
{
    const EndRow& row = GetParam();
    DatabaseEnd end;
    QString error;
    EXPECT_EQ(desk::ParseDatabaseEnd(row.text, &end, &error), row.ok) << error.toStdString();
    if (!row.ok) {
        EXPECT_FALSE(error.isEmpty());
        // A password written into the address is never repeated back.
        EXPECT_FALSE(error.contains(u"s3cret"_s));
        return;
    }
    EXPECT_EQ(end.isServer(), row.server);
    if (!row.server) {
        EXPECT_EQ(end.file, row.text);
        return;
    }
    EXPECT_EQ(end.options.host, row.host);
    EXPECT_EQ(end.options.port, row.port);
    EXPECT_EQ(end.options.name, row.database);
    EXPECT_EQ(end.options.user, row.user);
    EXPECT_EQ(end.options.passwordFile, row.passwordFile);
}

INSTANTIATE_TEST_SUITE_P(Ends, CopyCommandEnd,
    ::testing::Values(EndRow { "File", u"/srv/desk/MyData.GRes"_s, true, false, {}, {}, {}, {}, 0 },
        EndRow { "Server", u"postgresql://desk@db.estate.lan:5433/estate?passfile=/home/guard/.pw"_s, true, true,
            u"db.estate.lan"_s, u"estate"_s, u"desk"_s, u"/home/guard/.pw"_s, 5433 },
        EndRow { "ServerDefaultPort", u"postgresql://desk@127.0.0.1/estate"_s, true, true, u"127.0.0.1"_s, u"estate"_s,
            u"desk"_s, {}, 5432 },
        EndRow {
            "PasswordInTheAddress", u"postgresql://desk:s3cret@127.0.0.1/estate"_s, false, false, {}, {}, {}, {}, 0 },
        EndRow { "NoDatabase", u"postgresql://desk@127.0.0.1/"_s, false, false, {}, {}, {}, {}, 0 },
        EndRow { "NoUser", u"postgresql://127.0.0.1/estate"_s, false, false, {}, {}, {}, {}, 0 },
        EndRow { "UnknownParameter", u"postgresql://desk@127.0.0.1/estate?sslmode=disable"_s, false, false, {}, {}, {},
            {}, 0 },
        EndRow { "OptionsFileWithoutServer", u"/nonexistent/Desk.ini"_s, false, false, {}, {}, {}, {}, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyCommand, CopiesAFileAndRefusesToWriteOverOne)
{
    desk::setPasswordHashCost(desk::PasswordHashCost::Minimum);
    QTemporaryDir dir;
    const QString source = dir.filePath(u"MyData.GRes"_s);
    {
        desk::TDataModule1 db;
        ASSERT_TRUE(db.open(source).ok);
        db.UpgradeSchema();
        ASSERT_TRUE(db.Exec(u"insert into HistReadCard (idx, CardID) values (77, '0000012345')"_s, {}));
    }
    const QString target = dir.filePath(u"copy.GRes"_s);
    const auto run = [](const QStringList& arguments, QString* printed) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = desk::RunCopyDatabaseCommand(arguments, o, e);
        *printed = out + err;
        return code;
    };
    QString printed;
    EXPECT_EQ(run({ source }, &printed), 2);
    EXPECT_EQ(run({ source, target }, &printed), 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"HistReadCard\t1\t1\t一致"_s)) << printed.toStdString();
    {
        desk::TDataModule1 db;
        ASSERT_TRUE(db.open(target).ok);
        EXPECT_EQ(db.Query(u"select idx from HistReadCard"_s).rows.value(0).value(0).toLongLong(), 77);
    }
    EXPECT_EQ(run({ source, target }, &printed), 1);
    EXPECT_TRUE(printed.contains(u"已存在"_s)) << printed.toStdString();
    EXPECT_EQ(run({ source, target, u"--replace"_s }, &printed), 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"原有文件已另存为"_s));
}

} // namespace
