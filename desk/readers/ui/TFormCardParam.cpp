/*
 * Builds the window that sends management cards or an unlock time to the door host of one unit,
 * and carries out the sending. Each download button has its own handler, which checks the boxes,
 * turns the checked input into steps with a matching list of names, and passes both to run. That
 * method claims the console's work slot, locks the inputs, lets the download engine report to the
 * progress panel, and then writes the outcome to the result label and the log. The inputs and the
 * slot are released before a refusal is shown.
 */
#include "TFormCardParam.h"

#include "readers/ReaderRuns.h"

#include "cards/ui/CardNumberEdit.h"
#include "context/DeskContext.h"
#include "shell/LogFile.h"
#include "widgets/DownloadPanel.h"
#include "widgets/WindowGeometry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace desk {

namespace {

// The unlock time most door hosts leave the lock open for.
constexpr int kDefaultUnlockSeconds = 5;

// The limit is on length only: letters can still be typed, and the text goes as it stands to the
// check made at download.
QLineEdit* numberBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(2);
    box->setMaximumWidth(60);
    box->setToolTip(QStringLiteral("0～99"));
    return box;
}

// Also gives the box its accessible name, taken from the label without outer spaces and without an
// ASCII or full-width colon: "增加卡: " becomes "增加卡".
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text.trimmed().remove(QLatin1Char(':')).remove(QChar(0xFF1A)));
    return label;
}

QPushButton* deviceButton(const QString& name, const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // It acts on a door host: reached by Tab or the mouse only.
    button->setAutoDefault(false);
    // A mouse click presses the button without moving the focus away from the box being edited.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Words for one step of the report; a result without a case of its own reads as a plain failure.
QString outcomeText(StepResult result)
{
    switch (result) {
    case StepResult::Acknowledged:
        return QStringLiteral("下传成功");
    case StepResult::Nacked:
        return QStringLiteral("下传失败（门口主机拒绝）");
    case StepResult::TimedOut:
        return QStringLiteral("下传失败（门口主机无应答）");
    case StepResult::Stopped:
        return QStringLiteral("已停止");
    default:
        return QStringLiteral("下传失败");
    }
}

} // namespace

