#include "ReadBackRun.h"

#include "context/DeskContext.h"
#include "shell/LogFile.h"
#include "widgets/DownloadPanel.h"
#include "widgets/WindowGeometry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desk {

namespace {

const QString kCaption = QStringLiteral("上传卡表");
const QString kStopQuestion = QStringLiteral("真的终止下载操作吗?");
const QString kStationBusyText = QStringLiteral("系统正在工作, 请挂机后再关机.");

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QString appliedText(const ReadBackResult& read, const ReadBackApplied& a)
{
    QStringList parts;
    parts << QStringLiteral("栋号:%1, 单元:%2，终端报告 %3 张卡，读取 %4 张")
                 .arg(read.building)
                 .arg(read.unit)
                 .arg(read.count)
                 .arg(read.cards.size());
    if (a.added > 0)
        parts << QStringLiteral("新授权 %1 张").arg(a.added);
    if (a.confirmed > 0)
        parts << QStringLiteral("确认已下载 %1 张").arg(a.confirmed);
    if (a.stillWithdrawn > 0)
        parts << QStringLiteral("%1 张已取消授权的卡终端仍有，待重新删除").arg(a.stillWithdrawn);
    if (a.pending > 0)
        parts << QStringLiteral("%1 张授权的卡终端没有，待下传").arg(a.pending);
    if (a.removed > 0)
        parts << QStringLiteral("清除 %1 条终端没有的授权").arg(a.removed);
    return parts.join(QStringLiteral("，"));
}

// The warnings that end a read before or without any card; false when the
// read got far enough to be applied.
bool warnRefusal(const DeskContext& context, const ReadBackResult& read)
{
    switch (read.end) {
    case ReadBackEnd::BadUnit:
    case ReadBackEnd::Busy:
    case ReadBackEnd::NoCount:
        context.prompt().warning(read.message + QStringLiteral("\n栋号:%1, 单元:%2").arg(read.building).arg(read.unit));
        return true;
    case ReadBackEnd::SendFailed:
        // The link has warned; what was read is still kept.
        return read.cards.isEmpty() && read.foreign.isEmpty();
    case ReadBackEnd::Complete:
    case ReadBackEnd::IndexUnanswered:
    case ReadBackEnd::Stopped:
        break;
    }
    return false;
}

// Claims the station and runs the progress window; `ran` false when refused.
ReadBackResult readWithWindow(const DeskContext& context, int building, int unit, QWidget* parent, bool* ran)
{
    *ran = false;
    ReadBackResult refused;
    refused.building = building;
    refused.unit = unit;
    if (!FitsPackedByte(building) || !FitsPackedByte(unit)) {
        refused.end = ReadBackEnd::BadUnit;
        refused.message = kReadBackBadUnitText;
        return refused;
    }
    ConsoleWork::Run claim = context.work.begin(kCaption);
    if (!claim) {
        refused.end = ReadBackEnd::Busy;
        refused.message
            = kStationBusyText + QLatin1Char('\n') + QStringLiteral("正在进行：%1。").arg(context.work.running());
        return refused;
    }
    *ran = true;
    TfrmReadBack window(context, building, unit, parent);
    return window.read();
}

} // namespace

TfrmReadBack::TfrmReadBack(const DeskContext& context, int building, int unit, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_building(building)
    , m_unit(unit)
{
    setObjectName(QStringLiteral("TfrmReadBack"));
    setWindowTitle(kCaption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(
        QStringLiteral("lblUnit"), QStringLiteral("读取终端卡表：栋号 %1  单元号 %2").arg(building).arg(unit), this));
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("总数："), this));
    m_total = makeLabel(QStringLiteral("lblTotal"), QStringLiteral("-"), this);
    counts->addWidget(m_total);
    counts->addSpacing(24);
    counts->addWidget(new QLabel(QStringLiteral("成功："), this));
    m_succ = makeLabel(QStringLiteral("lblSucc"), QStringLiteral("0"), this);
    counts->addWidget(m_succ);
    counts->addStretch(1);
    layout->addLayout(counts);
    m_panel = new DownloadPanel(QStringLiteral("btnStop"), this);
    m_panel->stopButton()->setToolTip(QStringLiteral("当前等待结束后停止上传，已读取的卡保留"));
    // The stop asks first: a stopped read-back leaves the rest of the table unread.
    disconnect(m_panel->stopButton(), &QPushButton::clicked, m_panel, &DownloadPanel::requestStop);
    connect(m_panel->stopButton(), &QPushButton::clicked, this, &TfrmReadBack::onStop);
    connect(m_panel, &DownloadPanel::stepPainted, this, [this](const DownloadProgress& progress) {
        if (progress.stepId >= 0 && progress.result == StepResult::Acknowledged)
            m_succ->setText(QString::number(m_succ->text().toInt() + 1));
    });
    layout->addWidget(m_panel);
    layout->addStretch(1);
    resize(FitClientSize(sizeHint(), sizeHint(), AvailableArea(parent)));
}

