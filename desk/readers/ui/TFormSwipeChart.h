#pragma once

#include "readers/SwipeStats.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QChart;
class QChartView;
class QCloseEvent;
class QLabel;

namespace desk {

struct DeskContext;

// "刷卡统计": the counts of the card panel's search drawn for an office — the
// swipes per day (per month over long periods) and per door host, stacked by
// result, the refused ones in red. It only draws: the counts come from
// CountSwipes.
class TFormSwipeChart final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSwipeChart)

public:
    // Periods longer than this many days are drawn by month.
    static constexpr int kMaxDayBars = 62;
    // The door hosts drawn one by one; the rest share one bar.
    static constexpr int kMaxHostBars = 15;

    TFormSwipeChart(
        const DeskContext& context, const SwipeStats& stats, const QString& period, QWidget* parent = nullptr);
    ~TFormSwipeChart() override;

    static QColor colourOf(SwipeResult result);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QChartView* buildDaysChart(const SwipeStats& stats);
    QChartView* buildHostsChart(const SwipeStats& stats);
};

} // namespace desk
