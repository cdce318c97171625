/*
 * Checks operator sign-in against a real database file in a temporary directory, and the rights,
 * delays and texts that go with it. CheckOperator compares a password with the stored one, turns a
 * plain one into a hash on success and reports each outcome to the shared throttle;
 * LoadSignedInOperator then reads the operator for the session. Both must settle on the same row
 * when a code occurs twice. Hash cost, throttle and installed pacer are process-wide, so tests
 * that change them also put them back.
 */
#include "operators/Operators.h"
#include "data/DataModule.h"
#include "operators/Password.h"
#include "operators/SignInThrottle.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "testkit/TestPacer.h"

#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

class OperatorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        // Clears failures left by earlier tests; with five or more on the count, the first
        // CheckOperator here would have to wait.
        signInThrottle().recordSuccess();
        ASSERT_TRUE(m_dir.isValid());
        const OpenResult opened = m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes")));
        ASSERT_TRUE(opened.ok) << opened.error.toStdString();
        m_db.UpgradeSchema();
    }
    void TearDown() override
    {
        // Closed while the directory still exists, since an open file can keep QTemporaryDir from
        // removing it on Windows.
        m_db.close();
        setPasswordHashCost(PasswordHashCost::Interactive);
    }

    // Stores pw exactly as given, so the caller decides between plain text and a HashPassword
    // result. A code may be added twice. A failed insert ends only this helper, not the calling
    // test.
    void addOperator(const QString& code, const QString& name, int level, const QString& pw)
    {
        QString error;
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) values "
                                             "(:OptCode, :OptName, :OptGroup, :OptLevel, :Pw)"),
            { { QStringLiteral("OptCode"), code }, { QStringLiteral("OptName"), name },
                { QStringLiteral("OptGroup"), QStringLiteral("grp") }, { QStringLiteral("OptLevel"), level },
                { QStringLiteral("Pw"), pw } },
            &error))
            << error.toStdString();
    }

    // An absent operator and an empty stored password both give an empty string.
    QString storedPw(const QString& code)
    {
        const SqlRows rows = m_db.Query(
            QStringLiteral("select Pw from Operator where OptCode = :c"), { { QStringLiteral("c"), code } });
        return rows.isEmpty() ? QString() : rows.value(0, QStringLiteral("Pw")).toString();
    }

    // Declared before m_db, so it is destroyed after it and the directory outlasts the database
    // object.
    QTemporaryDir m_dir;
    TDataModule1 m_db;
};

TEST_F(OperatorsTest, BuiltInOperatorsSignInWithTheDefaultPassword)
{
    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("0001"), QStringLiteral("6957")));
    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("8888"), QStringLiteral("6957")));

    const SignedInOperator admin = LoadSignedInOperator(m_db, QStringLiteral("0001"));
    EXPECT_EQ(admin.OptCode, QStringLiteral("0001"));
    EXPECT_EQ(admin.OptName, QStringLiteral("管理员"));
    EXPECT_EQ(admin.OptLevel, 3);
    const SignedInOperator maintainer = LoadSignedInOperator(m_db, QStringLiteral("8888"));
    EXPECT_EQ(maintainer.OptName, QStringLiteral("维护员"));
    EXPECT_EQ(maintainer.OptLevel, 4);
}

TEST_F(OperatorsTest, NewDatabaseWithHashedBuiltInsSignsIn)
{
    TDataModule1 db;
    // A hash function passed to open() is applied to the passwords of the built-in operators while
    // the new file is filled.
    ASSERT_TRUE(db.open(m_dir.filePath(QStringLiteral("Hashed.GRes")), &HashPassword).ok);
    const SqlRows rows = db.Query(QStringLiteral("select Pw from Operator"));
    // Without a fixed row count the loop below would pass on an empty table.
    ASSERT_EQ(rows.size(), 2);
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(IsHashedPassword(rows.value(i, QStringLiteral("Pw")).toString()));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("6957")));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("8888"), QStringLiteral("6957")));
    EXPECT_FALSE(CheckOperator(db, QStringLiteral("8888"), QStringLiteral("0001")));
}

