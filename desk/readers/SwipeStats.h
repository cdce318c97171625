#pragma once

#include "readers/SwipeSearch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace desk {

class TDataModule1;

// The results a swipe is stored with, in the order the charts stack them,
// and a last place for any other text (rows from older installations).
enum class SwipeResult { Valid, Registered, Refused, Expired, Other };
inline constexpr int kSwipeResultCount = 5;
using SwipeCounts = std::array<qint64, kSwipeResultCount>;

// "有效卡", "注册卡", "无效卡", "过期卡", "其他".
QString SwipeResultText(SwipeResult result);
SwipeResult SwipeResultOf(const QString& opt);
// The door host turned the card away ("无效卡", "过期卡").
bool IsRefused(SwipeResult result);

qint64 TotalOf(const SwipeCounts& counts);
qint64 RefusedOf(const SwipeCounts& counts);

struct SwipeDayCounts {
    QDate day; // a month's first day when folded by month
    SwipeCounts counts {};
};

struct SwipeHostCounts {
    int dongHao = 0;
    int danYuanHao = 0;
    SwipeCounts counts {};
    QString label() const; // "3栋2单元"
};

struct SwipeStats {
    bool ok = false;
    QString error;
    QList<SwipeDayCounts> days; // by day, oldest first; days without swipes absent
    QList<SwipeHostCounts> hosts; // by building and unit
    SwipeCounts totals {};
    qint64 total() const { return TotalOf(totals); }
};

// The counts of the swipes the search finds (the same conditions), per day
// and result and per reading door host and result, each one grouped query.
SwipeStats CountSwipes(TDataModule1& data, const SwipeSearchQuery& query);

// Long periods read better by month: the days folded into one entry per
// month, dated the month's first day.
QList<SwipeDayCounts> FoldByMonth(const QList<SwipeDayCounts>& days);

// The `limit` hosts with the most swipes, busiest first (ties by building
// and unit); the rest summed into `rest` when given.
QList<SwipeHostCounts> BusiestHosts(const QList<SwipeHostCounts>& hosts, int limit, SwipeCounts* rest = nullptr);

} // namespace desk
