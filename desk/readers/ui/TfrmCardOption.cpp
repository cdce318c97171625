/*
 * Lets the operator ask a door host's card reader whether it answers and whether it has a given
 * card, and shows the two verdicts as coloured panes. Both tests follow the same path: reset the
 * panes, check the input, claim the desk's single work slot, run the exchange with the buttons
 * disabled, release the slot and paint the outcome. A card number can be typed or come from a
 * swipe, which is moved into the card box, so the test reads one box in both cases. Each pane
 * carries its look as a property that can be read back without parsing its style sheet.
 */
#include "TfrmCardOption.h"

#include "readers/ReaderRuns.h"

#include "context/DeskContext.h"
#include "widgets/StationButton.h"
#include "widgets/WindowGeometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace desk {

namespace {

// Written by paint() and read by lookOf(); both must use this one name.
const char* const kLookProperty = "paneLook";
const QString kUnknownText = QStringLiteral("未知");

// Lime or red text on a dark face, as a lamp shows: the colour carries the
// verdict and the text stays readable.
QString paneStyle(TfrmCardOption::PaneLook look)
{
    // Unknown shares the grey after the switch with any value that has no case.
    switch (look) {
    case TfrmCardOption::PaneLook::Good:
        return QStringLiteral("QLabel { background: #101010; color: #00FF00; border: 2px solid #00FF00; }");
    case TfrmCardOption::PaneLook::Bad:
        return QStringLiteral("QLabel { background: #101010; color: #FF0000; border: 2px solid #FF0000; }");
    case TfrmCardOption::PaneLook::Unknown:
        break;
    }
    return QStringLiteral("QLabel { background: #808080; color: #000000; border: 2px solid #606060; }");
}

// The pane starts without text, colour or look; paint() has to run on it before it means anything.
QLabel* makePane(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* pane = new QLabel(parent);
    pane->setObjectName(name);
    pane->setAccessibleName(accessibleName);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumSize(120, 32);
    pane->setMaximumHeight(48);
    QFont font = pane->font();
    font.setBold(true);
    pane->setFont(font);
    return pane;
}

// The swipe box hands a reader's number over on Enter or a line feed.
class SwipeBox final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // May stay empty, in which case the end of a swipe is swallowed without effect.
    std::function<void()> entered;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Key_Return is the main key and Key_Enter the one on the keypad; the text comparison
        // catches a line feed that arrives under another key code.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->text() == QStringLiteral("\n")) {
            if (entered)
                entered();
            // The key is accepted and not passed to QLineEdit. Otherwise it could travel on to the
            // dialog, where Enter presses the default button, and a swipe would start a test or
            // close the window.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TfrmCardOption::TfrmCardOption(
    const DeskContext& context, const QString& building, const QString& unit, const QString& cardId, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TfrmCardOption"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);

    auto* notice = new QLabel(QStringLiteral("注意：本功能只对Quartz联网读卡器有效"), this);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setStyleSheet(QStringLiteral("QLabel { color: #C80000; font-weight: bold; }"));
    notice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(notice);

