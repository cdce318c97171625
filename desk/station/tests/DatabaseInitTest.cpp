/*
 * Runs the database initialisation and the schema update against a real database in a temporary
 * folder. The fixture fills the tables, keeps a text snapshot of them, and the tests then call
 * InitialiseDatabase and compare the live tables, the backup copy, the messages and the log with
 * what was there before. Two parameterised fixtures build on it: one takes the maintainer's
 * password away first, the other plants a fault so that a statement in the middle fails. The last
 * test takes UpdateDatabase through its outcomes by removing a column and then the whole table.
 */
#include "station/DatabaseInit.h"

#include "data/DataModule.h"
#include "operators/Password.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// Goes both to open() in SetUp and into every request, so a password that verifies against it
// after an initialisation is the default one and not one of the secrets set in SetUp.
const QString kDefault = QStringLiteral("2468");
// Fixed so that the backup name can be foretold: 31 December 2026, 11:45:30 becomes
// 20261231-114530 in the file name.
const QDateTime kNow(QDate(2026, 12, 31), QTime(11, 45, 30));

// Every table the initialisation empties, with a row or two in each; the
// maintainer's password and a third operator.
class DatabaseInit : public ::testing::Test {
protected:
    // The log comes before the data module, which is given a pointer to it, and the snapshot comes
    // last so that it holds all the rows added here.
    void SetUp() override
    {
        // Set before open(), which receives HashPassword, so that the hashes made from here on use
        // the cheapest setting and the many tests stay quick.
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_dir.isValid());
        m_log = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Log")));
        m_db = std::make_unique<TDataModule1>(m_log.get());
        ASSERT_TRUE(m_db->open(m_dir.filePath(QStringLiteral("MyData.GRes")), &HashPassword, kDefault).ok);
        m_db->UpgradeSchema();
        // This and the next statement are updates, so the rows of 8888 and 0001 must exist once
        // open() and UpgradeSchema() are through. In SQL an update that matches no row is not an
        // error, so a missing operator would not show up here.
        exec(QStringLiteral("update Operator set Pw = :P where OptCode = '8888'"),
            { { QStringLiteral("P"), HashPassword(QStringLiteral("maint-secret")) } });
        exec(QStringLiteral("update Operator set Pw = :P where OptCode = '0001'"),
            { { QStringLiteral("P"), HashPassword(QStringLiteral("admin-secret")) } });
        // This operator must be gone after an initialisation, which makes the later count of two
        // mean something. The doubled quote is SQL escaping and stores O'Brien, so the comparison
        // with the backup also covers a name with an apostrophe.
        exec(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) values "
                            "('0002', 'O''Brien', '', 2, 'x')"));
        // XiaoQuXinXi gets a row as well although it is to survive; without one the test could not
        // tell a table that was spared from one that was emptied.
        for (const char* sql : {
                 "insert into CallDayHistory (OptDate, OptType, DongHao) values ('2026-12-01 10:00:00', 'call', 1)",
                 "insert into CardidNDoor (CardID, DongHao, DanYuanHao) values ('0000001234', 1, 1)",
                 "insert into CardList (CardID) values ('0000001234')",
                 "insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4) values (1, 192, 168, 1, 1)",
                 "insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (1, 1, 1, '东门')",
                 "insert into HistReadCard (opt, occur, CardID) values ('有效卡', '2026-12-01 10:00:00', '0000001234')",
                 "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID) values (1, 1, 101, '0000001234')",
                 "insert into ZhuHuXinXi (DongHao, DanYuanHao, FangHao, XinMing) values (1, 1, 101, '张三')",
                 "insert into ZhuHuXinXi (DongHao, DanYuanHao, FangHao, XinMing) values (1, 1, 102, '李四')",
                 "insert into HistoryMessage (DongHao, Message1) values (1, 'hello')",
                 "insert into XiaoQuXinXi (XiaoQuMing, DongHao) values ('东方花园', 1)",
             })
            exec(QString::fromUtf8(sql));
        m_before = snapshot();
    }

    // Has to return void because ASSERT_TRUE leaves with a plain return. That return ends only
    // this helper: the test is marked as failed, but its caller carries on with the next line.
    void exec(const QString& sql, const SqlParams& params = {})
    {
        QString error;
        ASSERT_TRUE(m_db->Exec(sql, params, &error)) << sql.toStdString() << ": " << error.toStdString();
    }

    // Every table's rows, as text.
    QString snapshot(TDataModule1* db = nullptr)
    {
        // Null stands for the fixture's own database. Another module can be passed to read a
        // backup with the same table list, so that the two texts can be compared directly.
        TDataModule1& d = db ? *db : *m_db;
        QStringList out;
        for (const char* table : { "CallDayHistory", "CardidNDoor", "CardList", "DefaultIP", "DoorIP", "HistReadCard",
                 "Operator", "ZhuHuCard", "ZhuHuXinXi", "HistoryMessage", "XiaoQuXinXi" }) {
            // A missing table becomes a line of its own instead of a failed query, because the
            // LastDelete case drops HistoryMessage and still needs a snapshot. An empty table adds
            // no line, so the two states differ in the text.
            if (!d.TableExists(QLatin1String(table))) {
                out << QLatin1String(table) + QStringLiteral(": none");
                continue;
            }
            const SqlRows rows = d.Query(QStringLiteral("select * from ") + QLatin1String(table));
            EXPECT_TRUE(rows.ok) << table << rows.error.toStdString();
            for (const QVariantList& row : rows.rows) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << v.toString();
                // A row with the cells 1, 1 and 101 reads as the table name, a colon and 1|1|101.
                // A null cell turns into empty text, so null and an empty string look the same in
                // a comparison.
                out << QLatin1String(table) + u':' + cells.join(u'|');
            }
        }
        return out.join(u'\n');
    }

    // The code is that of the operator asking for the initialisation. SetUp does not create the
    // save folder, so a successful run has to make it, and a refused one can be recognised by its
    // absence.
    InitialiseRequest request(const QString& code = QStringLiteral("8888")) const
    {
        return { m_dir.filePath(QStringLiteral("save")), kDefault, code, kNow };
    }

    // Reads the column as stored, so that a test can compare the hash text itself as well as check
    // a password against it.
    QString storedPw(const QString& code)
    {
        return m_db
            ->Query(QStringLiteral("select Pw from Operator where OptCode = :C"), { { QStringLiteral("C"), code } })
            .value(0, QStringLiteral("Pw"))
            .toString();
    }

    // The log is written in GBK and is decoded before the search for Chinese text. A log that
    // cannot be opened gives an empty string, which makes the check for an entry fail.
    QString logText() const
    {
        QFile f(m_log->currentFile());
        return f.open(QIODevice::ReadOnly) ? fromGbk(f.readAll()) : QString();
    }

    // Declared before m_promptInstall, which is constructed from it and, since members are
    // destroyed in reverse order, goes away first.
    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
    // The order matters at the end of a test: m_db is destroyed before the log it points to, and
    // both before the temporary folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TssnRWLogFile> m_log;
    std::unique_ptr<TDataModule1> m_db;
    QString m_before;
};