ReadBackResult TfrmReadBack::read()
{
    m_running = true;
    show();
    m_context.debugLog.Write(QStringLiteral("上传卡表: 栋号 [%1] 单元号 [%2]").arg(m_building).arg(m_unit));
    DownloadRun run(m_context.ackWait, &m_context.debugLog);
    // The count question, then the card questions: the panel starts anew for
    // each (a stop pressed meanwhile is kept by the read itself).
    const ReadBackResult result
        = ReadHostCards(run, m_building, m_unit, m_panel, [this](const QList<DownloadStep>& steps) {
              m_panel->begin(steps);
              if (!steps.isEmpty() && steps.first().id >= 0)
                  m_total->setText(QString::number(steps.size()));
          });
    if (result.count >= 0)
        m_total->setText(QString::number(result.count));
    m_panel->finish();
    m_running = false;
    hide();
    return result;
}

void TfrmReadBack::onStop()
{
    if (m_context.prompt().confirm(kStopQuestion))
        m_panel->requestStop();
}

void TfrmReadBack::closeEvent(QCloseEvent* event)
{
    // The waits let the window take events; it ends through its stop button.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmReadBack::reject()
{
    if (m_running) {
        onStop();
        return;
    }
    QDialog::reject();
}

namespace {

// Applies a read and shows the final message. `clear` is asked for once the
// read is known to be complete.
ReadBackOutcome finish(const DeskContext& context, ReadBackOutcome outcome, const std::function<bool()>& clear)
{
    if (warnRefusal(context, outcome.read))
        return outcome;
    const bool clearExisting = outcome.read.complete() && clear();
    outcome.applied = ApplyReadBack(context.data, outcome.read, clearExisting);
    if (!outcome.applied.ok) {
        context.prompt().warning(QStringLiteral("数据库写入错误，操作终止\n读取的卡未能写入，本单元的授权没有改变"));
        return outcome;
    }
    QString text = outcome.read.message.isEmpty() ? QStringLiteral("上传中断") : outcome.read.message;
    text += QLatin1Char('\n') + appliedText(outcome.read, outcome.applied);
    if (!outcome.read.complete())
        text += QStringLiteral("\n卡表没有读完整：只加入了读到的卡，没有清除任何授权");
    context.operationLog.Write(QStringLiteral("上传卡表: ") + text.simplified());
    if (outcome.read.complete())
        context.prompt().information(text);
    else
        context.prompt().warning(text);
    return outcome;
}

} // namespace

ReadBackOutcome RunReadBack(const DeskContext& context, int building, int unit, bool clearExisting, QWidget* parent)
{
    ReadBackOutcome outcome;
    outcome.read = readWithWindow(context, building, unit, parent, &outcome.ran);
    return finish(context, outcome, [clearExisting] { return clearExisting; });
}

ReadBackOutcome RunReadBack(const DeskContext& context, int building, int unit, QWidget* parent)
{
    ReadBackOutcome outcome;
    outcome.read = readWithWindow(context, building, unit, parent, &outcome.ran);
    return finish(context, outcome, [&] {
        return context.prompt().confirm(kClearExistingQuestion
            + QStringLiteral("\n栋号:%1, 单元:%2，终端共有 %3 张卡；选“是”将本单元的授权换成这些卡")
                  .arg(building)
                  .arg(unit)
                  .arg(outcome.read.count));
    });
}

ReadBackResult ReadUnitTable(const DeskContext& context, int building, int unit, QWidget* parent)
{
    bool ran = false;
    ReadBackResult read = readWithWindow(context, building, unit, parent, &ran);
    warnRefusal(context, read);
    return read;
}

} // namespace desk