TEST_F(OperatorsTest, PlainPasswordIsRewrittenHashedAndStillMatches)
{
    addOperator(QStringLiteral("0100"), QStringLiteral("张三"), 2, QStringLiteral("secret"));
    EXPECT_FALSE(CheckOperator(m_db, QStringLiteral("0100"), QStringLiteral("wrong")));
    EXPECT_EQ(storedPw(QStringLiteral("0100")), QStringLiteral("secret")); // a failed try changes nothing

    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("0100"), QStringLiteral("secret")));
    const QString hashed = storedPw(QStringLiteral("0100"));
    EXPECT_TRUE(IsHashedPassword(hashed)) << hashed.toStdString();

    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("0100"), QStringLiteral("secret")));
    // A new hash would get a new salt and so a different text. Equal text therefore proves that
    // the row was not rewritten.
    EXPECT_EQ(storedPw(QStringLiteral("0100")), hashed); // a current hash is kept
    EXPECT_FALSE(CheckOperator(m_db, QStringLiteral("0100"), QStringLiteral("wrong")));
}

// One sign-in attempt and its expected outcome. The name becomes part of the test name, so it must
// be unique and hold only letters, digits and underscores.
struct SignInCase {
    const char* name;
    QString code;
    QString password;
    bool signsIn;
};
// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const SignInCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only GetParam(); TestWithParam would bring in a second Test base beside
// the one of OperatorsTest.
class SignInTable : public OperatorsTest, public ::testing::WithParamInterface<SignInCase> { };

const QString kQuoteCode = QStringLiteral("o'brien\"");
// Serves twice: as the right password of the quoted code and as a wrong one for 0001. Pasted into
// SQL text it would alter the condition, so it must only ever be compared as data.
const QString kQuotePw = QStringLiteral("' or '1'='1");
// Paired with a copy one character shorter, it shows that a code is compared in full and not cut
// at some length.
const QString kLongCode = QString(3000, QLatin1Char('7'));

TEST_P(SignInTable, SignsInOnlyWithTheRightPair)
{
    addOperator(kQuoteCode, QStringLiteral("奥"), 1, kQuotePw);
    // This operator is stored hashed and the one above plain, so the table covers both forms. The
    // percent sign belongs to the password and is matched literally.
    addOperator(kLongCode, QStringLiteral("长"), 1, HashPassword(QStringLiteral("100%")));
    const SignInCase& c = GetParam();
    EXPECT_EQ(CheckOperator(m_db, c.code, c.password), c.signsIn);
}

// The wrong pairs show that codes are compared for equality: as a LIKE pattern, 000_ would match
// 0001 and % would match every code.
INSTANTIATE_TEST_SUITE_P(Operators, SignInTable,
    ::testing::Values(SignInCase { "WrongPassword", QStringLiteral("0001"), QStringLiteral("6958"), false },
        SignInCase { "UnknownCode", QStringLiteral("0002"), QStringLiteral("6957"), false },
        SignInCase { "EmptyCode", QStringLiteral(""), QStringLiteral("6957"), false },
        SignInCase { "EmptyPassword", QStringLiteral("0001"), QStringLiteral(""), false },
        SignInCase { "PercentIsNoWildcard", QStringLiteral("%"), QStringLiteral("6957"), false },
        SignInCase { "UnderscoreIsNoWildcard", QStringLiteral("000_"), QStringLiteral("6957"), false },
        SignInCase { "InjectionInCode", QStringLiteral("0001' or '1'='1"), QStringLiteral("6957"), false },
        SignInCase { "InjectionInPassword", QStringLiteral("0001"), kQuotePw, false },
        SignInCase { "QuotedCodeAndPassword", kQuoteCode, kQuotePw, true },
        SignInCase { "LongCode", kLongCode, QStringLiteral("100%"), true },
        SignInCase { "LongCodeCut", kLongCode.left(2999), QStringLiteral("100%"), false }),
    [](const auto& info) { return std::string(info.param.name); });

