/*
 * Shows a download's progress in one row: lamp, row count, status, host, totals, bar and stop
 * button. begin() resets the row and reveals it, attemptStarted() and stepFinished() repaint it as
 * the run goes on, and finish() disables the stop button. Stopping is cooperative: a click only
 * sets a flag, which the run can read through the observer's stopRequested(). CountingObserver
 * passes the run's events to the panel and can copy the totals to two further labels.
 */
#include "DownloadPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace desk {

namespace {
constexpr int kLampSize = 16;
} // namespace

DownloadPanel::DownloadPanel(const QString& stopName, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlProcess"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);

    m_lampView = new QLabel(this);
    m_lampView->setObjectName(QStringLiteral("shp1"));
    m_lampView->setAccessibleName(QStringLiteral("状态灯"));
    m_lampView->setFixedSize(kLampSize, kLampSize);
    row->addWidget(m_lampView);

    m_row = new QLabel(this);
    m_row->setObjectName(QStringLiteral("lblRow"));
    m_row->setAccessibleName(QStringLiteral("进度"));
    m_row->setMinimumWidth(90);
    row->addWidget(m_row);

    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setAccessibleName(QStringLiteral("传送状态"));
    m_msg->setMinimumWidth(90);
    row->addWidget(m_msg);

    m_host = new QLabel(this);
    m_host->setObjectName(QStringLiteral("lbl6"));
    m_host->setAccessibleName(QStringLiteral("门口主机"));
    m_host->setMinimumWidth(120);
    row->addWidget(m_host);

    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    m_counts->setAccessibleName(QStringLiteral("成功与失败"));
    row->addWidget(m_counts);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pb1"));
    m_bar->setAccessibleName(QStringLiteral("下传进度"));
    m_bar->setMinimumWidth(120);
    row->addWidget(m_bar, 1);

    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_stop->setObjectName(stopName);
    m_stop->setToolTip(QStringLiteral("当前等待结束后停止下传"));
    // Otherwise Enter in a dialog could press this button.
    m_stop->setAutoDefault(false);
    m_stop->setEnabled(false);
    row->addWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, &DownloadPanel::requestStop);

    paintLamp(DownloadLamp::Off);
    hide();
}

QColor DownloadPanel::lampColour(DownloadLamp lamp)
{
    switch (lamp) {
    case DownloadLamp::Busy:
        return QColor(128, 128, 0);
    case DownloadLamp::Good:
        return QColor(0, 160, 0);
    case DownloadLamp::Bad:
        return QColor(0xC8, 0, 0);
    case DownloadLamp::Off:
        break;
    }
    return QColor(160, 160, 160);
}

void DownloadPanel::paintLamp(DownloadLamp lamp)
{
    m_lamp = lamp;
    // A radius of half the lamp's side turns the square into a circle: 16 pixels give 8.
    m_lampView->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid #404040; border-radius: %2px; }")
            .arg(lampColour(lamp).name())
            .arg(kLampSize / 2));
}

void DownloadPanel::begin(const QList<DownloadStep>& steps)
{
    // Progress reports are matched to their host by step id, so the host texts are prepared here;
    // a repeated id keeps the last one.
    m_hostOf.clear();
    for (const DownloadStep& step : steps)
        m_hostOf.insert(step.id, QStringLiteral("栋号:%1, 单元:%2").arg(step.building).arg(step.unit));
    m_stopRequested = false;
    // An empty range would show a busy bar for a run that has nothing to do.
    m_bar->setRange(0, qMax(1, static_cast<int>(steps.size())));
    m_bar->setValue(0);
    m_row->setText(QStringLiteral("0/%1").arg(steps.size()));
    m_msg->clear();
    m_host->clear();
    m_counts->setText(QStringLiteral("成功：0  失败：0"));
    paintLamp(DownloadLamp::Off);
    m_stop->setEnabled(true);
    show();
}

void DownloadPanel::finish()
{
    // The panel is not hidden, so the last result and the counts can still be read after the run.
    m_stop->setEnabled(false);
}

void DownloadPanel::requestStop()
{
    // The flag stays set until the next begin(), so a click made during a wait is not lost.
    m_stopRequested = true;
    m_msg->setText(QStringLiteral("正在停止..."));
}

void DownloadPanel::setStopShown(bool shown)
{
    m_stop->setVisible(shown);
}

void DownloadPanel::paintRow(const DownloadProgress& progress, const QString& suffix)
{
    m_row->setText(QStringLiteral("%1/%2").arg(progress.row).arg(progress.rows) + suffix);
    // A window's run may hold several lists (a card's adds, then its deletes).
    m_bar->setMaximum(progress.rows);
    // An id that begin() was not given shows an empty host.
    m_host->setText(m_hostOf.value(progress.stepId));
}

void DownloadPanel::attemptStarted(const DownloadProgress& progress)
{
    paintLamp(DownloadLamp::Busy);
    paintRow(progress, {});
    // After a click the stopping message must stay, even when a further attempt starts.
    if (!m_stopRequested)
        m_msg->setText(QStringLiteral("第 %1 次传送...").arg(progress.attempt));
    // The waits run the event loop; the paint must not wait for the end.
    repaint();
}

void DownloadPanel::stepFinished(const DownloadProgress& progress)
{
    QString suffix;
    switch (progress.result) {
    case StepResult::Acknowledged:
    case StepResult::Sent:
        suffix = QStringLiteral(" - OK");
        m_msg->setText(QStringLiteral("下传成功"));
        break;
    case StepResult::Skipped:
        m_msg->setText(QStringLiteral("已下传"));
        break;
    case StepResult::Stopped:
        m_msg->setText(QStringLiteral("已停止"));
        break;
    default:
        // A result not named above is shown as a failure, a time-out included.
        suffix = QStringLiteral(" - NG");
        m_msg->setText(QStringLiteral("下传失败"));
        break;
    }
    // Off means no new colour: the lamp keeps what it last showed, Busy if an attempt came just
    // before.
    if (progress.lamp != DownloadLamp::Off)
        paintLamp(progress.lamp);
    // Goes before setValue(): the bar ignores a value beyond its maximum, so going from a list of
    // 2 to row 3 of 5 needs the new maximum first.
    paintRow(progress, suffix);
    m_counts->setText(QStringLiteral("成功：%1  失败：%2").arg(progress.good).arg(progress.bad));
    m_bar->setValue(progress.row);
    // Emitted once the labels and the bar are up to date, so a directly connected slot sees the
    // finished state.
    emit stepPainted(progress);
    repaint();
}

// The panel and the labels are borrowed and must outlive the observer; either label may be null.
CountingObserver::CountingObserver(DownloadPanel& panel, QLabel* good, QLabel* bad)
    : m_panel(panel)
    , m_good(good)
    , m_bad(bad)
{
}

void CountingObserver::attemptStarted(const DownloadProgress& progress)
{
    m_panel.attemptStarted(progress);
}

void CountingObserver::stepFinished(const DownloadProgress& progress)
{
    m_panel.stepFinished(progress);
    if (m_good)
        m_good->setText(QString::number(progress.good));
    if (m_bad)
        m_bad->setText(QString::number(progress.bad));
}

bool CountingObserver::stopRequested()
{
    return m_panel.stopRequested();
}

} // namespace desk
