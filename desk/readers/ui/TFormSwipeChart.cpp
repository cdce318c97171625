/*
 * Draws a finished set of swipe counts as two stacked bar charts, one along time and one across
 * door hosts, under a line of totals. The constructor builds everything in one pass and the dialog
 * keeps no copy of the counts, so it shows one fixed result. Both builders turn their input into
 * parallel lists, one category and one count record per bar, and pass them to the same helpers for
 * bar sets, count axis and view. The grand totals decide which results appear, so both legends
 * agree. Every way of closing goes through code that stores the window geometry first.
 */
#include "TFormSwipeChart.h"

#include "widgets/WindowGeometry.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace desk {

namespace {

// Sets added first are drawn nearest the axis, so accepted swipes form the base of each bar and
// the refused and expired ones sit on top of them.
constexpr SwipeResult kStackOrder[]
    = { SwipeResult::Valid, SwipeResult::Registered, SwipeResult::Refused, SwipeResult::Expired, SwipeResult::Other };

// SwipeCounts is indexed by the numeric value of the result, so the enumerators must stay valid
// positions in that array.
int place(SwipeResult result)
{
    return static_cast<int>(result);
}

// One bar set per result that occurs at all, so the legend lists only what
// the office will find in the bars.
template <typename Series> void addSets(Series* series, const QList<SwipeCounts>& bars, const SwipeCounts& totals)
{
    // Each set gets one value per bar, zeros included, because Qt Charts matches values to
    // categories by position. Skipping a zero would shift the later values onto the wrong day or
    // door.
    for (SwipeResult result : kStackOrder) {
        if (totals[place(result)] == 0)
            continue;
        auto* set = new QBarSet(SwipeResultText(result));
        set->setColor(TFormSwipeChart::colourOf(result));
        set->setBorderColor(TFormSwipeChart::colourOf(result).darker(130));
        for (const SwipeCounts& bar : bars)
            set->append(static_cast<qreal>(bar[place(result)]));
        // The series takes ownership of the set, so nothing here deletes it.
        series->append(set);
    }
}

QValueAxis* countAxis(qint64 largest)
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%d"));
    // With no swipes at all the range is still 0 to 1, since an axis from 0 to 0 would have no
    // length.
    axis->setRange(0, static_cast<qreal>(std::max<qint64>(largest, 1)));
    axis->applyNiceNumbers();
    axis->setTitleText(QStringLiteral("次数"));
    return axis;
}

// The chart's title must be set before this call, because it is copied into the accessible name.
// The view takes ownership of the chart.
QChartView* makeView(QChart* chart, const QString& name, QWidget* parent)
{
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(chart->title());
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 300);
    return view;
}

} // namespace

