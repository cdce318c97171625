/*
 * Starts small shell scripts through LaunchAndWait and checks the path, the arguments, the exit
 * code and the report of a failed start. The scripts leave their traces in files of a temporary
 * folder, which the tests read back. The parameterised part covers the step before a launch:
 * LaunchTarget resolves the configured path, CheckLaunchTarget judges it and LaunchCheckMessage
 * words the warning.
 */
#include "station/LaunchAndWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// A folder whose path has spaces, holding small programs.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("av tools/sub dir")));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a
    // value. The permissions are replaced as a whole, so a file written with executable set to
    // false cannot be run by its owner.
    QString write(const QString& name, const QByteArray& body, bool executable = true)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        f.setPermissions(perms);
        return file;
    }
    // A missing file reads as empty, so a script that never ran fails the comparison with its
    // expected output.
    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// The path is the program: a shell splitting it at the space would run the
// decoy "av" beside the folder instead.
TEST_F(Launch, APathWithSpacesRunsThatFileAndItsExitCodeComesBack)
{
    // Each script writes relative to its own location: the decoy would leave "ran" in the test
    // folder and exit with 99, the real one leaves it in "av tools" and exits with 7. File and
    // exit code together show which one ran.
    write(QStringLiteral("av"), "#!/bin/sh\necho decoy > \"$(dirname \"$0\")/ran\"\nexit 99\n");
    const QString program = write(QStringLiteral("av tools/sub dir/run config.sh"),
        "#!/bin/sh\necho real > \"$(dirname \"$0\")/../ran\"\nexit 7\n");
    ASSERT_EQ(CheckLaunchTarget(program), LaunchCheck::Ready);

    bool calledWhileRunning = false;
    const LaunchResult result = LaunchAndWait(program, {}, [&] { calledWhileRunning = true; });
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_TRUE(calledWhileRunning);
    EXPECT_EQ(readAll(path(QStringLiteral("av tools/ran"))), QByteArray("real\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ran"))));
}

TEST_F(Launch, ArgumentsAreKeptApartFromTheProgramAndFromEachOther)
{
    const QString out = path(QStringLiteral("args"));
    // printf repeats its format for each argument, so the output is the count and then one
    // argument per line. Three arguments give 3 first; a shell in between would split "a b", end
    // the command at the semicolon and expand $HOME.
    const QString program = write(QStringLiteral("av tools/echo args.sh"),
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + out.toUtf8() + "\"\n");
    const LaunchResult result
        = LaunchAndWait(program, { QStringLiteral("a b"), QStringLiteral("c;rm -rf d"), QStringLiteral("$HOME") });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readAll(out), QByteArray("3\na b\nc;rm -rf d\n$HOME\n"));
}

TEST_F(Launch, AProgramThatCannotStartReturnsOneAndSaysWhy)
{
    // The length is given because the content is raw bytes: two control bytes and seven letters
    // make 9. The file may be executed but is neither a script nor a program, so the start itself
    // fails.
    const QString program = write(QStringLiteral("av tools/not a program"), QByteArray("\x7f\x01garbage", 9));
    const LaunchResult result = LaunchAndWait(program);
    EXPECT_FALSE(result.started);
    // A program can also exit with 1, so only the started flag tells the two cases apart.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(LaunchFailedMessage(program, result).contains(program));
}

struct CheckRow {
    const char* name;
    const char* configured; // relative to the test folder; empty for none
    LaunchCheck check;
    const char* messageStart;
};

class LaunchChecks : public Launch, public ::testing::WithParamInterface<CheckRow> { };

TEST_P(LaunchChecks, CheckedBeforeAnythingStarts)
{
    write(QStringLiteral("av tools/plain file.txt"), "text\n", false);
    write(QStringLiteral("av tools/good.sh"), "#!/bin/sh\nexit 0\n");
    // A relative setting is resolved against the test folder, so "av tools/good.sh" finds the
    // script written above, while "/bin/true" stays as it is.
    const QString target = LaunchTarget(QString::fromUtf8(GetParam().configured), m_dir.path());
    const LaunchCheck check = CheckLaunchTarget(target);
    EXPECT_EQ(check, GetParam().check);
    const QString message = LaunchCheckMessage(check, target);
    if (check == LaunchCheck::Ready) {
        EXPECT_TRUE(message.isEmpty());
    } else {
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(GetParam().messageStart))) << message.toStdString();
    }
    // The text for NotDefined speaks of the setting, not of a file, so only the other warnings
    // must contain the path.
    if (check != LaunchCheck::Ready && !target.isEmpty() && check != LaunchCheck::NotDefined) {
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(target))) << "the warning names the file";
    }
}

// The Ready rows have an empty messageStart that is not compared, because their message must be
// empty. Three blanks count as no setting at all.
INSTANTIATE_TEST_SUITE_P(Paths, LaunchChecks,
    ::testing::Values(CheckRow { "Empty", "", LaunchCheck::NotDefined, "提示: 未定义AVConfig的执行路径，操作终止。" },
        CheckRow { "Blank", "   ", LaunchCheck::NotDefined, "提示: 未定义AVConfig的执行路径，操作终止。" },
        CheckRow {
            "Missing", "av tools/gone.sh", LaunchCheck::NotDefined, "提示: 未定义AVConfig的执行路径，操作终止。" },
        // A bare name is a file in the program's folder, never one found along PATH.
        CheckRow { "BareName", "sh", LaunchCheck::NotDefined, "提示: 未定义AVConfig的执行路径，操作终止。" },
        CheckRow { "Directory", "av tools/sub dir", LaunchCheck::IsDirectory, "提示: AVConfig的执行路径" },
        CheckRow { "NoRunPermission", "av tools/plain file.txt", LaunchCheck::NotExecutable, "提示: 文件" },
        CheckRow { "Relative", "av tools/good.sh", LaunchCheck::Ready, "" },
        CheckRow { "Absolute", "/bin/true", LaunchCheck::Ready, "" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk::test
