#pragma once

#include "link/DownloadRun.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace desk {

// The progress panel of every window that downloads to the door hosts: the
// lamp, "row i of n" with the step's result, the host being served, the good
// and bad counters, the attempt text, a progress bar and the stop button. The
// window hands the engine its step list and this panel as the observer; the
// panel paints what the engine reports and answers its stop check.
class DownloadPanel final : public QFrame, public DownloadObserver {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadPanel)

public:
    // `stopName` is the stop button's object name in the window ("btn2").
    explicit DownloadPanel(const QString& stopName = QStringLiteral("btnStop"), QWidget* parent = nullptr);

    // Before a run: shows the panel, resets the counters, the bar and the
    // stop flag; the steps name the host of each step id.
    void begin(const QList<DownloadStep>& steps);
    // After it: the stop button goes grey; the panel stays until hidden.
    void finish();
    void requestStop();
    void setStopShown(bool shown);

    // The lamp's colour for each state (dark yellow while a step is on its way).
    static QColor lampColour(DownloadLamp lamp);
    DownloadLamp lamp() const { return m_lamp; }
    QPushButton* stopButton() const { return m_stop; }

    void attemptStarted(const DownloadProgress& progress) override;
    void stepFinished(const DownloadProgress& progress) override;
    bool stopRequested() override { return m_stopRequested; }

signals:
    // After the panel painted a finished step, for a window's own counters.
    void stepPainted(const desk::DownloadProgress& progress);

private:
    void paintLamp(DownloadLamp lamp);
    void paintRow(const DownloadProgress& progress, const QString& suffix);

    QLabel* m_lampView = nullptr;
    QLabel* m_msg = nullptr;
    QLabel* m_row = nullptr;
    QLabel* m_host = nullptr;
    QLabel* m_counts = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
    QHash<int, QString> m_hostOf;
    DownloadLamp m_lamp = DownloadLamp::Off;
    bool m_stopRequested = false;
};

// Paints a download on the panel and keeps a window's own "成功" and "失败"
// counters of one list (either may be null: the panel alone).
class CountingObserver final : public DownloadObserver {
public:
    CountingObserver(DownloadPanel& panel, QLabel* good, QLabel* bad);
    void attemptStarted(const DownloadProgress& progress) override;
    void stepFinished(const DownloadProgress& progress) override;
    bool stopRequested() override;

private:
    DownloadPanel& m_panel;
    QLabel* m_good;
    QLabel* m_bad;
};

} // namespace desk
