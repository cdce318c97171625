/*
 * Lets the operator write a three-page notice, pick one door host or all, and publish or clear it.
 * Text moves between memo and draft a page at a time: storeMemo() writes the page shown and
 * showPage() loads one, so a tab change stores before it shows. onSend() copies target and pages
 * into a job and publishes on the GUI thread; the publisher reports back through the observer
 * methods, some of which process events so that the window repaints and the stop button works.
 * Meanwhile m_publishing and the disabled inputs keep the other handlers out.
 */
#include "TfrmSndMsg.h"

#include "messaging/NoticeText.h"

#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "registry/DoorHosts.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace desk {

namespace {

QTableWidget* makeGrid(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Not user-checkable: the mark loadDoors() puts in the first column shows the stored state,
    // and a click cannot toggle it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A history page on one grid line: its lines joined by a space.
QString oneLine(const QString& text)
{
    QString flat = text;
    // The CR LF pair goes first; replacing the bare LF first would leave a stray CR in the cell.
    // Two breaks in a row give two spaces.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}

} // namespace

TfrmSndMsg::TfrmSndMsg(const DeskContext& context, NoticeDraft& draft, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_draft(draft)
{
    setObjectName(QStringLiteral("frmSndMsg"));
    buildLayout();
    m_tmr1 = new QTimer(this);
    m_tmr1->setObjectName(QStringLiteral("tmr1"));
    m_tmr1->setInterval(1000);
    connect(m_tmr1, &QTimer::timeout, this, &TfrmSndMsg::onTick);
    m_tmr1->start();
    // Fills the clock and the preview at once, not a second later; it needs the widgets
    // buildLayout() has made.
    onTick();
}

TfrmSndMsg::~TfrmSndMsg() = default;

// A handler here is connected once the widgets it touches exist, or reads the members when it
// runs. The tests look widgets up by object name, so renaming one breaks them.
void TfrmSndMsg::buildLayout()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);

    m_pages = new QTabWidget(split);
    m_pages->setObjectName(QStringLiteral("pgcLists"));
    m_dbgrdh1 = makeGrid(QStringLiteral("dbgrdh1"),
        { QStringLiteral("已下载"), QStringLiteral("栋号"), QStringLiteral("单元号") }, m_pages);
    m_dbgrdh1->setToolTip(QStringLiteral("点一行，把它的栋号和单元号填入发布目标；“已下载”表示上次发布已全部送出"));
    m_dbgrdh2 = makeGrid(QStringLiteral("dbgrdh2"),
        { QStringLiteral("发送日期"), QStringLiteral("栋号"), QStringLiteral("单元"), QStringLiteral("内容1"),
            QStringLiteral("内容2"), QStringLiteral("内容3") },
        m_pages);
    m_dbgrdh2->setToolTip(QStringLiteral("双击一行，把它的内容和目标调回编辑"));
    m_pages->addTab(m_dbgrdh1, QStringLiteral("门口单元列表"));
    m_pages->addTab(m_dbgrdh2, QStringLiteral("发布信息历史记录"));
    connect(m_dbgrdh1, &QTableWidget::cellPressed, this, [this](int row, int) { onHostPressed(row); });
    // Arrow keys change the current cell without a press, so both signals lead to one handler. A
    // mouse press may fire both, which writes the same text twice.
    connect(m_dbgrdh1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { onHostPressed(row); });
    connect(m_dbgrdh2, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { onHistoryDoubleClicked(row); });

    auto* composer = new QWidget(split);
    auto* column = new QVBoxLayout(composer);
    column->setContentsMargins(6, 0, 0, 0);

    auto* target = new QGridLayout();
    auto* lblDongHao = new QLabel(QStringLiteral("栋号："), composer);
    m_edtDongHao = new QLineEdit(composer);
    m_edtDongHao->setObjectName(QStringLiteral("edtDongHao"));
    m_edtDongHao->setMaximumWidth(64);
    m_edtDongHao->setToolTip(QStringLiteral("0～99"));
    lblDongHao->setBuddy(m_edtDongHao);
    auto* lblDanYuanHao = new QLabel(QStringLiteral("单元号："), composer);
    m_edtDanYuanHao = new QLineEdit(composer);
    m_edtDanYuanHao->setObjectName(QStringLiteral("edtDanYuanHao"));
    m_edtDanYuanHao->setMaximumWidth(64);
    m_edtDanYuanHao->setToolTip(QStringLiteral("0～99"));
    lblDanYuanHao->setBuddy(m_edtDanYuanHao);
    m_chkMessageAll = new QCheckBox(QStringLiteral("发送全部单元"), composer);
    m_chkMessageAll->setObjectName(QStringLiteral("chkMessageAll"));
    m_chkMessageAll->setToolTip(QStringLiteral("发给所有门口主机，不看栋号和单元号"));
    m_chkSendAll = new QCheckBox(QStringLiteral("发送所有页"), composer);
    m_chkSendAll->setObjectName(QStringLiteral("chkSendAll"));
    m_chkSendAll->setToolTip(QStringLiteral("发布（或清空）三页，不只是当前页"));
    target->addWidget(lblDongHao, 0, 0);
    target->addWidget(m_edtDongHao, 0, 1);
    target->addWidget(lblDanYuanHao, 0, 2);
    target->addWidget(m_edtDanYuanHao, 0, 3);
    target->addWidget(m_chkMessageAll, 1, 0, 1, 2);
    target->addWidget(m_chkSendAll, 1, 2, 1, 2);
    target->setColumnStretch(4, 1);
    column->addLayout(target);
    // Enter moves on: building, unit, then the page being written.
    connect(m_edtDongHao, &QLineEdit::returnPressed, m_edtDanYuanHao, qOverload<>(&QWidget::setFocus));
    // m_mmo1 is created further down, so the lambda reads the member when Enter is pressed;
    // connecting to it directly would pass a null receiver.
    connect(m_edtDanYuanHao, &QLineEdit::returnPressed, this, [this] { m_mmo1->setFocus(); });

    m_pnlDateTime = new QLabel(composer);
    m_pnlDateTime->setObjectName(QStringLiteral("pnlDateTime"));
    m_pnlDateTime->setAlignment(Qt::AlignCenter);
    m_pnlDateTime->setFrameShape(QFrame::Panel);
    m_pnlDateTime->setFrameShadow(QFrame::Sunken);
    m_pnlDateTime->setToolTip(QStringLiteral("日期随每页一起发布"));
    QFont clockFont = m_pnlDateTime->font();
    clockFont.setPointSize(clockFont.pointSize() + 4);
    m_pnlDateTime->setFont(clockFont);
    column->addWidget(m_pnlDateTime);

    auto* pageRow = new QHBoxLayout();
    m_ts1 = new QTabBar(composer);
    m_ts1->setObjectName(QStringLiteral("ts1"));
    // Tabs are added before currentChanged is connected: the first addTab() already emits it, and
    // onTabChanged() would use a memo that does not exist yet.
    for (int p = 1; p <= kNoticePages; ++p)
        m_ts1->addTab(NoticeTabCaption(p));
    m_ts1->setAccessibleName(QStringLiteral("页"));
    connect(m_ts1, &QTabBar::currentChanged, this, &TfrmSndMsg::onTabChanged);
    m_lblPage = new QLabel(NoticePageName(1), composer);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    pageRow->addWidget(m_ts1);
    pageRow->addStretch(1);
    pageRow->addWidget(m_lblPage);
    column->addLayout(pageRow);

    m_mmo1 = new QPlainTextEdit(composer);
    m_mmo1->setObjectName(QStringLiteral("mmo1"));
    m_mmo1->setAccessibleName(QStringLiteral("信息内容"));
    m_mmo1->setToolTip(QStringLiteral("每页6行，每行最多11个汉字或全角字符"));
    m_mmo1->setTabChangesFocus(true);
    QFont memoFont = m_mmo1->font();
    memoFont.setPointSize(memoFont.pointSize() + 3);
    m_mmo1->setFont(memoFont);
    column->addWidget(m_mmo1, 1);

    auto* previewCaption = new QLabel(QStringLiteral("门口主机显示："), composer);
    m_lblPreview = new QLabel(composer);
    m_lblPreview->setObjectName(QStringLiteral("lblPreview"));
    m_lblPreview->setToolTip(QStringLiteral("发布后门口主机显示的内容：每行最多22字节，不能显示的字符为“？”"));
    m_lblPreview->setAccessibleName(previewCaption->text());
    m_lblPreview->setStyleSheet(QStringLiteral("QLabel { background: #102010; color: #7CFC00; padding: 4px; }"));
    m_lblPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblPreview->setTextFormat(Qt::PlainText);
    m_lblPreview->setFont(memoFont);
    previewCaption->setBuddy(m_lblPreview);
    column->addWidget(previewCaption);
    column->addWidget(m_lblPreview);
    connect(m_mmo1, &QPlainTextEdit::textChanged, this, &TfrmSndMsg::updatePreview);

    m_pnlProcess = new QWidget(composer);
    m_pnlProcess->setObjectName(QStringLiteral("pnlProcess"));
    auto* process = new QHBoxLayout(m_pnlProcess);
    process->setContentsMargins(0, 0, 0, 0);
    m_lbl2 = new QLabel(QStringLiteral("发送第一页数据..."), m_pnlProcess);
    m_lbl2->setObjectName(QStringLiteral("lbl2"));
    m_rzprgrsbr1 = new QProgressBar(m_pnlProcess);
    m_rzprgrsbr1->setObjectName(QStringLiteral("rzprgrsbr1"));
    m_rzprgrsbr1->setRange(0, 100);
    m_rzprgrsbr1->setAccessibleName(QStringLiteral("发布进度"));
    process->addWidget(m_lbl2);
    process->addWidget(m_rzprgrsbr1, 1);
    m_pnlProcess->hide();
    column->addWidget(m_pnlProcess);

    auto* buttons = new QHBoxLayout();
    const auto button = [&](const QString& name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, composer);
        b->setObjectName(name);
        b->setToolTip(tip);
        // In a dialog, Enter would otherwise press an auto-default button; with this off, Enter in
        // the target boxes just moves the focus.
        b->setAutoDefault(false);
        // They act on door hosts: reached by Tab or the mouse only.
        b->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(b);
        return b;
    };
    m_rzbtbtnSend = button(QStringLiteral("rzbtbtnSend"), QStringLiteral("发布信息"),
        QStringLiteral("把当前页（或所有页）发布到目标门口主机"));
    m_rzbtbtnStop
        = button(QStringLiteral("rzbtbtnStop"), QStringLiteral("停止发布"), QStringLiteral("在下一帧之前停止发布"));
    m_rzbtbtnStop->setEnabled(false);
    m_rzbtbtnClear = button(QStringLiteral("rzbtbtnClear"), QStringLiteral("清空信息"),
        QStringLiteral("清空编辑的三页，并清除目标门口主机显示的当前页（或所有页）"));
    column->addLayout(buttons);
    connect(m_rzbtbtnSend, &QPushButton::clicked, this, &TfrmSndMsg::onSend);
    connect(m_rzbtbtnStop, &QPushButton::clicked, this, &TfrmSndMsg::onStop);
    connect(m_rzbtbtnClear, &QPushButton::clicked, this, &TfrmSndMsg::onClear);

