/*
 * Checks that swipes come back unchanged from single encoded lines and from a spool file on disk.
 * sample() derives a record from a number, so a test can write sample(1) and compare what it reads
 * with a fresh sample(1) through same(). The SpoolLine cases hand lines straight to decode(); the
 * SpoolFile tests work on a file in their own temporary directory, in places damaging it by hand
 * between calls.
 */
#include "console/SwipeSpool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// The spool file's records: what a crash or a damaged disk leaves behind is
// skipped, never misread, and the next append starts a line of its own.
using namespace desk;

namespace {

// n = 1 gives card 0xFFFFFFF1, above the signed 32-bit range, and a time with 250 ms, so a format
// that narrows the card or drops milliseconds fails same().
RawSwipe sample(int n)
{
    return { QStringLiteral("0123456789abcdef-%1").arg(n),
        { static_cast<quint8>(n % 256), 2, 0xFFFFFFF0u + static_cast<quint32>(n % 16), 1 },
        QDateTime(QDate(2026, 1, 15), QTime(9, 30, 0, 250)).addSecs(n) };
}

bool same(const RawSwipe& a, const RawSwipe& b)
{
    return a.key == b.key && a.report.building == b.report.building && a.report.unit == b.report.unit
        && a.report.card == b.report.card && a.report.verdict == b.report.verdict && a.arrival == b.arrival;
}

struct LineCase {
    const char* name;
    QByteArray line;
    bool whole;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A valid record with one field replaced, its check sum made right again: the
// fields themselves are checked, not only the sum.
QByteArray withField(int index, const QByteArray& value)
{
    // chopped(1) takes off the line end, leaving the old sum as the last field for removeLast() to
    // drop; index must name a field before it.
    QList<QByteArray> f = SwipeSpool::encode(sample(1)).chopped(1).split('\t');
    f[index] = value;
    f.removeLast();
    const QByteArray body = f.join('\t');
    // The sum leaves out the tab before it and is padded to four hex digits: 3f becomes 003f.
    return body + '\t' + QByteArray::number(qChecksum(body), 16).rightJustified(4, '0') + '\n';
}

class SpoolLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(SpoolLine, IsReadOnlyWhenWhole)
{
    const LineCase& c = GetParam();
    const auto decoded = SwipeSpool::decode(c.line);
    // ASSERT leaves the test on a mismatch, so an empty optional is not dereferenced below.
    ASSERT_EQ(decoded.has_value(), c.whole);
    if (c.whole) {
        EXPECT_TRUE(same(*decoded, sample(1)));
    }
}

// The number cases sit just past the limits: 4294967296 is 2^32, and 256 is one above a byte's
// 255.
INSTANTIATE_TEST_SUITE_P(Records, SpoolLine,
    ::testing::Values(LineCase { "Whole", SwipeSpool::encode(sample(1)), true },
        LineCase { "WithoutLineEnd", SwipeSpool::encode(sample(1)).chopped(1), true },
        LineCase { "CutShort", SwipeSpool::encode(sample(1)).left(20), false },
        LineCase { "CutBeforeTheCheck", SwipeSpool::encode(sample(1)).chopped(4), false },
        LineCase { "OneByteChanged", SwipeSpool::encode(sample(1)).replace("-1", "-2"), false },
        LineCase { "Zeros", QByteArray(40, '\0'), false }, LineCase { "Empty", QByteArray(), false },
        LineCase { "OtherLayout", withField(0, "S9"), false }, LineCase { "KeyWithSpace", withField(1, "a b"), false },
        LineCase { "EmptyKey", withField(1, ""), false },
        LineCase { "CardBeyond32Bits", withField(2, "4294967296"), false },
        LineCase { "NegativeCard", withField(2, "-1"), false },
        LineCase { "BuildingBeyondAByte", withField(3, "256"), false },
        LineCase { "TimeNotANumber", withField(6, "9:30"), false },
        LineCase { "ExtraField", withField(6, "1\t2"), false }),
    [](const auto& info) { return std::string(info.param.name); });

class SpoolFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(kSwipeSpoolFileName); }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(SpoolFile, KeepsTheOrderAndIsForTheOwnerOnly)
{
    SwipeSpool spool(path());
    EXPECT_TRUE(spool.load().swipes.isEmpty()) << "no file: nothing kept";
    ASSERT_TRUE(spool.append({ sample(1), sample(2) }));
    ASSERT_TRUE(spool.append({ sample(3) }));
    // Qt reports the owner's rights a second time as the current user's, hence both pairs; any
    // group or other right fails the comparison.
    EXPECT_EQ(QFile::permissions(path()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A new object, so the swipes can only come from the file.
    const SwipeSpool::Loaded loaded = SwipeSpool(path()).load();
    ASSERT_EQ(loaded.swipes.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same(loaded.swipes[i], sample(i + 1))) << i;
    EXPECT_EQ(loaded.skipped, 0);

    ASSERT_TRUE(spool.clear());
    EXPECT_TRUE(spool.load().swipes.isEmpty());
    EXPECT_TRUE(SwipeSpool(m_dir.filePath(QStringLiteral("none"))).clear()) << "nothing to clear is no failure";
}

TEST_F(SpoolFile, TornTailIsSkippedAndCutOffBeforeTheNextAppend)
{
    SwipeSpool spool(path());
    ASSERT_TRUE(spool.append({ sample(1), sample(2) }));
    {
        // A crash in the middle of the next write.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The piece has no line end; leaving the block closes the file, which flushes it before
        // load() reads.
        f.write(SwipeSpool::encode(sample(3)).left(17));
    }
    SwipeSpool::Loaded loaded = spool.load();
    ASSERT_EQ(loaded.swipes.size(), 2);
    EXPECT_EQ(loaded.skipped, 1);
    // No append has run since the tear, so load() itself trims the file. Were the piece left,
    // sample(4) would be joined to it and lost.
    EXPECT_TRUE(bytes().endsWith('\n')) << "the torn line is cut off";

    ASSERT_TRUE(spool.append({ sample(4) }));
    loaded = spool.load();
    ASSERT_EQ(loaded.swipes.size(), 3);
    EXPECT_TRUE(same(loaded.swipes[2], sample(4)));
    EXPECT_EQ(loaded.skipped, 0);
}

TEST_F(SpoolFile, DamagedLineInTheMiddleLosesOnlyThatSwipe)
{
    SwipeSpool spool(path());
    ASSERT_TRUE(spool.append({ sample(1), sample(2), sample(3) }));
    QByteArray data = bytes();
    // The second record starts one past the first line end. Overwriting a byte inside it keeps all
    // line ends, so its neighbours stay readable.
    const qsizetype second = data.indexOf('\n') + 1;
    data[second + 5] = 'X';
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();

    const SwipeSpool::Loaded loaded = spool.load();
    ASSERT_EQ(loaded.swipes.size(), 2);
    EXPECT_TRUE(same(loaded.swipes[0], sample(1)));
    EXPECT_TRUE(same(loaded.swipes[1], sample(3)));
    EXPECT_EQ(loaded.skipped, 1);
}

TEST_F(SpoolFile, FailedAppendSaysWhy)
{
    // The folder "missing" is not there, so the file cannot be created.
    SwipeSpool spool(m_dir.filePath(QStringLiteral("missing/") + kSwipeSpoolFileName));
    QString error;
    EXPECT_FALSE(spool.append({ sample(1) }, &error));
    EXPECT_TRUE(error.contains(spool.path())) << error.toStdString();
}

} // namespace
