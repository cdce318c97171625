/*
 * Checks storing the default operator password in an INI options file, both when it should succeed
 * and when it should be refused. Each table row builds its own starting state in a fresh temporary
 * folder and hands back the path. The one test body snapshots the file, calls the save, then
 * either compares the raw bytes with the snapshot or reads the password back through the options
 * loader and the other key through QSettings.
 */
#include "shell/StationOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace desk::test {
namespace {

struct SaveRow {
    const char* name;
    const char16_t* password;
    // Prepares the folder; returns the options file's path.
    std::function<QString(const QTemporaryDir&)> place;
    bool saved;
};

class SaveDefaultPasswordTest : public ::testing::TestWithParam<SaveRow> { };

// A password that is stored comes back as it went and the file's other keys
// stay; one that is refused, or a file that cannot be written, leaves the
// file as it was.
TEST_P(SaveDefaultPasswordTest, StoresOrLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().place(dir);
    // Stays empty when the path cannot be opened for reading, as with a folder; the comparison
    // after a refused save falls back to the same empty array.
    QByteArray before;
    if (QFile f(path); f.open(QIODevice::ReadOnly))
        before = f.readAll();
    const QString password = QString::fromUtf16(GetParam().password);
    QString error;
    EXPECT_EQ(SaveDefaultPassword(path, password, &error), GetParam().saved) << error.toStdString();
    if (!GetParam().saved) {
        EXPECT_FALSE(error.isEmpty());
        QFile f(path);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
        return;
    }
    EXPECT_EQ(LoadStationOptions(path).defaultPassword, password);
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Other/Key")).toString(), QStringLiteral("kept"));
}

// Starts from a file that already holds a password, so a save has to replace a value and not just
// add one, and Other/Key shows whether the rest survived.
QString withOtherKey(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Desk.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Operators]\nDefaultPassword=6957\n[Other]\nKey=kept\n");
    return path;
}

// Longest and TooLong sit on either side of the length limit, 64 and 65 characters. Quotes,
// percent, semicolon and equals sign are characters an INI file could misread, so they must
// survive the round trip.
INSTANTIATE_TEST_SUITE_P(Passwords, SaveDefaultPasswordTest,
    ::testing::Values(SaveRow { "QuotesPercentAndSemicolon", u"a'b\"c%d;e=f", withOtherKey, true },
        SaveRow { "Chinese", u"密码一二", withOtherKey, true }, SaveRow { "Emoji", u"\U0001F511", withOtherKey, true },
        SaveRow { "Longest", u"0123456789012345678901234567890123456789012345678901234567890123", withOtherKey, true },
        SaveRow {
            "TooLong", u"01234567890123456789012345678901234567890123456789012345678901234", withOtherKey, false },
        SaveRow { "Empty", u"", withOtherKey, false }, SaveRow { "TrailingSpace", u"6957 ", withOtherKey, false },
        SaveRow { "NewLine", u"69\n57", withOtherKey, false },
        SaveRow { "FileIsAFolder", u"2468",
            [](const QTemporaryDir& dir) {
                QDir(dir.path()).mkdir(QStringLiteral("Desk.ini"));
                return dir.filePath(QStringLiteral("Desk.ini"));
            },
            false },
        SaveRow { "FileCannotBeParsed", u"2468",
            [](const QTemporaryDir& dir) {
                const QString path = dir.filePath(QStringLiteral("Desk.ini"));
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                // The section header has no closing bracket, so a save must refuse the file
                // instead of rewriting it.
                f.write("[Operators\n\x01\x02garbage=");
                return path;
            },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk::test