    split->addWidget(m_pages);
    split->addWidget(composer);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({ 460, 520 });
}

// The list is loaded before the target is set, because its first host then fills both boxes. The
// building and unit from the draft remain visible when the list is empty.
void TfrmSndMsg::enter()
{
    loadDoors();
    loadHistory();
    m_edtDongHao->setText(m_draft.building);
    m_edtDanYuanHao->setText(m_draft.unit);
    if (m_dbgrdh1->rowCount() > 0)
        onHostPressed(0);
    m_chkMessageAll->setChecked(m_draft.allHosts);
    m_chkSendAll->setChecked(m_draft.allPages);
    // setCurrentIndex() would otherwise run onTabChanged(), whose storeMemo() writes to
    // m_shownPage. In a new window with page 3 in the draft, that would put the empty memo over
    // page 1.
    const QSignalBlocker block(m_ts1);
    m_ts1->setCurrentIndex(m_draft.currentPage - 1);
    showPage(m_draft.currentPage);
    m_mmo1->setFocus();
}

// The page being typed exists only in the memo until storeMemo() runs, so closing can bring up the
// too-many-lines warning as well.
void TfrmSndMsg::leave()
{
    storeMemo();
    m_draft.building = m_edtDongHao->text();
    m_draft.unit = m_edtDanYuanHao->text();
    m_draft.allHosts = m_chkMessageAll->isChecked();
    m_draft.allPages = m_chkSendAll->isChecked();
    m_draft.currentPage = m_shownPage;
}