    auto* input = new QGroupBox(QStringLiteral("用户卡测试"), this);
    auto* grid = new QGridLayout(input);
    // Builds one labelled row and returns its box, so that the object name, buddy and accessible
    // name are set the same way for the three inputs.
    auto field = [input, grid](const QString& name, const QString& text, int row) {
        auto* box = new QLineEdit(input);
        box->setObjectName(name);
        auto* label = new QLabel(text, input);
        label->setBuddy(box);
        // The label's padding spaces are dropped for screen readers: "卡    号" becomes "卡号".
        box->setAccessibleName(QString(text).remove(QLatin1Char(' ')));
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    m_card = field(QStringLiteral("edtCardID"), QStringLiteral("卡    号"), 0);
    m_card->setMaxLength(20);
    m_card->setToolTip(QStringLiteral("要测试的卡号；测试时补足10位"));
    m_dongHao = field(QStringLiteral("edtDongHao2"), QStringLiteral("栋    号"), 1);
    m_danYuan = field(QStringLiteral("edtDanyuanHao2"), QStringLiteral("单元号"), 2);
    // Two characters are enough for the range 0 to 99. The length limit does not keep letters out;
    // that is left to the check before each test.
    for (QLineEdit* box : { m_dongHao, m_danYuan }) {
        box->setMaxLength(2);
        box->setToolTip(QStringLiteral("0～99"));
    }
    m_swipe = new QCheckBox(QStringLiteral("刷卡输入"), input);
    m_swipe->setObjectName(QStringLiteral("chkSwipe"));
    m_swipe->setToolTip(QStringLiteral("勾选后在读卡器上刷卡，卡号自动填入"));
    grid->addWidget(m_swipe, 3, 0);
    auto* swipeBox = new SwipeBox(input);
    swipeBox->setObjectName(QStringLiteral("edtCardID1"));
    swipeBox->setAccessibleName(QStringLiteral("刷卡"));
    // The box is a child of this dialog, so the captured pointer stays valid for as long as the
    // box can call it.
    swipeBox->entered = [this] { takeSwipe(); };
    m_swipeBox = swipeBox;
    grid->addWidget(m_swipeBox, 3, 1);
    m_swipePrompt = new QLabel(QStringLiteral("请输入卡号 ..."), input);
    m_swipePrompt->setObjectName(QStringLiteral("pnlSwipePrompt"));
    m_swipePrompt->setFrameShape(QFrame::StyledPanel);
    m_swipePrompt->setAlignment(Qt::AlignCenter);
    m_swipePrompt->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(m_swipePrompt, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row below the inputs takes the spare height and keeps them together at the top.
    grid->setRowStretch(5, 1);

    auto* results = new QGroupBox(QStringLiteral("测试结果"), this);
    auto* resultGrid = new QGridLayout(results);
    m_commPane = makePane(QStringLiteral("pnlCommState"), QStringLiteral("通信状态"), results);
    m_cardPane = makePane(QStringLiteral("pnlCardState"), QStringLiteral("卡状态"), results);
    resultGrid->addWidget(new QLabel(QStringLiteral("通信状态"), results), 0, 0);
    resultGrid->addWidget(m_commPane, 0, 1);
    resultGrid->addWidget(new QLabel(QStringLiteral("卡状态"), results), 1, 0);
    resultGrid->addWidget(m_cardPane, 1, 1);
    resultGrid->setRowStretch(2, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(input, 3);
    middle->addWidget(results, 2);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    m_connTest = MakeButton(QStringLiteral("btnConnTest"), QStringLiteral("连接测试"),
        QStringLiteral("测试门口主机的读卡器是否应答（等待2秒）"), this);
    m_cardTest = MakeButton(QStringLiteral("btnCardTest"), QStringLiteral("卡状态测试"),
        QStringLiteral("询问读卡器是否有这张卡（等待2秒）"), this);
    m_back = MakeButton(QStringLiteral("btnReturn"), QStringLiteral("返回"), QStringLiteral("关闭窗口（Esc）"), this);
    buttons->addStretch(1);
    for (QPushButton* b : { m_connTest, m_cardTest, m_back }) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_connTest, &QPushButton::clicked, this, &TfrmCardOption::connectionTest);
    connect(m_cardTest, &QPushButton::clicked, this, &TfrmCardOption::cardStatusTest);
    connect(m_back, &QPushButton::clicked, this, &TfrmCardOption::reject);
    connect(m_swipe, &QCheckBox::toggled, this, &TfrmCardOption::setSwipeInput);

    m_dongHao->setText(building);
    m_danYuan->setText(unit);
    m_card->setText(cardId);
    // Gives both panes their first look; they must exist by now.
    resetPanes();

    const QSize laidOut(600, 280);
    // Set before the fit, which takes minimumSize() as its lower bound.
    setMinimumSize(QSize(540, 260));
    resize(FitClientSize(laidOut, minimumSize(), AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);
    m_card->setFocus(Qt::OtherFocusReason);
}

TfrmCardOption::~TfrmCardOption() = default;

// A pane that was never painted has no such property; toInt() then gives 0, which is Unknown
// because that enumerator comes first.
TfrmCardOption::PaneLook TfrmCardOption::lookOf(const QLabel* pane)
{
    return static_cast<PaneLook>(pane->property(kLookProperty).toInt());
}

// Property, style and text change together here, so what lookOf() reports always matches what the
// operator sees.
void TfrmCardOption::paint(QLabel* pane, PaneLook look, const QString& text)
{
    pane->setProperty(kLookProperty, static_cast<int>(look));
    pane->setStyleSheet(paneStyle(look));
    pane->setText(text);
}

// Each test calls this before it checks its input, so a refused test leaves grey panes and not the
// verdict on an earlier card.
void TfrmCardOption::resetPanes()
{
    paint(m_commPane, PaneLook::Unknown, kUnknownText);
    paint(m_cardPane, PaneLook::Unknown, kUnknownText);
}

// Only the box about to be used is cleared. Switching swiping on therefore keeps the typed number
// until a swipe replaces it, while switching it off empties the card box for typing.
void TfrmCardOption::setSwipeInput(bool on)
{
    m_swipePrompt->setText(on ? QStringLiteral("等待刷卡 ...") : QStringLiteral("请输入卡号 ..."));
    QLineEdit* box = on ? m_swipeBox : m_card;
    box->clear();
    box->setFocus(Qt::OtherFocusReason);
}

// The swipe box is emptied after the copy, or the next swipe's digits would be added to the
// previous ones.
void TfrmCardOption::takeSwipe()
{
    m_card->setText(m_swipeBox->text());
    m_swipeBox->clear();
}

// A click on a test button takes the focus away from the swipe box. Without this the operator
// would have to click into it before the next swipe.
void TfrmCardOption::refocus()
{
    if (m_swipe->isChecked())
        m_swipeBox->setFocus(Qt::OtherFocusReason);
}

// m_running also feeds busy() and running(), so the flag and the buttons must change together. The
// input boxes stay enabled: a run works on the values checked before it started.
void TfrmCardOption::setBusy(bool busy)
{
    m_running = busy;
    for (QWidget* w : std::initializer_list<QWidget*> { m_connTest, m_cardTest, m_back })
        w->setEnabled(!busy);
}

void TfrmCardOption::connectionTest()
{
    resetPanes();
    // The null pointer tells the check that this test involves no card number.
    const ReaderInputCheck checked = CheckCardTest(m_dongHao->text(), m_danYuan->text(), nullptr);
    if (!checked.ok) {
        m_context.prompt().warning(checked.message);
        return;
    }
    // Claimed only after the input is accepted, so a typing mistake never occupies the slot. A
    // claim that tests false means other work holds it, and running() supplies its name for the
    // message.
    ConsoleWork::Run claim = m_context.work.begin(kCaption);
    if (!claim) {
        m_context.prompt().warning(QStringLiteral("正在进行：%1。请等它结束后再测试。").arg(m_context.work.running()));
        return;
    }
    setBusy(true);
    DownloadRun engine(m_context.ackWait, &m_context.debugLog);
    const CardTestOutcome outcome = RunConnectionTest(engine, checked);
    // The buttons come back and the slot is released before the result is painted, so the desk is
    // free again as soon as the exchange is over.
    setBusy(false);
    claim.end();
    if (outcome.connected)
        paint(m_commPane, PaneLook::Good, QStringLiteral("已连接"));
    else
        paint(m_commPane, PaneLook::Bad, QStringLiteral("未连接"));
    // Has to follow the run: disabling the clicked button makes Qt move the focus elsewhere.
    refocus();
}

void TfrmCardOption::cardStatusTest()
{
    resetPanes();
    const QString card = m_card->text();
    // Passing the card's address makes the number part of the check. The result's card is
    // dereferenced further down, which is valid only after ok has been tested.
    const ReaderInputCheck checked = CheckCardTest(m_dongHao->text(), m_danYuan->text(), &card);
    if (!checked.ok) {
        m_context.prompt().warning(checked.message);
        return;
    }
    ConsoleWork::Run claim = m_context.work.begin(kCaption);
    if (!claim) {
        m_context.prompt().warning(QStringLiteral("正在进行：%1。请等它结束后再测试。").arg(m_context.work.running()));
        return;
    }
    // The box shows the number that is asked for.
    m_card->setText(checked.card->text());
    setBusy(true);
    DownloadRun engine(m_context.ackWait, &m_context.debugLog);
    const CardTestOutcome outcome = RunCardStatusTest(engine, checked);
    setBusy(false);
    claim.end();
    // Without an answer nothing is known about the card, so its pane stays grey and only the
    // connection turns red.
    if (!outcome.connected) {
        paint(m_commPane, PaneLook::Bad, QStringLiteral("未连接"));
    } else {
        paint(m_commPane, PaneLook::Good, QStringLiteral("已连接"));
        // An answer that carries no verdict on the card counts as not known and is shown as "无效卡".
        if (outcome.cardKnown.value_or(false))
            paint(m_cardPane, PaneLook::Good, QStringLiteral("有效卡"));
        else
            paint(m_cardPane, PaneLook::Bad, QStringLiteral("无效卡"));
    }
    refocus();
}

} // namespace desk