QColor TFormSwipeChart::colourOf(SwipeResult result)
{
    // Other, and a value outside the enumeration, falls through to the grey below.
    switch (result) {
    case SwipeResult::Valid:
        return QColor(0x2E, 0x7D, 0x32);
    case SwipeResult::Registered:
        return QColor(0x15, 0x65, 0xC0);
    case SwipeResult::Refused:
        return QColor(0xC8, 0x00, 0x00); // the station's red for refused rows
    case SwipeResult::Expired:
        return QColor(0xF0, 0x6A, 0x6A);
    case SwipeResult::Other:
        break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

TFormSwipeChart::TFormSwipeChart(
    const DeskContext& /*context*/, const SwipeStats& stats, const QString& period, QWidget* parent)
    : QDialog(parent)
{
    // The statistics are read only while the constructor runs; the charts hold their own values
    // afterwards.
    setObjectName(QStringLiteral("TFormSwipeChart"));
    setWindowTitle(QStringLiteral("刷卡统计"));
    auto* layout = new QVBoxLayout(this);

    const SwipeCounts& t = stats.totals;
    auto* summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("lblSummary"));
    summary->setText(
        QStringLiteral("时间段：%1　　共刷卡 %2 次，被拒绝 %3 次（无效卡 %4 次，过期卡 %5 次），%6 个门口主机")
            .arg(period)
            .arg(stats.total())
            .arg(RefusedOf(t))
            .arg(t[place(SwipeResult::Refused)])
            .arg(t[place(SwipeResult::Expired)])
            .arg(stats.hosts.size()));
    summary->setWordWrap(true);
    layout->addWidget(summary);

    auto* charts = new QHBoxLayout;
    // The stretch factors give the time chart three fifths of the width and the hosts chart two
    // fifths.
    charts->addWidget(buildDaysChart(stats), 3);
    charts->addWidget(buildHostsChart(stats), 2);
    layout->addLayout(charts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &TFormSwipeChart::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The minimum is set first because the next line reads it back through minimumSize(). The
    // geometry is restored last, after the default size has been applied.
    setMinimumSize(QSize(800, 480));
    resize(FitClientSize(QSize(1240, 660), minimumSize(), AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);
}

TFormSwipeChart::~TFormSwipeChart() = default;

QChartView* TFormSwipeChart::buildDaysChart(const SwipeStats& stats)
{
    // Needs the days in ascending order, as only the first and last are compared. daysTo() leaves
    // out the first day: 1 January to 3 March 2023 gives 61, which is 62 days and still drawn by
    // day, while 4 March gives 62 and switches to months. The empty check protects front() and
    // back().
    const bool byMonth = !stats.days.isEmpty() && stats.days.front().day.daysTo(stats.days.back().day) >= kMaxDayBars;
    const QList<SwipeDayCounts> bars = byMonth ? FoldByMonth(stats.days) : stats.days;
    // Short labels, or the axis elides them: the day alone when the period
    // lies in one month (the month in the axis title), else month/day.
    const bool oneMonth = !bars.isEmpty() && bars.front().day.year() == bars.back().day.year()
        && bars.front().day.month() == bars.back().day.month();
    QStringList categories;
    QList<SwipeCounts> counts;
    qint64 largest = 0;
    for (const SwipeDayCounts& d : bars) {
        if (byMonth)
            categories << d.day.toString(QStringLiteral("yyyy/M"));
        else if (oneMonth)
            categories << QStringLiteral("%1日").arg(d.day.day());
        else
            categories << d.day.toString(QStringLiteral("M/d"));
        counts << d.counts;
        // The axis must hold the whole stack, so the maximum is taken over each bar's total and
        // not over its single results.
        largest = std::max(largest, TotalOf(d.counts));
    }
    auto* series = new QStackedBarSeries;
    series->setObjectName(QStringLiteral("seriesDays"));
    series->setBarWidth(0.8);
    addSets(series, counts, stats.totals);

    auto* chart = new QChart;
    chart->setTitle(byMonth ? QStringLiteral("每月刷卡次数") : QStringLiteral("每日刷卡次数"));
    chart->addSeries(series);
    auto* days = new QBarCategoryAxis;
    days->append(categories);
    // oneMonth is false for an empty list, so front() is reached only when there is a bar.
    if (oneMonth && !byMonth)
        days->setTitleText(bars.front().day.toString(QStringLiteral("yyyy年M月")));
    // Bare day labels are shorter, so up to 20 of them stay horizontal; the longer month forms
    // turn upright from the 13th bar on.
    if (categories.size() > (oneMonth ? 20 : 12))
        days->setLabelsAngle(-90);
    chart->addAxis(days, Qt::AlignBottom);
    // An axis can be attached only after both it and the series belong to the chart, hence the
    // order of these calls.
    series->attachAxis(days);
    QValueAxis* values = countAxis(largest);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return makeView(chart, QStringLiteral("chartDays"), this);
}

QChartView* TFormSwipeChart::buildHostsChart(const SwipeStats& stats)
{
    SwipeCounts rest {};
    const QList<SwipeHostCounts> busiest = BusiestHosts(stats.hosts, kMaxHostBars, &rest);
    QStringList categories;
    QList<SwipeCounts> counts;
    // The maximum starts from the shared bar, which can be taller than any single door: with 20
    // doors of 10 swipes each, 15 get their own bar and the other five share one of 50.
    qint64 largest = TotalOf(rest);
    // The horizontal bars run from the bottom up: the busiest door on top,
    // the others' shared bar at the bottom.
    if (TotalOf(rest) > 0) {
        // Doors left out without a single swipe get no shared bar, as it would have no length.
        categories << QStringLiteral("其余 %1 个").arg(stats.hosts.size() - busiest.size());
        counts << rest;
    }
    // Walking the list backwards puts its first entry, the busiest door, last and therefore on
    // top.
    for (auto it = busiest.crbegin(); it != busiest.crend(); ++it) {
        categories << it->label();
        counts << it->counts;
        largest = std::max(largest, TotalOf(it->counts));
    }
    auto* series = new QHorizontalStackedBarSeries;
    series->setObjectName(QStringLiteral("seriesHosts"));
    series->setBarWidth(0.7);
    addSets(series, counts, stats.totals);

    auto* chart = new QChart;
    chart->setTitle(busiest.size() < stats.hosts.size()
            ? QStringLiteral("各门口主机刷卡次数（最多的 %1 个）").arg(busiest.size())
            : QStringLiteral("各门口主机刷卡次数"));
    chart->addSeries(series);
    auto* hosts = new QBarCategoryAxis;
    hosts->append(categories);
    chart->addAxis(hosts, Qt::AlignLeft);
    series->attachAxis(hosts);
    QValueAxis* values = countAxis(largest);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return makeView(chart, QStringLiteral("chartHosts"), this);
}

// Reached from the window's own close button. QDialog then calls reject() on a visible dialog, so
// the same geometry is simply stored twice.
void TFormSwipeChart::closeEvent(QCloseEvent* event)
{
    SaveWindowGeometry(this);
    QDialog::closeEvent(event);
}

// Esc and the close button come here without a close event, so the geometry has to be stored here
// too, before the base class hides the window.
void TFormSwipeChart::reject()
{
    SaveWindowGeometry(this);
    QDialog::reject();
}

} // namespace desk
