/*
 * Turns a swipe search into counts for charts. CountSwipes wraps the search's statement in two
 * grouping queries, one by day and one by reading host, and folds their sorted rows into one entry
 * per day or host. The stored result text is mapped to a SwipeResult, whose number is the index
 * into a SwipeCounts array. FoldByMonth and BusiestHosts then work on such lists without touching
 * the database.
 */
#include "SwipeStats.h"

#include "data/DataModule.h"

#include <algorithm>
#include <numeric>

namespace desk {

namespace {

// Indexed by the enum's value, so the order has to match SwipeResult; a new result needs a place
// here, in the enum and in kSwipeResultCount.
constexpr const char16_t* kResultTexts[kSwipeResultCount] = { u"有效卡", u"注册卡", u"无效卡", u"过期卡", u"其他" };

int place(SwipeResult result)
{
    return static_cast<int>(result);
}

} // namespace

QString SwipeResultText(SwipeResult result)
{
    return QString::fromUtf16(kResultTexts[place(result)]);
}

SwipeResult SwipeResultOf(const QString& opt)
{
    const QString text = opt.trimmed();
    // The last place is left out of the comparison because it is the fallback: an empty text and
    // an unknown one such as 开门 both come back as Other.
    for (int i = 0; i < kSwipeResultCount - 1; ++i) {
        if (text == QString::fromUtf16(kResultTexts[i]))
            return static_cast<SwipeResult>(i);
    }
    return SwipeResult::Other;
}

bool IsRefused(SwipeResult result)
{
    return result == SwipeResult::Refused || result == SwipeResult::Expired;
}

qint64 TotalOf(const SwipeCounts& counts)
{
    return std::accumulate(counts.begin(), counts.end(), qint64(0));
}

qint64 RefusedOf(const SwipeCounts& counts)
{
    return counts[place(SwipeResult::Refused)] + counts[place(SwipeResult::Expired)];
}

QString SwipeHostCounts::label() const
{
    return QStringLiteral("%1栋%2单元").arg(dongHao).arg(danYuanHao);
}

// When a query fails, ok stays false. If it is the host query, the days are already filled by
// then, so callers have to check ok before they read the lists.
SwipeStats CountSwipes(TDataModule1& data, const SwipeSearchQuery& query)
{
    SwipeStats stats;
    if (!query.ok) {
        stats.error = kSearchInputError;
        return stats;
    }
    // The search itself is the inner query, so the counts cover exactly the
    // rows the grid and the exports show (named: the server wants a name on
    // every subquery in FROM). The stored time starts with the day.
    const SqlRows days
        = data.Query(QStringLiteral("select substr(occur, 1, 10) as swipeDay, opt, count(*) from (%1) as found "
                                    "group by swipeDay, opt order by swipeDay")
                         .arg(query.statement),
            query.params);
    if (!days.ok) {
        stats.error = days.error;
        return stats;
    }
    for (const QVariantList& row : days.rows) {
        const QDate day = QDate::fromString(row.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            continue; // a row without a readable time has no day to stand on
        // Rows arrive sorted by day, so a new entry is due just when the day changes: (2024-03-01,
        // 注册卡, 1) and (2024-03-01, 无效卡, 1) share one entry with the counts {0, 1, 1, 0, 0}.
        if (stats.days.isEmpty() || stats.days.back().day != day)
            stats.days.append({ day, {} });
        const qint64 n = row.value(2).toLongLong();
        // Added, not assigned: two different unknown texts are separate groups in SQL but share
        // the Other place.
        stats.days.back().counts[place(SwipeResultOf(row.value(1).toString()))] += n;
    }

    const SqlRows hosts
        = data.Query(QStringLiteral("select trgDongHao, trgDanYuanHao, opt, count(*) from (%1) as found "
                                    "group by trgDongHao, trgDanYuanHao, opt "
                                    "order by trgDongHao, trgDanYuanHao")
                         .arg(query.statement),
            query.params);
    if (!hosts.ok) {
        stats.error = hosts.error;
        return stats;
    }
    for (const QVariantList& row : hosts.rows) {
        const int building = row.value(0).toInt();
        const int unit = row.value(1).toInt();
        if (stats.hosts.isEmpty() || stats.hosts.back().dongHao != building || stats.hosts.back().danYuanHao != unit)
            stats.hosts.append({ building, unit, {} });
        const qint64 n = row.value(3).toLongLong();
        const int at = place(SwipeResultOf(row.value(2).toString()));
        stats.hosts.back().counts[at] += n;
        // The totals come from the host counts: every row has a host (an
        // empty one counts as 0栋0单元), not every row a readable day.
        stats.totals[at] += n;
    }
    stats.ok = true;
    return stats;
}

// Compares with the last month alone, so the days must come in date order; unsorted input could
// give one month several entries.
QList<SwipeDayCounts> FoldByMonth(const QList<SwipeDayCounts>& days)
{
    QList<SwipeDayCounts> months;
    for (const SwipeDayCounts& d : days) {
        const QDate first(d.day.year(), d.day.month(), 1);
        if (months.isEmpty() || months.back().day != first)
            months.append({ first, {} });
        for (int i = 0; i < kSwipeResultCount; ++i)
            months.back().counts[i] += d.counts[i];
    }
    return months;
}

QList<SwipeHostCounts> BusiestHosts(const QList<SwipeHostCounts>& hosts, int limit, SwipeCounts* rest)
{
    QList<SwipeHostCounts> sorted = hosts;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SwipeHostCounts& a, const SwipeHostCounts& b) {
        const qint64 ta = TotalOf(a.counts);
        const qint64 tb = TotalOf(b.counts);
        if (ta != tb)
            return ta > tb;
        if (a.dongHao != b.dongHao)
            return a.dongHao < b.dongHao;
        return a.danYuanHao < b.danYuanHao;
    });
    if (rest)
        rest->fill(0);
    // A negative limit keeps the full list. The cut-off hosts have to be summed before resize
    // drops them.
    if (limit >= 0 && sorted.size() > limit) {
        if (rest) {
            for (qsizetype h = limit; h < sorted.size(); ++h)
                for (int i = 0; i < kSwipeResultCount; ++i)
                    (*rest)[i] += sorted.at(h).counts[i];
        }
        sorted.resize(limit);
    }
    return sorted;
}

} // namespace desk
