/*
 * Runs the swipe search against a database holding five known swipes and compares the card numbers
 * it returns, in order, with the list each case expects. A case fills a SwipeSearchInput, run()
 * turns it into a statement through BuildSwipeSearch and reads the CardID column back, so both the
 * conditions and the sort order are under test. A second suite feeds in values that must be
 * refused and needs no database. The last test checks the live list, which is ordered by idx and
 * not by time.
 */
#include "ReadersFixture.h"

#include "readers/SwipeSearch.h"

namespace desk::testing_readers {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

struct SearchCase {
    const char* name;
    SwipeSearchInput input;
    QStringList cards; // newest first
};

class SwipeSearchTest : public ReadersDb, public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override
    {
        ReadersDb::SetUp();
        // After the time come the holder's building, unit and flat, then the building and unit of
        // the reading host. The holder and reading host cases depend on these two groups differing
        // between swipes.
        addSwipe(QStringLiteral("0000000001"), at(2024, 3, 1, 0, 0, 0), 1, 1, 101, 1, 1);
        // Swipes 2, 3 and 4 lie one second apart around the end of 31 March. For the span 1 to 31
        // March the search keeps 23:59:59 and 00:00:00 of 1 April but drops 00:00:01, so moving
        // any of these times changes what the date case proves.
        addSwipe(QStringLiteral("0000000002"), at(2024, 3, 31, 23, 59, 59), 1, 2, 102, 1, 2);
        addSwipe(QStringLiteral("0000000003"), at(2024, 4, 1, 0, 0, 0), 2, 1, 101, 2, 1);
        addSwipe(QStringLiteral("0000000004"), at(2024, 4, 1, 0, 0, 1), 2, 1, 102, 1, 1);
        // The oldest swipe is stored last, so an order taken from insertion would put it first and
        // fail the cases that expect it at the end.
        addSwipe(QStringLiteral("0000000005"), at(2024, 2, 29, 23, 59, 59), 1, 1, 101, 1, 1);
    }
    QStringList run(const SwipeSearchInput& input)
    {
        const SwipeSearchQuery query = BuildSwipeSearch(input);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the query below still runs after a failure here.
        EXPECT_TRUE(query.ok);
        const SqlRows rows = m_db.Query(query.statement, query.params);
        EXPECT_TRUE(rows.ok) << rows.error.toStdString();
        QStringList out;
        for (qsizetype r = 0; r < rows.size(); ++r)
            out << rows.value(r, QStringLiteral("CardID")).toString();
        return out;
    }
};

SwipeSearchInput::Text ticked(const QString& text)
{
    return { true, text };
}

SwipeSearchInput span(QDate from, QDate to)
{
    SwipeSearchInput in;
    in.occurTicked = true;
    in.occurFrom = from;
    in.occurTo = to;
    return in;
}

const SearchCase kCases[] = {
    { "NothingTickedListsAllNewestFirst", {},
        { QStringLiteral("0000000004"), QStringLiteral("0000000003"), QStringLiteral("0000000002"),
            QStringLiteral("0000000001"), QStringLiteral("0000000005") } },
    { "EndDateIncludesTheNextMidnightOnly", span(QDate(2024, 3, 1), QDate(2024, 3, 31)),
        { QStringLiteral("0000000003"), QStringLiteral("0000000002"), QStringLiteral("0000000001") } },
    { "HolderBuildingAndUnit",
        [] {
            // Swipe 3 shares building 2 and unit 1 but has flat 101, and swipe 2 shares only flat
            // 102. Swipe 4 alone meets all three, which shows that the conditions are joined with
            // AND.
            SwipeSearchInput in;
            in.holderDongHao = ticked(QStringLiteral("2"));
            in.holderDanYuanHao = ticked(QStringLiteral("1"));
            in.holderFangHao = ticked(QStringLiteral("102"));
            return in;
        }(),
        { QStringLiteral("0000000004") } },
    { "ReadingHost",
        [] {
            // Swipe 4 is found although its holder belongs to building 2, so these fields must be
            // compared with the reading host and not with the holder.
            SwipeSearchInput in;
            in.trgDongHao = ticked(QStringLiteral("1"));
            in.trgDanYuanHao = ticked(QStringLiteral("1"));
            return in;
        }(),
        { QStringLiteral("0000000004"), QStringLiteral("0000000001"), QStringLiteral("0000000005") } },
    { "ShortCardNumberMeansItsTenDigitForm",
        [] {
            SwipeSearchInput in;
            in.cardNo = ticked(QStringLiteral("2"));
            return in;
        }(),
        { QStringLiteral("0000000002") } },
    { "UntickedOrEmptyConditionsDoNotCount",
        [] {
            // Three ways for a condition not to count: text without its tick, a tick with only
            // blanks, and dates without their tick. The 2030 dates would match no swipe if they
            // were applied.
            SwipeSearchInput in;
            in.cardNo = { false, QStringLiteral("1") };
            in.holderDongHao = ticked(QStringLiteral("  "));
            in.occurTicked = false;
            in.occurFrom = QDate(2030, 1, 1);
            in.occurTo = QDate(2030, 1, 1);
            return in;
        }(),
        { QStringLiteral("0000000004"), QStringLiteral("0000000003"), QStringLiteral("0000000002"),
            QStringLiteral("0000000001"), QStringLiteral("0000000005") } },
};

TEST_P(SwipeSearchTest, FindsTheSwipesThatMeetEveryCountedCondition)
{
    EXPECT_EQ(run(GetParam().input), GetParam().cards);
}

// The case name becomes part of the test name, so it must be unique within the suite and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Conditions, SwipeSearchTest, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

struct BadInput {
    const char* name;
    SwipeSearchInput input;
};

class SwipeSearchRefusal : public ::testing::TestWithParam<BadInput> { };

const BadInput kBad[] = {
    { "HolderBuildingNotANumber",
        [] {
            SwipeSearchInput in;
            // The field must be a number as a whole: the leading 1 does not make this text
            // acceptable.
            in.holderDongHao = ticked(QStringLiteral("1' or 1=1 --"));
            return in;
        }() },
    { "ReadingUnitNotANumber",
        [] {
            SwipeSearchInput in;
            // A numeral written as a word is not read as a digit.
            in.trgDanYuanHao = ticked(QStringLiteral("一"));
            return in;
        }() },
    { "CardNotANumber",
        [] {
            SwipeSearchInput in;
            in.cardNo = ticked(QStringLiteral("12ab"));
            return in;
        }() },
    { "InvalidDate", span(QDate(), QDate(2024, 3, 31)) },
};

TEST_P(SwipeSearchRefusal, RefusesAValueTheQueryCannotUse)
{
    EXPECT_FALSE(BuildSwipeSearch(GetParam().input).ok);
}

INSTANTIATE_TEST_SUITE_P(BadValues, SwipeSearchRefusal, ::testing::ValuesIn(kBad),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadersDb, LiveStatementListsTheNewestFifteenByIdx)
{
    // Times run backwards while rows are added, so the last row stored, card 0000000019, has the
    // earliest time. Finding it first below proves the order by idx; an order by time would give
    // 0000000000.
    for (int i = 0; i < 20; ++i)
        addSwipe(QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), at(2024, 1, 1).addSecs(-i), 1, 1, 101, 1, 1);
    const SqlRows rows = m_db.Query(LiveSwipeStatement());
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0000000019"));
    EXPECT_EQ(rows.columns.size(), SwipeRecordHeaders().size() + 1) << "idx first, then the shown columns";
}

} // namespace
} // namespace desk::testing_readers