TEST_F(DatabaseInit, KeepsACopyEmptiesEveryTableAndLeavesTwoOperatorsWhoCanSignIn)
{
    // Read beforehand because the check below compares the stored text. Hashing the same password
    // again would give a new salt and a different text, so equality shows that the hash was
    // carried over.
    const QString maintainerPw = storedPw(QStringLiteral("8888"));
    const InitialiseResult result = InitialiseDatabase(*m_db, request());
    ASSERT_EQ(result.outcome, InitialiseOutcome::Done) << result.error.toStdString();

    EXPECT_EQ(result.backupPath, m_dir.filePath(QStringLiteral("save/MyData-20261231-114530.GRes")));
    EXPECT_TRUE(InitialiseMessage(result).startsWith(QStringLiteral("初始化数据库完成!\n")));
    EXPECT_TRUE(InitialiseMessage(result).contains(QDir::toNativeSeparators(result.backupPath)));
    EXPECT_EQ(QFileInfo(result.backupPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "the copy holds password hashes";

    // The copy is the database as it was, and a database of the station.
    TDataModule1 copy;
    // The snapshot covers all columns, so the copy must also hold the third operator and the old
    // password hashes.
    ASSERT_TRUE(copy.open(result.backupPath).ok);
    EXPECT_EQ(snapshot(&copy), m_before);
    copy.close();

    // Sorting by Idx fixes which row is which: the maintainer is row 0 and the administrator row
    // 1.
    const SqlRows ops
        = m_db->Query(QStringLiteral("select OptCode, OptName, OptGroup, OptLevel from Operator order by Idx"));
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.value(0, QStringLiteral("OptCode")).toString(), QStringLiteral("8888"));
    EXPECT_EQ(ops.value(0, QStringLiteral("OptName")).toString(), QStringLiteral("维护员"));
    EXPECT_EQ(ops.value(0, QStringLiteral("OptLevel")).toInt(), 4);
    EXPECT_EQ(ops.value(1, QStringLiteral("OptCode")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(ops.value(1, QStringLiteral("OptName")).toString(), QStringLiteral("管理员"));
    EXPECT_EQ(ops.value(1, QStringLiteral("OptLevel")).toInt(), 3);
    EXPECT_EQ(ops.value(1, QStringLiteral("OptGroup")).toString(), QString());

    EXPECT_EQ(storedPw(QStringLiteral("8888")), maintainerPw) << "the maintainer's password is kept as stored";
    EXPECT_TRUE(VerifyPassword(storedPw(QStringLiteral("0001")), kDefault));
    // Unlike the maintainer, the administrator does not keep the old password: admin-secret from
    // SetUp must stop working.
    EXPECT_FALSE(VerifyPassword(storedPw(QStringLiteral("0001")), QStringLiteral("admin-secret")));
    EXPECT_TRUE(IsHashedPassword(storedPw(QStringLiteral("0001"))));

    // Operator is left out because it holds two rows again, and XiaoQuXinXi because its row stays
    // and is checked below.
    for (const char* table : { "CallDayHistory", "CardidNDoor", "CardList", "DefaultIP", "DoorIP", "HistReadCard",
             "ZhuHuCard", "ZhuHuXinXi", "HistoryMessage" }) {
        EXPECT_EQ(m_db->Query(QStringLiteral("select count(*) as n from ") + QLatin1String(table))
                      .value(0, QStringLiteral("n"))
                      .toInt(),
            0)
            << table;
    }
    EXPECT_EQ(
        m_db->Query(QStringLiteral("select count(*) as n from XiaoQuXinXi")).value(0, QStringLiteral("n")).toInt(), 1)
        << "community names are not part of the initialisation";
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "the logic shows no box";
}

// The name becomes the end of the test's name; prepare is the SQL that takes the password away.
struct NoPasswordRow {
    const char* name;
    const char* prepare;
};

// SetUp of the base runs first and gives the maintainer a password, so each case starts from a
// filled database and then changes it.
class MaintainerWithoutPassword : public DatabaseInit, public ::testing::WithParamInterface<NoPasswordRow> { };

// An empty password never signs in: the maintainer gets the default one.
TEST_P(MaintainerWithoutPassword, GetsTheDefaultPassword)
{
    exec(QString::fromUtf8(GetParam().prepare));
    // The request comes from 0001, one of the two operators who exist afterwards, so it is
    // accepted even when the 8888 row has been deleted.
    const InitialiseResult result = InitialiseDatabase(*m_db, request(QStringLiteral("0001")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QString pw = storedPw(QStringLiteral("8888"));
    EXPECT_TRUE(IsHashedPassword(pw));
    EXPECT_TRUE(VerifyPassword(pw, kDefault));
    EXPECT_NE(pw, storedPw(QStringLiteral("0001"))) << "each operator has a salt of its own";
}

// A missing row, an empty password and a null one are separate cases because SQL treats them
// differently, yet all must end with the default password.
INSTANTIATE_TEST_SUITE_P(Databases, MaintainerWithoutPassword,
    ::testing::Values(NoPasswordRow { "NoMaintainerRow", "delete from Operator where OptCode = '8888'" },
        NoPasswordRow { "EmptyPassword", "update Operator set Pw = '' where OptCode = '8888'" },
        NoPasswordRow { "NullPassword", "update Operator set Pw = null where OptCode = '8888'" }),
    [](const auto& info) { return std::string(info.param.name); });

struct FaultRow {
    const char* name;
    const char* fault; // makes one statement of the initialisation fail
    const char* failing; // the statement named in the report
};

class FailureMidway : public DatabaseInit, public ::testing::WithParamInterface<FaultRow> { };

// A statement that fails after others have run leaves every table as it was;
// the copy is still there and the failure is in the operation log.
TEST_P(FailureMidway, LeavesEverythingUnchanged)
{
    exec(QString::fromUtf8(GetParam().fault));
    // Taken again because the fault itself can change the picture: with HistoryMessage dropped,
    // its row in the first snapshot has become a "none" line.
    m_before = snapshot();
    const InitialiseResult result = InitialiseDatabase(*m_db, request());
    ASSERT_EQ(result.outcome, InitialiseOutcome::Failed);
    // The statement is reported with its placeholders, not the bound values, so no password hash
    // appears in the text expected here.
    EXPECT_EQ(result.statement, QString::fromUtf8(GetParam().failing));
    EXPECT_EQ(snapshot(), m_before);
    EXPECT_TRUE(QFileInfo::exists(result.backupPath));
    const QString message = InitialiseMessage(result);
    EXPECT_TRUE(message.startsWith(QStringLiteral("执行错误：") + result.statement + u'\n')) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("未作任何改动")));
    EXPECT_TRUE(logText().contains(QStringLiteral("执行错误：") + result.statement));

    // The station goes on working on the same connection.
    exec(QStringLiteral("insert into CardList (CardID) values ('0000000001')"));
}

// In SQLite, raise(abort) undoes only its own statement, so the earlier deletes come back only if
// the whole transaction is rolled back. The DoorIP trigger fires per row and therefore needs the
// row from SetUp. The Operator trigger looks at the new code, so the insert of 8888 passes and
// only that of 0001 fails, after the old operators have been deleted.
INSTANTIATE_TEST_SUITE_P(Faults, FailureMidway,
    ::testing::Values(
        FaultRow { "FifthDelete",
            "create trigger refuseDoorIP before delete on DoorIP begin select raise(abort, 'refused'); end",
            "delete from DoorIP" },
        FaultRow { "LastDelete", "drop table HistoryMessage", "delete from HistoryMessage" },
        FaultRow { "SecondOperator",
            "create trigger refuseAdmin before insert on Operator when new.OptCode = '0001' "
            "begin select raise(abort, 'refused'); end",
            "insert into Operator (OptCode,OptName,OptGroup,OptLevel,Pw) values "
            "(:OptCode,:OptName,:OptGroup,:OptLevel,:Pw)" }),
    [](const auto& info) { return std::string(info.param.name); });

// The backup has to succeed before the first delete; if it fails, the run ends with every row
// still in place.
TEST_F(DatabaseInit, WithoutACopyNothingIsDeleted)
{
    // A file where the backup folder should be.
    QFile blocker(m_dir.filePath(QStringLiteral("save")));
    // Opening for writing creates an empty file, and no folder can be made under a name that a
    // file already has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const InitialiseResult result = InitialiseDatabase(*m_db, request());
    EXPECT_EQ(result.outcome, InitialiseOutcome::BackupFailed);
    EXPECT_EQ(snapshot(), m_before);
    EXPECT_TRUE(InitialiseMessage(result).contains(QStringLiteral("未作任何改动")));
}

TEST_F(DatabaseInit, AnOperatorWhoWouldNotExistAfterwardsIsRefused)
{
    // 0002 exists at this moment, but only 8888 and 0001 remain after an initialisation. The
    // refusal comes before the backup, so not even the folder is created.
    const InitialiseResult result = InitialiseDatabase(*m_db, request(QStringLiteral("0002")));
    EXPECT_EQ(result.outcome, InitialiseOutcome::Refused);
    EXPECT_EQ(snapshot(), m_before);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("save")))) << "no copy either";
}