// A code without a row gives empty texts and level 0, which opens none of the functions in the
// rights table below.
TEST_F(OperatorsTest, UnknownCodeLoadsAnEmptyOperator)
{
    const SignedInOperator op = LoadSignedInOperator(m_db, QStringLiteral("0001' --"));
    EXPECT_TRUE(op.OptCode.isEmpty());
    EXPECT_TRUE(op.OptName.isEmpty());
    EXPECT_TRUE(op.OptGroup.isEmpty());
    EXPECT_EQ(op.OptLevel, 0);
}

TEST_F(OperatorsTest, SecondRowOfACodeCannotSignInAsTheFirst)
{
    // The session gets the first row of the code, so only its password opens it.
    addOperator(QStringLiteral("0200"), QStringLiteral("主管"), 3, HashPassword(QStringLiteral("boss")));
    addOperator(QStringLiteral("0200"), QStringLiteral("临时"), 1, QStringLiteral("temp"));
    // This password belongs to the second row, of level 1. Accepting it would start a session with
    // level 3, because loading takes the first row.
    EXPECT_FALSE(CheckOperator(m_db, QStringLiteral("0200"), QStringLiteral("temp")));
    EXPECT_TRUE(CheckOperator(m_db, QStringLiteral("0200"), QStringLiteral("boss")));
    EXPECT_EQ(LoadSignedInOperator(m_db, QStringLiteral("0200")).OptLevel, 3);
}

// Expected rights for one level. messageTab also stands for converterInit, which must open at the
// same level.
struct RightsCase {
    int level;
    bool messageTab;
    bool tools; // system tools, residents, door hosts and the card panel's functions together
    int maxGrantable;
};

class RightsTable : public ::testing::TestWithParam<RightsCase> { };

TEST_P(RightsTable, LevelOpensFunctions)
{
    const RightsCase& c = GetParam();
    const LevelRights r = RightsFor(c.level);
    EXPECT_EQ(r.messageTab, c.messageTab);
    EXPECT_EQ(r.converterInit, c.messageTab);
    EXPECT_EQ(r.systemTools, c.tools);
    EXPECT_EQ(r.residents, c.tools);
    EXPECT_EQ(r.doorHosts, c.tools);
    EXPECT_EQ(r.cardPanelFunctions, c.tools);
    EXPECT_EQ(r.maxGrantableLevel, c.maxGrantable);
}

