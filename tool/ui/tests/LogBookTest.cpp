#include "LogBook.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

const QDateTime At(QDate(2026, 12, 27), QTime(20, 22, 12));

TEST(LogBook, NumbersLinesFromOneAndStampsThem)
{
    LogBook log;
    log.append(QStringLiteral("开始传输文件"), At);
    log.append(QStringLiteral("b"), At.addSecs(1));
    EXPECT_EQ(log.text(), QStringLiteral("1. 开始传输文件   2026-12-27 20:22:12\r\n2. b   2026-12-27 20:22:13\r\n"));
    log.clear();
    log.append(QStringLiteral("c"), At);
    EXPECT_EQ(log.text(), QStringLiteral("1. c   2026-12-27 20:22:12\r\n"));
}

TEST(LogBook, InvalidTimeLeavesTheStampEmpty)
{
    LogBook log;
    log.append(QStringLiteral("x"), QDateTime());
    EXPECT_EQ(log.text(), QStringLiteral("1. x   \r\n"));
}

// The pane starts afresh only once it holds more than the limit; a pane of
// exactly the limit keeps its lines.
TEST(LogBook, EmptiesOnlyAfterPassingTheLimit)
{
    LogBook log;
    // Each line: "N. " + message + "   " + 19-character stamp + "\r\n".
    const QString message(100, u'x');
    while (log.text().size() <= LogBook::Limit)
        log.append(message, At);
    const qsizetype over = log.text().size();
    ASSERT_GT(over, LogBook::Limit);
    log.append(QStringLiteral("next"), At);
    EXPECT_EQ(log.text(), QStringLiteral("1. next   2026-12-27 20:22:12\r\n"));

    // "1. " + n + "   " + stamp + "\r\n" is n + 27 characters.
    LogBook exact;
    exact.append(QString(LogBook::Limit - 27, u'y'), At);
    ASSERT_EQ(exact.text().size(), LogBook::Limit);
    exact.append(QStringLiteral("kept"), At);
    EXPECT_TRUE(exact.text().startsWith(QStringLiteral("1. y")));
    EXPECT_TRUE(exact.text().endsWith(QStringLiteral("2. kept   2026-12-27 20:22:12\r\n")));
}

} // namespace
} // namespace brindle
