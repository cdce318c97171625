/*
 * Exercises the monthly log writer against real files in a temporary folder, with a manual clock
 * deciding the month and the time stamps. Tests write lines through the writer and then read the
 * raw bytes back, so encoding, line ends and file names are checked independently of it. Later
 * tests disturb the file or folder between writes by renaming, deleting, limiting its size or
 * taking away permissions, and check both the returned result and how often the failure observer
 * is called. The clock must be installed before a writer is created, because creation already uses
 * the date to delete an old file.
 */
#include "shell/LogFile.h"
#include "shell/Clock.h"
#include "shell/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FilePermissions.h"
#include "testkit/ManualClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace desk;

namespace {

// An absent or unreadable file reads as empty, so a check on its content fails without stopping
// the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The Log folder is only named here, not created, so each test starts without it unless it makes
// the folder itself.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { installClock(&m_clock); }
    void TearDown() override { installClock(nullptr); }
    QString logDir() const { return m_dir.filePath(QStringLiteral("Log")); }
    // The number is the two-digit year followed by the month: December 2025 is 2512 and January
    // 2026 is 2601.
    QString fileOf(int yymm) const
    {
        return QDir(logDir()).filePath(TssnRWLogFile::userName() + QString::number(yymm) + QStringLiteral(".log"));
    }

    QTemporaryDir m_dir;
    ManualClock m_clock { QDateTime(QDate(2025, 12, 20), QTime(14, 3, 7)) };
};

TEST_F(LogFileTest, FileIsNamedByUserAndMonth)
{
    ASSERT_FALSE(TssnRWLogFile::userName().isEmpty());
    const TssnRWLogFile log(logDir());
    EXPECT_EQ(log.currentFile(), fileOf(2512));
}

TEST_F(LogFileTest, FirstWriteCreatesDirectoryAndFileLaterWritesAppend)
{
    const TssnRWLogFile log(logDir());
    ASSERT_FALSE(QFile::exists(fileOf(2512)));
    ASSERT_TRUE(log.Write(QStringLiteral("first")));
    m_clock.advanceSeconds(5);
    ASSERT_TRUE(log.Write(QStringLiteral("second")));
    const QList<QByteArray> lines = readAll(fileOf(2512)).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the end after the last
    EXPECT_TRUE(lines[0].endsWith(" --> first"));
    EXPECT_TRUE(lines[1].endsWith(" --> second"));
    EXPECT_TRUE(lines[2].isEmpty());
    // The clock started at 14:03:07 and moved 5 seconds, which gives 14:03:12 directly before the
    // arrow.
    EXPECT_TRUE(lines[1].contains("14:03:12 --> ")) << "no time zone after the time: " << lines[1].toStdString();

    // next month: a new file, the old one untouched
    m_clock.set(QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0)));
    // The same writer object is used across the month change, so the file name has to follow the
    // clock at each write and cannot be fixed at creation.
    ASSERT_TRUE(log.Write(QStringLiteral("january")));
    EXPECT_TRUE(readAll(fileOf(2601)).endsWith(" --> january\n"));
    EXPECT_EQ(readAll(fileOf(2512)).count('\n'), 2);
}

TEST_F(LogFileTest, TextIsWrittenInGbk)
{
    const TssnRWLogFile log(logDir());
    const QString text = QStringLiteral("操作员登陆, 操作员号: 0001 , 姓名: 管理员");
    ASSERT_TRUE(log.Write(text));
    const QByteArray bytes = readAll(log.currentFile());
    EXPECT_TRUE(bytes.endsWith(" --> " + toGbk(text) + '\n'));
    // The text has Chinese characters, whose UTF-8 and GBK bytes differ, so finding the UTF-8 form
    // would mean the conversion was skipped.
    EXPECT_FALSE(bytes.contains(text.toUtf8()));
}

// Creating a writer removes only the file of the month 60 days back.
TEST_F(LogFileTest, CreateDeletesTheFileOfSixtyDaysBackOnly)
{
    m_clock.set(QDateTime(QDate(2026, 3, 20), QTime(8, 0, 0))); // 60 days back: 2026-01-19
    ASSERT_TRUE(QDir().mkpath(logDir()));
    // The files must exist before the writer is created, since the deletion happens on creation;
    // no line is written in this test.
    for (int month : { 2512, 2601, 2602 })
        touch(fileOf(month));
    // Same month but another user's prefix: the deletion must match the whole name, not just the
    // month.
    touch(QDir(logDir()).filePath(QStringLiteral("someone2601.log")));

    const TssnRWLogFile log(logDir());
    EXPECT_FALSE(QFile::exists(fileOf(2601)));
    EXPECT_TRUE(QFile::exists(fileOf(2512))); // three months back stays
    EXPECT_TRUE(QFile::exists(fileOf(2602)));
    EXPECT_TRUE(QFile::exists(QDir(logDir()).filePath(QStringLiteral("someone2601.log"))));
}