// Every widget gets a parent, so Qt deletes them with the window. The signals are connected once
// all the boxes exist, since the Enter chain refers to the next box each time.
TFormCardParam::TFormCardParam(const DeskContext& context, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormCardParam"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);

    auto* target = new QGroupBox(QStringLiteral("目标单元"), this);
    auto* targetRow = new QHBoxLayout(target);
    m_dongHao = numberBox(QStringLiteral("edtDongHao"), target);
    m_danYuan = numberBox(QStringLiteral("edtDanYuan"), target);
    targetRow->addWidget(caption(QStringLiteral("栋号："), m_dongHao, target));
    targetRow->addWidget(m_dongHao);
    targetRow->addSpacing(16);
    targetRow->addWidget(caption(QStringLiteral("单元号："), m_danYuan, target));
    targetRow->addWidget(m_danYuan);
    targetRow->addStretch(1);
    layout->addWidget(target);

    auto* cards = new QGroupBox(QStringLiteral("管理卡"), this);
    auto* cardsGrid = new QGridLayout(cards);
    m_cardAdd = new CardNumberEdit(cards);
    m_cardAdd->setObjectName(QStringLiteral("edtCardID_Mng"));
    m_cardDelete = new CardNumberEdit(cards);
    m_cardDelete->setObjectName(QStringLiteral("edtCardID_Del"));
    cardsGrid->addWidget(caption(QStringLiteral("增加卡: "), m_cardAdd, cards), 0, 0);
    cardsGrid->addWidget(m_cardAdd, 0, 1);
    cardsGrid->addWidget(caption(QStringLiteral("删除卡:"), m_cardDelete, cards), 1, 0);
    cardsGrid->addWidget(m_cardDelete, 1, 1);
    m_downloadCards = deviceButton(QStringLiteral("btnDownloadMngCard"), QStringLiteral("下传管理卡"),
        QStringLiteral("先下传增加的管理卡，再下传删除的管理卡（两张卡都要填写）"), cards);
    cardsGrid->addWidget(m_downloadCards, 0, 2, 2, 1, Qt::AlignVCenter);
    cardsGrid->setColumnStretch(1, 1);
    layout->addWidget(cards);

    auto* unlock = new QGroupBox(QStringLiteral("开锁控制"), this);
    auto* unlockRow = new QHBoxLayout(unlock);
    m_unlock = new QSpinBox(unlock);
    m_unlock->setObjectName(QStringLiteral("seUnlockDelay"));
    // Wider than the host takes, so that a number out of range is refused
    // with a word instead of being silently turned into another one.
    m_unlock->setRange(0, 9999);
    m_unlock->setValue(kDefaultUnlockSeconds);
    m_unlock->setToolTip(QStringLiteral("1～255秒"));
    unlockRow->addWidget(caption(QStringLiteral("开锁时间: "), m_unlock, unlock));
    unlockRow->addWidget(m_unlock);
    unlockRow->addWidget(new QLabel(QStringLiteral("秒"), unlock));
    unlockRow->addStretch(1);
    m_downloadUnlock = deviceButton(QStringLiteral("btnDownloadUnlock"), QStringLiteral("下传开锁时间"),
        QStringLiteral("向门口主机下传开锁时间（1～255秒）"), unlock);
    unlockRow->addWidget(m_downloadUnlock);
    layout->addWidget(unlock);

    m_panel = new DownloadPanel(QStringLiteral("btnStop"), this);
    m_panel->setStopShown(false);
    layout->addWidget(m_panel);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_result->setAccessibleName(QStringLiteral("下传结果"));
    m_result->setWordWrap(true);
    // Stays hidden until a run has something to report; run() hides it again at the start of the
    // next one.
    m_result->hide();
    layout->addWidget(m_result);
    layout->addStretch(1);

    connect(m_downloadCards, &QPushButton::clicked, this, &TFormCardParam::downloadManagementCards);
    connect(m_downloadUnlock, &QPushButton::clicked, this, &TFormCardParam::downloadUnlockTime);
    // Enter moves on through the boxes; the card boxes normalise first.
    connect(m_dongHao, &QLineEdit::returnPressed, m_danYuan, [this] { m_danYuan->setFocus(); });
    // The box that receives the focus is also the context object, so the connection ends when that
    // box is destroyed.
    connect(m_danYuan, &QLineEdit::returnPressed, m_cardAdd, [this] { m_cardAdd->setFocus(); });
    connect(m_cardAdd, &CardNumberEdit::cardEntered, m_cardDelete, [this] { m_cardDelete->setFocus(); });
    connect(m_cardDelete, &CardNumberEdit::cardEntered, m_unlock, [this] { m_unlock->setFocus(); });
    // In a QDialog, Enter inside a box would also press an auto-default button and could start a
    // download. The search covers nested children, including buttons inside the progress panel, so
    // it has to come after everything is built.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // Wide enough for the progress panel's lamp, texts, counters and bar.
    const QSize laidOut(660, 340);
    // Set before the next line, which passes minimumSize() on to the fitting of the first size.
    setMinimumSize(QSize(640, 320));
    resize(FitClientSize(laidOut, minimumSize(), AvailableArea(parent ? parent : this)));
    // Comes after resize(), so a restored geometry takes precedence over the default size.
    RestoreWindowGeometry(this);
    m_dongHao->setFocus(Qt::OtherFocusReason);
}

TFormCardParam::~TFormCardParam() = default;

// Adding and deleting go out as one run, and both card boxes pass through a single check; if it
// fails, nothing is sent.
void TFormCardParam::downloadManagementCards()
{
    const ReaderInputCheck checked
        = CheckManagementCards(m_dongHao->text(), m_danYuan->text(), m_cardAdd->text(), m_cardDelete->text());
    if (!checked.ok) {
        m_context.prompt().warning(checked.message);
        return;
    }
    // The boxes show what is sent.
    m_cardAdd->setText(checked.card->text());
    m_cardDelete->setText(checked.secondCard->text());
    // run() pairs names with steps by position, so the added card has to stay first here, as in
    // the steps.
    run(ManagementCardSteps(checked),
        { QStringLiteral("增加卡 ") + checked.card->text(), QStringLiteral("删除卡 ") + checked.secondCard->text() });
}