// Rebuilds the list and selects the same row number again if it still exists. Signals are blocked
// so that neither the refill nor the selection runs onHostPressed() and overwrites a typed target.
void TfrmSndMsg::loadDoors()
{
    const int keep = m_dbgrdh1->currentRow();
    const DoorList doors = LoadDoorList(m_context.data, 0, true);
    const QSignalBlocker block(m_dbgrdh1);
    m_dbgrdh1->setRowCount(0);
    for (const DoorHost& h : doors.rows) {
        const int row = m_dbgrdh1->rowCount();
        m_dbgrdh1->insertRow(row);
        auto* mark = cell(QString());
        mark->setCheckState(h.DownloadStatus ? Qt::Checked : Qt::Unchecked);
        m_dbgrdh1->setItem(row, 0, mark);
        m_dbgrdh1->setItem(row, 1, cell(QString::number(h.DongHao)));
        m_dbgrdh1->setItem(row, 2, cell(QString::number(h.DanYuanHao)));
    }
    if (keep >= 0 && keep < m_dbgrdh1->rowCount())
        m_dbgrdh1->setCurrentCell(keep, 0);
}

// m_history and the grid are filled in the same order and the grid is not sorted, so a grid row is
// also the index onHistoryDoubleClicked() uses.
void TfrmSndMsg::loadHistory()
{
    const NoticeHistory history = LoadNoticeHistory(m_context.data);
    m_history = history.rows;
    const QSignalBlocker block(m_dbgrdh2);
    m_dbgrdh2->setRowCount(0);
    for (const NoticeHistoryRow& h : m_history) {
        const int row = m_dbgrdh2->rowCount();
        m_dbgrdh2->insertRow(row);
        m_dbgrdh2->setItem(row, 0, cell(h.occur.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        m_dbgrdh2->setItem(row, 1, cell(QString::number(h.dongHao)));
        m_dbgrdh2->setItem(row, 2, cell(QString::number(h.danYuanHao)));
        for (int p = 0; p < kNoticePages; ++p) {
            auto* item = cell(oneLine(h.message[p]));
            item->setToolTip(h.message[p]);
            m_dbgrdh2->setItem(row, 3 + p, item);
        }
    }
    m_dbgrdh2->resizeColumnsToContents();
}

// Does not save the page on screen; a caller that wants to keep it calls storeMemo() first.
// setPlainText() refreshes the preview through textChanged.
void TfrmSndMsg::showPage(int page)
{
    m_shownPage = page;
    m_mmo1->setPlainText(m_draft.pages.shown(page).join(QLatin1Char('\n')));
    m_lblPage->setText(NoticePageName(page));
}

// Writes to m_shownPage, so it must run while that still names the page on screen. Seven typed
// lines bring a warning, and the memo and the draft both end up with the six kept; with nothing
// dropped the memo is not rewritten.
void TfrmSndMsg::storeMemo()
{
    bool dropped = false;
    const QStringList lines = TidyNoticeLines(m_mmo1->toPlainText(), &dropped);
    if (dropped) {
        m_context.prompt().warning(kTooManyLinesText, PromptButtons::Ok);
        m_mmo1->setPlainText(lines.join(QLatin1Char('\n')));
    }
    m_draft.pages.store(m_shownPage, lines);
}

void TfrmSndMsg::onTabChanged(int index)
{
    // m_shownPage is still the page being left here. Tabs count from 0 and pages from 1, so tab 2
    // shows page 3.
    storeMemo();
    showPage(index + 1);
}

void TfrmSndMsg::onHostPressed(int row)
{
    // Row -1 arrives when there is no current cell. The m_publishing test keeps the boxes
    // unchanged if the selection moves during a run.
    if (row < 0 || row >= m_dbgrdh1->rowCount() || m_publishing)
        return;
    m_edtDongHao->setText(m_dbgrdh1->item(row, 1)->text());
    m_edtDanYuanHao->setText(m_dbgrdh1->item(row, 2)->text());
}

// Replaces all three pages, and whatever was in the memo goes unsaved. A row for building 3, unit
// 4 unticks the all-hosts box and fills in the target; an all-hosts row, stored as 255 and 255,
// ticks it and leaves the boxes as they were.
void TfrmSndMsg::onHistoryDoubleClicked(int row)
{
    if (row < 0 || row >= m_history.size() || m_publishing)
        return;
    const NoticeHistoryRow& h = m_history.at(row);
    for (int p = 1; p <= kNoticePages; ++p)
        m_draft.pages.loadHistoryText(p, h.message[p - 1]);
    showPage(m_shownPage);
    if (!h.allHosts()) {
        m_chkMessageAll->setChecked(false);
        m_edtDongHao->setText(QString::number(h.dongHao));
        m_edtDanYuanHao->setText(QString::number(h.danYuanHao));
    } else {
        m_chkMessageAll->setChecked(true);
    }
}

bool TfrmSndMsg::claimTarget(NoticeTarget* target)
{
    const NoticeTargetResult parsed
        = ParseNoticeTarget(m_edtDongHao->text(), m_edtDanYuanHao->text(), m_chkMessageAll->isChecked());
    if (!parsed.ok) {
        // The focus follows the start of the message: “栋号” leads to the building box, anything
        // else to the unit box. Rewording the parser's messages changes where the cursor lands.
        m_context.prompt().warning(parsed.error);
        (parsed.error.startsWith(QStringLiteral("栋号")) ? m_edtDongHao : m_edtDanYuanHao)->setFocus();
        return false;
    }
    *target = parsed.target;
    return true;
}

// Disabling m_pages covers both lists at once. The stop button has to be enabled before it is
// given the focus, since a disabled widget cannot take it.
void TfrmSndMsg::setPublishing(bool on)
{
    m_publishing = on;
    for (QWidget* w : { static_cast<QWidget*>(m_pages), static_cast<QWidget*>(m_edtDongHao),
             static_cast<QWidget*>(m_edtDanYuanHao), static_cast<QWidget*>(m_chkMessageAll),
             static_cast<QWidget*>(m_chkSendAll), static_cast<QWidget*>(m_ts1), static_cast<QWidget*>(m_mmo1),
             static_cast<QWidget*>(m_rzbtbtnSend), static_cast<QWidget*>(m_rzbtbtnClear) })
        w->setEnabled(!on);
    m_rzbtbtnStop->setEnabled(on);
    m_pnlProcess->setVisible(on);
    if (on) {
        m_rzprgrsbr1->setValue(0);
        m_rzbtbtnStop->setFocus();
    }
}

// Returns when the publication is over. The checks that can refuse come first, so a bad target or
// a busy station leaves draft, hosts and history untouched.
void TfrmSndMsg::onSend()
{
    if (m_publishing)
        return;
    NoticeTarget target;
    if (!claimTarget(&target))
        return;
    ConsoleWork::Run claim = m_context.work.begin(QStringLiteral("小区信息发布"));
    if (!claim) {
        m_context.prompt().warning(
            kBusyText + QLatin1Char('\n') + QStringLiteral("正在进行：%1。").arg(m_context.work.running()));
        return;
    }
    // Has to precede the copy of the pages: the latest typing is still in the memo alone.
    storeMemo();
    // Everything the frames, the history and the mark use is taken now.
    NoticeJob job;
    job.target = target;
    job.pages = m_draft.pages;
    job.allPages = m_chkSendAll->isChecked();
    job.currentPage = m_shownPage;
    job.at = m_context.clock().now();
    // Drops the milliseconds: 09:30:05.250 becomes 09:30:05.
    job.at.setTime(QTime(job.at.time().hour(), job.at.time().minute(), job.at.time().second()));
    // This plan serves to name the lines with replaced characters before anything is sent. The
    // warning does not hold the publication back.
    const NoticePlan plan = PlanPublication(job);
    if (!plan.replacedLines.isEmpty())
        m_context.prompt().warning(
            kReplacedText + QLatin1Char('\n') + plan.replacedLines.join(QStringLiteral("、")), PromptButtons::Ok);

    // A stop left over from an earlier run would end this one at its first check.
    m_stop = false;
    const QString pageName = m_lblPage->text();
    setPublishing(true);
    m_lblPage->setText(QStringLiteral("发送中..."));
    // Lets the disabled inputs and the progress panel be painted before publish() takes over the
    // thread.
    QCoreApplication::processEvents();
    NoticePublisher publisher(m_context.data, m_context.ackWait, &m_context.debugLog);
    const NoticeOutcome outcome = publisher.publish(job, this);
    m_context.operationLog.Write(
        QStringLiteral("发布信息：%1，%2 帧已送出%3")
            .arg(target.allHosts ? QStringLiteral("全部单元")
                                 : QStringLiteral("栋号:%1, 单元:%2").arg(target.building).arg(target.unit))
            .arg(outcome.framesSent)
            .arg(outcome.marked ? QString() : QStringLiteral("，未完成")));
    // Reads the marks again after the run. The memo gets the focus last, once setPublishing(false)
    // has enabled it.
    loadDoors();
    setPublishing(false);
    m_lblPage->setText(pageName);
    m_mmo1->setFocus();
}

// Raises a flag and no more. It runs while an observer call processes events, and the publisher
// learns of it from stopRequested(); frames already sent stay sent.
void TfrmSndMsg::onStop()
{
    m_stop = true;
    m_rzbtbtnStop->setEnabled(false);
}

// Refuses on the same grounds as onSend(), before anything is emptied. The draft then loses all
// three pages whatever the boxes say, while the hosts are told to clear the page shown or, with
// the all-pages box ticked, every page.
void TfrmSndMsg::onClear()
{
    if (m_publishing)
        return;
    NoticeTarget target;
    if (!claimTarget(&target))
        return;
    ConsoleWork::Run claim = m_context.work.begin(QStringLiteral("清空信息"));
    if (!claim) {
        m_context.prompt().warning(
            kBusyText + QLatin1Char('\n') + QStringLiteral("正在进行：%1。").arg(m_context.work.running()));
        return;
    }
    m_mmo1->clear();
    m_draft.pages.clear();
    NoticePublisher publisher(m_context.data, m_context.ackWait, &m_context.debugLog);
    (void)publisher.clear(target, m_chkSendAll->isChecked(), m_shownPage);
}

// Compares the first ten characters, such as 2026-12-31, and redraws the preview when the day
// changes. The label starts empty, so the first call draws it too. The label is set first because
// updatePreview() reads the date from it.
void TfrmSndMsg::onTick()
{
    const QString clock = NoticeClockText(m_context.clock().now());
    const bool newDay = m_pnlDateTime->text().left(10) != clock.left(10);
    m_pnlDateTime->setText(clock);
    if (newDay)
        updatePreview();
}

// Converts each line to the display's bytes and decodes them back, so cuts and replacements become
// visible. “停水通知”, an empty line and “喆园” give the date, “停水通知”, an empty line, “？园” and three
// more empty lines. Short pages are padded to the full count, which keeps the line count steady.
// Dropped lines raise no warning here; storeMemo() does that.
void TfrmSndMsg::updatePreview()
{
    bool dropped = false;
    const QStringList lines = TidyNoticeLines(m_mmo1->toPlainText(), &dropped);
    QStringList shown { fromGbk(NoticeDateBytes(m_pnlDateTime->text())) };
    for (int i = 0; i < kNoticeLinesPerPage; ++i)
        shown << (i < lines.size() ? fromGbk(ConvertNoticeLine(lines.at(i)).bytes) : QString());
    m_lblPreview->setText(shown.join(QLatin1Char('\n')));
}

void TfrmSndMsg::pageStarted(int page)
{
    m_lbl2->setText(QStringLiteral("正在发送第%1页数据...").arg(page));
    m_rzprgrsbr1->setValue(12);
    QCoreApplication::processEvents();
}

void TfrmSndMsg::frameSent(const NoticeFrameInfo& frame)
{
    // A Start frame leaves the bar where it is; the other kinds carry the progress to show.
    if (frame.kind != NoticeFrameInfo::Kind::Start)
        m_rzprgrsbr1->setValue(frame.progress);
}

// Reports the failure without setting m_stop, so the run is not ended from here.
void TfrmSndMsg::historyFailed(const QString& error)
{
    m_context.prompt().warning(kHistoryWriteFailedText + QLatin1Char('\n') + error, PromptButtons::Ok);
}

void TfrmSndMsg::historyWritten()
{
    loadHistory();
}

bool TfrmSndMsg::stopRequested()
{
    // Frames go out without waiting for answers: "停止发布" is noticed here,
    // between one frame and the next.
    QCoreApplication::processEvents();
    // Read after the events, since one of them may have been the click that ran onStop().
    return m_stop;
}

} // namespace desk