TEST_F(DatabaseInit, TwoInitialisationsInOneSecondKeepBothCopies)
{
    // Both requests carry the same kNow, so both want the same file name; the second gets -1
    // before the extension.
    const InitialiseResult first = InitialiseDatabase(*m_db, request());
    const InitialiseResult second = InitialiseDatabase(*m_db, request());
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_NE(first.backupPath, second.backupPath);
    EXPECT_TRUE(second.backupPath.endsWith(QStringLiteral("MyData-20261231-114530-1.GRes")));
    TDataModule1 copy;
    ASSERT_TRUE(copy.open(first.backupPath).ok);
    // The second run copies a database that is already emptied, so only the first copy still holds
    // the original rows.
    EXPECT_EQ(snapshot(&copy), m_before) << "the first copy was not overwritten";
}

TEST_F(DatabaseInit, UpdateAddsTheExpiryColumnOnceAndSaysDoneOnlyWhenItWorked)
{
    // UpgradeSchema() in SetUp has already provided the column, so the first call finds nothing to
    // add.
    EXPECT_EQ(UpdateDatabase(*m_db), UpdateOutcome::AlreadyThere);
    EXPECT_TRUE(UpdateMessage(UpdateOutcome::AlreadyThere).startsWith(QStringLiteral("操作完成")));
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "nothing to do is no error";

    exec(QStringLiteral("alter table HistReadCard drop column ExpDate"));
    EXPECT_EQ(UpdateDatabase(*m_db), UpdateOutcome::Added);
    EXPECT_TRUE(m_db->FieldExists(QStringLiteral("HistReadCard"), QStringLiteral("ExpDate")));
    EXPECT_EQ(UpdateMessage(UpdateOutcome::Added), QStringLiteral("操作完成"));

    // Without the table the column cannot be added, which forces the failure.
    exec(QStringLiteral("drop table HistReadCard"));
    EXPECT_EQ(UpdateDatabase(*m_db), UpdateOutcome::Failed);
    // The prompt collects texts over the whole test, so a count of one also shows that the
    // successful update before it opened no box.
    ASSERT_EQ(m_prompt.texts().size(), 1);
    EXPECT_TRUE(m_prompt.texts().front().startsWith(QStringLiteral("执行错误：")));
    // The error has already been shown through the prompt; an empty message keeps the caller from
    // reporting it twice.
    EXPECT_TRUE(UpdateMessage(UpdateOutcome::Failed).isEmpty());
}

} // namespace
} // namespace desk::test