// The tools open from level 3 and the message tab only at 4. The grantable level follows the
// operator's own up to 3, so level 4 can still grant no more than 3.
INSTANTIATE_TEST_SUITE_P(Levels, RightsTable,
    ::testing::Values(RightsCase { 0, false, false, 0 }, RightsCase { 1, false, false, 1 },
        RightsCase { 2, false, false, 2 }, RightsCase { 3, false, true, 3 }, RightsCase { 4, true, true, 3 }),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Each operator's stored password has a salt of its own: two built-in
// operators with the same default password store different hashes.
TEST_F(OperatorsTest, BuiltInOperatorsGetTheirOwnSalt)
{
    TDataModule1 db;
    ASSERT_TRUE(db.open(m_dir.filePath(QStringLiteral("New.GRes")), &HashPassword).ok);
    // Sorting by code fixes which hash is which: 0001 first, then 8888.
    const SqlRows rows = db.Query(QStringLiteral("select Pw from Operator order by OptCode"));
    ASSERT_EQ(rows.size(), 2);
    const QString first = rows.value(0, QStringLiteral("Pw")).toString();
    const QString second = rows.value(1, QStringLiteral("Pw")).toString();
    EXPECT_NE(first, second);
    // Verified directly, not through CheckOperator, so neither the throttle nor a rewrite of the
    // row is involved.
    EXPECT_TRUE(VerifyPassword(first, QStringLiteral("6957")));
    EXPECT_TRUE(VerifyPassword(second, QStringLiteral("6957")));
}

struct DelayRow {
    const char* name;
    int failures;
    int delayMs;
};

class ThrottleDelays : public ::testing::TestWithParam<DelayRow> { };

TEST_P(ThrottleDelays, GrowAfterFiveFailuresUpToThirtySeconds)
{
    // An instance of its own, so these failures never reach the shared throttle used by
    // CheckOperator.
    SignInThrottle throttle;
    for (int i = 0; i < GetParam().failures; ++i)
        throttle.recordFailure();
    EXPECT_EQ(throttle.delayBeforeNextTryMs(), GetParam().delayMs);
    throttle.recordSuccess();
    EXPECT_EQ(throttle.delayBeforeNextTryMs(), 0);
}

// The delay starts at 1000 ms with the fifth failure and doubles: 6 gives 2000 and 9 gives 16000.
// Ten would give 32000 and is held at 30000, and a thousand failures must stay there without
// overflowing.
INSTANTIATE_TEST_SUITE_P(Throttle, ThrottleDelays,
    ::testing::Values(DelayRow { "none", 0, 0 }, DelayRow { "four", 4, 0 }, DelayRow { "five", 5, 1000 },
        DelayRow { "six", 6, 2000 }, DelayRow { "nine", 9, 16000 }, DelayRow { "ten", 10, 30000 },
        DelayRow { "thousand", 1000, 30000 }),
    [](const auto& info) { return std::string(info.param.name); });

// Failed checks are logged with the code (never the password) and, after
// five in a row, each further try waits longer; the right password still
// signs in, and a success makes the next tries free again.
TEST_F(OperatorsTest, FailuresAreLoggedAndLaterTriesWait)
{
    // The database keeps using this log by pointer, so it is declared first and outlives db.
    const TssnRWLogFile log(m_dir.filePath(QStringLiteral("Log")));
    TDataModule1 db(&log);
    ASSERT_TRUE(db.open(m_dir.filePath(QStringLiteral("Logged.GRes"))).ok);
    TestPacer pacer;
    // The test pacer records the waits asked for. It is a local object, so it must be uninstalled
    // before it goes out of scope; the checks in between are EXPECTs, which cannot skip that step.
    installPacer(&pacer);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("guess-%1").arg(i)));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("6957")));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("6957")));
    installPacer(nullptr);
    const QList<int> waits = pacer.requested();
    // The first five tries are free. Tries six to eight follow 5, 6 and 7 failures and wait 1000,
    // 2000 and 4000 ms; the ninth, with the right password, still waits 8000. Its success clears
    // the count, so the tenth adds nothing.
    EXPECT_EQ(waits, (QList<int> { 1000, 2000, 4000, 8000 }));

    QFile file(log.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log file is written in GBK, so its bytes are decoded before the Chinese texts are
    // searched.
    const QString text = fromGbk(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("操作员登陆失败, 操作员号: 0001")), 8);
    EXPECT_TRUE(text.contains(QStringLiteral("连续失败次数: 8")));
    EXPECT_FALSE(text.contains(QStringLiteral("guess")));
    // A line feed inside a code must not reach the log, or one failure could appear as two
    // entries.
    EXPECT_EQ(SignInFailureLogLine(QStringLiteral("a\nb\rc"), 1).count(QLatin1Char('\n')), 0);
}

TEST(SignInTexts, LogLineAndStatusPanels)
{
    // The fields are set by position: group, code, name, level.
    const SignedInOperator op { QStringLiteral("g"), QStringLiteral("0001"), QStringLiteral("管理员"), 3 };
    EXPECT_EQ(SignInLogLine(op), QStringLiteral("操作员登陆, 操作员号: 0001 , 姓名: 管理员"));
    const auto panels = SignInStatusPanels(op, QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9)));
    // Each pair is a panel's index and its text. Only these four panels are filled, and the time
    // is written with leading zeros.
    const QList<std::pair<int, QString>> expected { { 1, QStringLiteral("0001") }, { 3, QStringLiteral("管理员") },
        { 5, QStringLiteral("3") }, { 9, QStringLiteral("2026-03-04 07:08:09") } };
    EXPECT_EQ(panels, expected);
}

} // namespace