TEST_F(LogFileTest, WriteFailsWhenTheDirectoryCannotBeCreated)
{
    const QString blocker = m_dir.filePath(QStringLiteral("file"));
    touch(blocker); // a file where a parent directory would have to be
    const TssnRWLogFile log(blocker + QStringLiteral("/Log"));
    EXPECT_FALSE(log.Write(QStringLiteral("lost")));
}

TEST_F(LogFileTest, WriteFailsWhenTheFileCannotBeOpened)
{
    const TssnRWLogFile log(logDir());
    // Creates the Log folder as well, so the only obstacle left is that the log's own path is a
    // directory.
    ASSERT_TRUE(QDir().mkpath(log.currentFile())); // a directory in the file's place
    EXPECT_FALSE(log.Write(QStringLiteral("lost")));
}

// The file stays open between lines; a rotation that moves or deletes it
// makes the next line start a new file at the same path.
TEST_F(LogFileTest, RotatedOrDeletedFileIsStartedAgain)
{
    const TssnRWLogFile log(logDir());
    ASSERT_TRUE(log.Write(QStringLiteral("one")));
    // On a POSIX system an open handle follows the renamed file. A writer that did not check its
    // path again would put "two" into the .1 file.
    ASSERT_TRUE(QFile::rename(fileOf(2512), fileOf(2512) + QStringLiteral(".1")));
    ASSERT_TRUE(log.Write(QStringLiteral("two")));
    EXPECT_TRUE(readAll(fileOf(2512) + QStringLiteral(".1")).endsWith(" --> one\n"));
    EXPECT_TRUE(readAll(fileOf(2512)).endsWith(" --> two\n"));
    EXPECT_EQ(readAll(fileOf(2512)).count('\n'), 1);

    // Deletion is the harder case to notice: writes to an unlinked but open file still succeed,
    // and the text vanishes when the handle closes.
    ASSERT_TRUE(QFile::remove(fileOf(2512)));
    ASSERT_TRUE(log.Write(QStringLiteral("three")));
    EXPECT_TRUE(readAll(fileOf(2512)).endsWith(" --> three\n"));
}

TEST_F(LogFileTest, NewFolderAndFileAreTheOwnersOnly)
{
    const TssnRWLogFile log(logDir());
    ASSERT_TRUE(log.Write(QStringLiteral("private")));
    EXPECT_EQ(test::ModeOf(logDir()), 0700u);
    EXPECT_EQ(test::ModeOf(fileOf(2512)), 0600u);
}

// A folder that is full or cannot be written: the line is lost, the writer
// says so once per run of failures, and writes again once the cause is gone.
TEST_F(LogFileTest, FullFolderIsSaidOnceAndWritingResumes)
{
    TssnRWLogFile log(logDir());
    QStringList said;
    log.setFailureObserver([&](const QString& text) { said << text; });
    ASSERT_TRUE(log.Write(QStringLiteral("before")));

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit equals the file's present size, so not even one more byte fits. Only the soft
    // limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = static_cast<rlim_t>(QFileInfo(fileOf(2512)).size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit and the handler are restored, so a
    // failed check cannot leave the whole test process limited.
    const bool first = log.Write(QStringLiteral("lost one"));
    const bool second = log.Write(QStringLiteral("lost two"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(log.failing());
    // Two lines were lost but one message was given: the second failure belongs to the same run.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(fileOf(2512)))) << said[0].toStdString();
    EXPECT_EQ(log.lastFailure(), said[0]);

    EXPECT_TRUE(log.Write(QStringLiteral("after")));
    EXPECT_FALSE(log.failing());
    EXPECT_TRUE(readAll(fileOf(2512)).endsWith(" --> after\n"));
    // Also rules out that a lost line was held back and came out together with the next good one.
    EXPECT_FALSE(readAll(fileOf(2512)).contains("lost"));
}

TEST_F(LogFileTest, ReadOnlyFolderIsSaidOnce)
{
    ASSERT_TRUE(QDir().mkpath(logDir()));
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    ASSERT_TRUE(QFile::setPermissions(logDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TssnRWLogFile log(logDir());
    int said = 0;
    log.setFailureObserver([&](const QString&) { ++said; });
    {
        const test::NoPermissionOverride asUser;
        EXPECT_FALSE(log.Write(QStringLiteral("lost one")));
        EXPECT_FALSE(log.Write(QStringLiteral("lost two")));
    }
    EXPECT_EQ(said, 1);
    EXPECT_FALSE(QFile::exists(fileOf(2512)));
    QFile::setPermissions(logDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