// The spin box lets through numbers such as 300, so the range is left to CheckUnlockTime, whose
// message is shown on refusal.
void TFormCardParam::downloadUnlockTime()
{
    const ReaderInputCheck checked = CheckUnlockTime(m_dongHao->text(), m_danYuan->text(), m_unlock->value());
    if (!checked.ok) {
        m_context.prompt().warning(checked.message);
        return;
    }
    run(UnlockTimeSteps(checked), { QStringLiteral("开锁时间 %1 秒").arg(checked.seconds) });
}

// Shared by both downloads and returns only when the run is over. names should hold one entry per
// step, in the same order.
void TFormCardParam::run(const QList<DownloadStep>& steps, const QStringList& names)
{
    // The claim tests false while other work holds the console, and the message then names that
    // work. Once granted it must be held until the end of the run, so that no second job starts in
    // between.
    ConsoleWork::Run claim = m_context.work.begin(kCaption);
    if (!claim) {
        m_context.prompt().warning(QStringLiteral("正在进行：%1。请等它结束后再下传。").arg(m_context.work.running()));
        return;
    }
    // Set together with the locked inputs and reset together with them below; an early return
    // added in between would leave the window locked.
    m_running = true;
    setInputsEnabled(false);
    m_result->clear();
    m_result->hide();
    // The panel learns the steps before the engine starts reporting to it, and finish() follows
    // only after the engine has returned.
    m_panel->begin(steps);
    DownloadRun engine(m_context.ackWait, &m_context.debugLog);
    const DownloadReport report = DownloadReaderParameters(engine, steps, m_panel);
    m_panel->finish();

    QStringList lines;
    // Goes through the reported steps, which may be fewer than planned. value() gives an empty
    // name instead of failing when the list is too short. An unlock time of 5 gives "开锁时间 5
    // 秒：下传成功".
    for (qsizetype i = 0; i < report.steps.size(); ++i)
        lines << names.value(i) + QStringLiteral("：") + outcomeText(report.steps[i].result);
    // Both parts are needed: a run that ended early can have no bad step and still not be
    // complete.
    const bool allGood = report.end == RunEnd::Completed && report.bad == 0;
    // The panel shows the last step; when an earlier one failed, the run as a
    // whole did, and the lamp must not stay green.
    if (!allGood && !report.steps.isEmpty() && report.steps.last().result == StepResult::Acknowledged) {
        // If the added card is refused and the deleted one acknowledged, the panel ends on a good
        // step with good 1 and bad 1. This extra record shows row 2 of 2 with the bad lamp and the
        // counts of the whole run.
        DownloadProgress whole;
        whole.row = whole.rows = static_cast<int>(steps.size());
        whole.stepId = report.steps.last().id;
        whole.result = StepResult::TimedOut;
        whole.good = report.good;
        whole.bad = report.bad;
        whole.lamp = DownloadLamp::Bad;
        m_panel->stepFinished(whole);
    }
    // The first step stands for the whole run, since each handler checks one building and unit.
    // value(0) also copes with an empty list.
    const QString host = QStringLiteral("栋号:%1, 单元:%2").arg(steps.value(0).building).arg(steps.value(0).unit);
    m_result->setText(host + QStringLiteral("  ") + lines.join(QStringLiteral("；")));
    // The empty style sheet matters after a failed run: without it the red would stay on a later
    // success.
    m_result->setStyleSheet(allGood ? QString() : QStringLiteral("QLabel { color: #C80000; }"));
    m_result->show();
    // The log gets the same outcome as the label, on one line with spaces between the steps.
    m_context.debugLog.Write(
        kCaption + QStringLiteral(" ") + host + QStringLiteral(" ") + lines.join(QLatin1Char(' ')));
    m_running = false;
    setInputsEnabled(true);
    claim.end();
    // Shown last, when the inputs are back and the claim has ended, so an open message does not
    // hold up other work.
    if (report.end == RunEnd::Refused && !report.refusalText.isEmpty())
        m_context.prompt().warning(report.refusalText);
}

// Used in pairs by run(). A new input has to be added to this list, or it stays editable during a
// download.
void TFormCardParam::setInputsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_dongHao, m_danYuan, m_cardAdd, m_cardDelete, m_unlock, m_downloadCards, m_downloadUnlock })
        w->setEnabled(enabled);
}

} // namespace desk
