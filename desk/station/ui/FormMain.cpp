#include "FormMain.h"

#include "StatusPane.h"
#include "SwipeListModel.h"
#include "SwipeStationChoice.h"
#include "SysToolsOpeners.h"
#include "station/StationRuntime.h"
#include "widgets/RefreshCoalescer.h"

#include "cards/ui/FormFuncUser.h"
#include "cards/ui/TfrmBatchCard.h"
#include "cards/ui/TfrmUserCard.h"

#include "console/ExpiredSweep.h"
#include "context/DeskContext.h"
#include "readers/ui/FormFuncCard.h"
#include "readers/ui/FrmCard1.h"

#include "link/DeviceLink.h"
#include "messaging/ui/FormFuncMessage.h"
#include "messaging/ui/FormMyMessage.h"
#include "registry/ui/FormDoorIP.h"
#include "shell/Clock.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "widgets/DownloadPanel.h"
#include "widgets/LevelGate.h"
#include "widgets/WindowGeometry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace desk {

namespace {

// Captions of the status panels that do not carry a value.
constexpr const char16_t* kPanelCaptions[TFormMain1::kStatusPanels]
    = { u"操作员:", nullptr, u"姓名:", nullptr, u"级别:", nullptr, u"通信方式:", u"校验方式:", u"登录时间:", nullptr };

const QColor kGreen(0, 128, 0);
const QColor kLime(0, 255, 0);
const QColor kRedBrown(128, 0, 0);
const QColor kRed(255, 0, 0);

// The size the window is laid out for, and the least it still works at.
constexpr QSize kLaidOutSize(1024, 765);
constexpr QSize kLeastSize(800, 540);

// Frame traces are columns of hexadecimal bytes: they line up only in a
// fixed-pitch font. Platforms without a configured one get a common family.
QFont traceFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
            QStringLiteral("Consolas"), QStringLiteral("Courier New"), QStringLiteral("monospace") });
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

} // namespace

TFormMain1::TFormMain1(StationRuntime& runtime, QWidget* parent)
    : QMainWindow(parent)
    , m_runtime(runtime)
{
    setObjectName(QStringLiteral("TFormMain1"));
    setWindowTitle(kCaption);
    setMinimumSize(kLeastSize);
    // The laid-out size when the screen holds it with a title bar, else what
    // the screen leaves; a size the operator chose before wins over both.
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(buildHeader(central));

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("pgcMain"));

    auto* monitor = new QWidget(m_pages);
    monitor->setObjectName(QStringLiteral("tsMonitor"));
    auto* monitorLayout = new QHBoxLayout(monitor);
    auto* splitter = new QSplitter(Qt::Horizontal, monitor);

    auto* hostsBox = new QGroupBox(QStringLiteral("门口主机"), splitter);
    auto* hostsLayout = new QVBoxLayout(hostsBox);
    m_doorHosts = new QTableWidget(0, 3, hostsBox);
    m_doorHosts->setObjectName(QStringLiteral("lstDoorHost"));
    m_doorHosts->setAccessibleName(QStringLiteral("门口主机"));
    m_doorHosts->setHorizontalHeaderLabels(
        { QStringLiteral("栋号"), QStringLiteral("单元号"), QStringLiteral("备注") });
    m_doorHosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_doorHosts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_doorHosts->setTabKeyNavigation(false);
    m_doorHosts->verticalHeader()->hide();
    m_doorHosts->horizontalHeader()->setStretchLastSection(true);
    m_doorHosts->setColumnWidth(0, 56);
    m_doorHosts->setColumnWidth(1, 56);
    hostsLayout->addWidget(m_doorHosts);

    auto* swipesBox = new QGroupBox(QStringLiteral("最新刷卡记录"), splitter);
    auto* swipesLayout = new QVBoxLayout(swipesBox);
    // Stations sharing a database: every station's swipes or this one's.
    m_swipeStations = new SwipeStationChoice(this, swipesBox);
    swipesLayout->addWidget(m_swipeStations);
    connect(m_swipeStations, &SwipeStationChoice::changed, this, [this](bool thisStationOnly) {
        m_swipeModel->setThisStationOnly(thisStationOnly);
        m_columnsSized = false;
        refreshSwipeList();
    });
    m_swipeView = new QTableView(swipesBox);
    m_swipeView->setObjectName(QStringLiteral("dbgrdSwipe"));
    m_swipeView->setAccessibleName(QStringLiteral("最新刷卡记录"));
    m_swipeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_swipeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Arrows move within the lists; Tab moves between the window's controls.
    m_swipeView->setTabKeyNavigation(false);
    m_swipeView->verticalHeader()->hide();
    m_swipeModel = new SwipeListModel(this);
    m_swipeView->setModel(m_swipeModel);
    QHeaderView* swipeHeader = m_swipeView->horizontalHeader();
    swipeHeader->setStretchLastSection(true);
    // Columns take their widths from the first swipes and afterwards only
    // when the operator asks: a double click on a divider fits that column,
    // the header's menu fits them all. Sizing at every swipe made the list
    // jump under the operator's eyes and cost most of the window's time.
    swipeHeader->setToolTip(QStringLiteral("双击列分隔线调整该列宽度；右键可调整全部列宽"));
    swipeHeader->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* fitColumns = new QAction(QStringLiteral("调整列宽"), swipeHeader);
    fitColumns->setObjectName(QStringLiteral("actFitSwipeColumns"));
    swipeHeader->addAction(fitColumns);
    connect(fitColumns, &QAction::triggered, m_swipeView, &QTableView::resizeColumnsToContents);
    m_swipeView->resizeColumnsToContents();
    swipesLayout->addWidget(m_swipeView);

    splitter->addWidget(hostsBox);
    splitter->addWidget(swipesBox);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({ 300, 700 });
    monitorLayout->addWidget(splitter);
    m_pages->addTab(monitor, QStringLiteral("实时监控"));

    auto* messages = new QWidget(m_pages);
    messages->setObjectName(QStringLiteral("tsMessage"));
    auto* messagesLayout = new QVBoxLayout(messages);
    m_memo = new QPlainTextEdit(messages);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setAccessibleName(QStringLiteral("通信消息"));
    m_memo->setReadOnly(true);
    m_memo->setFont(traceFont());
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Traces run for the whole session; the memo keeps the newest lines.
    m_memo->setMaximumBlockCount(kMemoLines);
    messagesLayout->addWidget(m_memo);
    m_pages->addTab(messages, QStringLiteral("通信消息"));
    m_pages->setTabVisible(1, false);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { flushMemo(); });

    m_listRefresh = new RefreshCoalescer([this] { refreshSwipeList(); }, this);
    connect(m_swipeStations, &SwipeStationChoice::refreshDue, m_listRefresh, &RefreshCoalescer::request);
    m_memoRefresh = new RefreshCoalescer([this] { flushMemo(); }, this);

    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomBar(central));
    setCentralWidget(central);
    buildStatusBar();
    showInterfacePane();

    connect(&m_runtime, &StationRuntime::memoReset, this, &TFormMain1::resetMemo);
    connect(&m_runtime, &StationRuntime::traceLine, this, &TFormMain1::addTraceLine);
    // The intake says once per stored batch that the list is out of date.
    connect(&m_runtime, &StationRuntime::swipeListChanged, m_listRefresh, &RefreshCoalescer::request);
    connect(&m_runtime, &StationRuntime::doorListChanged, this, &TFormMain1::refreshDoorList);
    connect(&m_runtime, &StationRuntime::signedInChanged, this, &TFormMain1::applySignedIn);
    connect(&m_runtime, &StationRuntime::dataModuleClosing, this, &TFormMain1::releaseModels);
    connect(&m_runtime, &StationRuntime::interfacePaneChanged, this, &TFormMain1::showInterfacePane);
    connect(&m_runtime, &StationRuntime::swipeStoreStateChanged, this, &TFormMain1::onSwipeStoreState);
    connect(&m_runtime, &StationRuntime::logFailed, this, &TFormMain1::showAlerts);
}

TFormMain1::~TFormMain1() = default;

QWidget* TFormMain1::buildHeader(QWidget* parent)
{
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("pnlTitle"));
    header->setFixedHeight(72);
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(
        QStringLiteral("#pnlTitle { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 #1c4f8c, stop:1 #5d8fc9); }"
                       "#pnlTitle QLabel { color: white; }"
                       // On the blue header the style's own focus frame cannot be
                       // seen: the focused button carries a bright border.
                       "#pnlTitle QPushButton { background: #f4f7fb; color: #0d2f57; "
                       "border: 1px solid #0d2f57; border-radius: 3px; padding: 4px 10px; }"
                       "#pnlTitle QPushButton:hover { background: white; }"
                       "#pnlTitle QPushButton:pressed { background: #c9d9ee; }"
                       "#pnlTitle QPushButton:focus { border: 3px solid #ffc928; padding: 2px 8px; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);

    m_img2 = new QLabel(header);
    m_img2->setObjectName(QStringLiteral("img2"));
    m_img2->hide();
    row->addWidget(m_img2);

    m_titleCaption = new QLabel(kCaption, header);
    m_titleCaption->setObjectName(QStringLiteral("lblTitle"));
    QFont big = m_titleCaption->font();
    big.setPointSize(20);
    big.setBold(true);
    m_titleCaption->setFont(big);
    row->addWidget(m_titleCaption);
    row->addStretch(1);

    m_lblVersion = new QLabel(header);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    row->addWidget(m_lblVersion);

    m_btnZhuHuXinXi = new QPushButton(QStringLiteral("业主信息"), header);
    m_btnZhuHuXinXi->setObjectName(QStringLiteral("btnZhuHuXinXi"));
    m_btnZhuHuXinXi->setAutoDefault(false);
    m_btnZhuHuXinXi->setEnabled(false); // until the level rules allow it
    m_btnZhuHuXinXi->setToolTip(QStringLiteral("登记、修改和删除业主的卡"));
    row->addWidget(m_btnZhuHuXinXi);
    connect(m_btnZhuHuXinXi, &QPushButton::clicked, this, &TFormMain1::onZhuHuXinXi);
    m_btnCardPanel = new QPushButton(TFormFuncCard::kMainButton, header);
    m_btnCardPanel->setObjectName(QStringLiteral("btnCardPanel"));
    m_btnCardPanel->setMinimumWidth(96);
    m_btnCardPanel->setAutoDefault(false);
    m_btnCardPanel->setToolTip(QStringLiteral("门禁信息管理：住户卡、刷卡记录"));
    row->addWidget(m_btnCardPanel);
    connect(m_btnCardPanel, &QPushButton::clicked, this, &TFormMain1::onCardPanel);
    m_btnMyMessage = new QPushButton(TFormMyMessage::kMainButton, header);
    m_btnMyMessage->setObjectName(QStringLiteral("btnMyMessage"));
    m_btnMyMessage->setAutoDefault(false);
    m_btnMyMessage->setToolTip(QStringLiteral("小区信息发布：向门口主机的显示屏发布通知"));
    row->addWidget(m_btnMyMessage);
    connect(m_btnMyMessage, &QPushButton::clicked, this, &TFormMain1::onNoticeWindow);
    m_btnFuncMessage = new QPushButton(TFormFuncMessage::kMainButton, header);
    m_btnFuncMessage->setObjectName(QStringLiteral("btnFuncMessage"));
    m_btnFuncMessage->setAutoDefault(false);
    m_btnFuncMessage->setToolTip(QStringLiteral("小区信息管理：通知的编辑、发布和历史记录"));
    row->addWidget(m_btnFuncMessage);
    connect(m_btnFuncMessage, &QPushButton::clicked, this, &TFormMain1::onNoticeHost);
    // The register of door hosts; level rules enable it.
    m_btnDoorIP = new QPushButton(QStringLiteral("单元管理"), header);
    m_btnDoorIP->setObjectName(QStringLiteral("btnDoorIP"));
    m_btnDoorIP->setAutoDefault(false);
    m_btnDoorIP->setEnabled(false);
    m_btnDoorIP->setToolTip(QStringLiteral("门口主机登记：栋号、单元号和所接转换器"));
    row->addWidget(m_btnDoorIP);
    connect(m_btnDoorIP, &QPushButton::clicked, this, &TFormMain1::onDoorHosts);
    // The tools menu: operators, options, help and, for the maintainer, the
    // installer's registers (the converter register among them).
    m_btnSysTools = new QPushButton(QStringLiteral("系统工具"), header);
    m_btnSysTools->setObjectName(QStringLiteral("btnSysTools"));
    m_btnSysTools->setAutoDefault(false);
    m_btnSysTools->setEnabled(false);
    m_btnSysTools->setToolTip(QStringLiteral("操作员管理、修改密码、系统选项、帮助"));
    row->addWidget(m_btnSysTools);
    connect(m_btnSysTools, &QPushButton::clicked, this, [this] { OpenSysTools(m_runtime, this); });

    m_btn3 = new QPushButton(QStringLiteral("网络复位"), header);
    m_btn3->setObjectName(QStringLiteral("btn3"));
    m_btn3->setMinimumWidth(96);
    // It acts on every door host at once: it is reached by Tab or the mouse,
    // never by the focus the window opens with.
    m_btn3->setFocusPolicy(Qt::TabFocus);
    m_btn3->setAutoDefault(false);
    m_btn3->setToolTip(QStringLiteral("向全部门口主机发送网络复位命令"));
    row->addWidget(m_btn3);
    connect(m_btn3, &QPushButton::clicked, this, &TFormMain1::onNetworkReset);
    return header;
}

void TFormMain1::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (kPanelCaptions[i])
            panel->setText(QString::fromUtf16(kPanelCaptions[i]));
        else
            panel->setMinimumWidth(i == 9 ? 140 : 60);
        m_panels[static_cast<size_t>(i)] = panel;
        bar->addWidget(panel);
        if (i == 6) {
            m_rzstspn1 = new StatusPane(QStringLiteral("rzstspn1"), bar);
            bar->addWidget(m_rzstspn1);
        } else if (i == 7) {
            m_rzstspn2 = new StatusPane(QStringLiteral("rzstspn2"), bar);
            m_rzstspn2->setText(QStringLiteral("CRC8"));
            m_rzstspn2->setToolTip(QStringLiteral("双击更新校验方式"));
            m_rzstspn2->setColours(kGreen, kLime);
            bar->addWidget(m_rzstspn2);
            connect(m_rzstspn2, &StatusPane::doubleClicked, this, &TFormMain1::onCheckModeDoubleClick);
        }
    }
    m_alert = new QLabel(bar);
    m_alert->setObjectName(QStringLiteral("lblAlert"));
    m_alert->setAccessibleName(QStringLiteral("警告"));
    m_alert->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    m_alert->hide();
    bar->addPermanentWidget(m_alert);
}

void TFormMain1::onSwipeStoreState(int unstored, int failures)
{
    m_unstoredSwipes = unstored;
    m_storeFailures = failures;
    showAlerts();
}

// The error box of a refused swipe is shown once; while the database goes on
// refusing, the count of swipes held back stays in sight here. The log's
// failure is read from the writers each time, so it clears when they recover.
void TFormMain1::showAlerts()
{
    QStringList parts;
    if (m_unstoredSwipes > 0)
        parts
            << QStringLiteral("读卡记录未能存储：%1 条待补写（失败 %2 次）").arg(m_unstoredSwipes).arg(m_storeFailures);
    const QString logFailure = m_runtime.logFailure();
    if (!logFailure.isEmpty())
        parts << QStringLiteral("日志无法写入");
    m_alert->setText(parts.join(QStringLiteral("；")));
    m_alert->setToolTip(logFailure);
    m_alert->setVisible(!parts.isEmpty());
}

void TFormMain1::showInterfacePane()
{
    switch (m_runtime.interfacePane()) {
    case InterfacePane::Udp:
        m_rzstspn1->setText(QStringLiteral("UDP"));
        m_rzstspn1->setColours(kGreen, kLime);
        break;
    case InterfacePane::UdpDown:
        m_rzstspn1->setText(QStringLiteral("UDP"));
        m_rzstspn1->setColours(kRedBrown, kRed);
        m_rzstspn1->setToolTip(QStringLiteral("网络连接失败：收不到刷卡记录"));
        break;
    case InterfacePane::Rs485Open:
        m_rzstspn1->setText(QStringLiteral("485"));
        m_rzstspn1->setColours(kGreen, kLime);
        break;
    case InterfacePane::Rs485Failed:
        m_rzstspn1->setText(QStringLiteral("485"));
        m_rzstspn1->setColours(kRedBrown, kRed);
        break;
    }
}

bool TFormMain1::start()
{
    if (!m_runtime.startSession())
        return false;
    m_pages->setCurrentIndex(0);
    // The work starts at the list of swipes.
    m_swipeView->setFocus(Qt::OtherFocusReason);
    const QString picture = m_runtime.location().titlePicture();
    QPixmap title;
    if (QFile::exists(picture) && title.load(picture)) {
        m_img2->setPixmap(title.scaledToHeight(64, Qt::SmoothTransformation));
        m_img2->show();
        m_titleCaption->hide();
    }
    // Expired cards lose their doors at once; the question whether to tell
    // the door hosts follows when the window has settled.
    if (TDataModule1* db = m_runtime.dataModule())
        ExpiredSweep(*db, clock().today());
    m_tmr6->start(pacer().grant(kBlacklistPromptMs));
    return true;
}

QWidget* TFormMain1::buildBottomBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("pnlBottom"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 0, 2);
    m_rzbtbtn13 = new QPushButton(kBlacklistCaption, bar);
    m_rzbtbtn13->setObjectName(QStringLiteral("rzbtbtn13"));
    m_rzbtbtn13->setToolTip(QStringLiteral("向门口主机下传已取消授权（含过期）的卡，从主机中删除"));
    // It acts on the door hosts: reached by Tab or the mouse only.
    m_rzbtbtn13->setFocusPolicy(Qt::TabFocus);
    m_rzbtbtn13->setAutoDefault(false);
    row->addWidget(m_rzbtbtn13);
    m_blacklistPanel = new DownloadPanel(QStringLiteral("btn2"), bar);
    row->addWidget(m_blacklistPanel, 1);
    row->addStretch(0);
    connect(m_rzbtbtn13, &QPushButton::clicked, this, &TFormMain1::onBlacklistDownload);

    m_tmr6 = new QTimer(this);
    m_tmr6->setObjectName(QStringLiteral("tmr6"));
    m_tmr6->setSingleShot(true);
    connect(m_tmr6, &QTimer::timeout, this, &TFormMain1::onBlacklistPrompt);
    return bar;
}

void TFormMain1::onBlacklistPrompt()
{
    m_tmr6->stop();
    TDataModule1* db = m_runtime.dataModule();
    if (!db || !HasPendingBlacklist(*db))
        return;
    // Yes talks to every door host that holds a withdrawn card: Enter is No.
    if (prompt().confirm(kBlacklistQuestion, PromptIcon::Warning))
        onBlacklistDownload();
}

void TFormMain1::onBlacklistDownload()
{
    const DeskContext* context = m_runtime.context();
    if (!context)
        return;
    ConsoleWork::Run claim = context->work.begin(kBlacklistCaption);
    if (!claim) {
        prompt().warning(
            kBlacklistBusyText + QLatin1Char('\n') + QStringLiteral("正在进行：%1。").arg(context->work.running()));
        return;
    }
    QList<DownloadStep> steps;
    const QList<BlacklistRow> rows = PendingBlacklist(context->data);
    if (rows.isEmpty()) {
        // Nothing withdrawn waits for a door host: an empty run would show nothing at all.
        prompt().information(kNoBlacklistText);
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        steps.append({ static_cast<int>(i), rows.at(i).DongHao, rows.at(i).DanYuanHao, {} });
    m_rzbtbtn13->setEnabled(false);
    m_blacklistPanel->begin(steps);
    // The station is claimed above: the run needs no busy check of its own.
    BlacklistDownload download(context->data, context->ackWait, {}, &context->debugLog);
    const BlacklistReport report = download.run(m_blacklistPanel);
    m_blacklistPanel->finish();
    m_rzbtbtn13->setEnabled(true);
    if (report.refused)
        prompt().warning(report.refusalText);
}

void TFormMain1::onCardPanel()
{
    const DeskContext* context = m_runtime.context();
    if (!context)
        return;
    TFormFuncCard window(*context, this);
    // "发用户卡" and a double click on a swipe open the card window; the
    // panel rebuilds its tree when it closes.
    window.panel()->setCardWindowOpener([context, &window](const QString& cardId) {
        TfrmUserCard cardWindow(*context, cardId, &window);
        cardWindow.exec();
    });
    // "批量发卡" opens the batch window for the selected node's unit.
    window.panel()->setBatchWindowOpener([context, &window](int building, int unit, const QString& cardId) {
        TfrmBatchCard batchWindow(*context, building, unit, cardId, &window);
        batchWindow.exec();
    });
    // The panel's live list follows the swipes the intake stores.
    connect(&m_runtime, &StationRuntime::swipeListChanged, window.panel(), &TFrmCard1::swipesStored);
    window.exec();
}

void TFormMain1::applySignedIn()
{
    const SignedInOperator& op = m_runtime.signedIn();
    m_lblVersion->setText(m_runtime.versionText());
    for (const auto& [index, text] : SignInStatusPanels(op, m_runtime.signedInAt())) {
        if (index >= 0 && index < kStatusPanels)
            m_panels[static_cast<size_t>(index)]->setText(text);
    }
    applyStationName();
    const LevelRights rights = RightsFor(op.OptLevel);
    m_pages->setTabVisible(1, rights.messageTab);
    // A button the level keeps closed says so in its tooltip.
    ApplyLevelGate(m_btnZhuHuXinXi, rights.residents, op.OptLevel);
    ApplyLevelGate(m_btnDoorIP, rights.doorHosts, op.OptLevel);
    ApplyLevelGate(m_btnSysTools, rights.systemTools, op.OptLevel);
    showInterfacePane();
}

// The station's name, in use since start-up, decides whether the live list
// names the station of each swipe and offers the choice of stations.
void TFormMain1::applyStationName()
{
    const QString& name = m_runtime.setup().options.stationName;
    m_swipeStations->setStation(name);
    m_swipeModel->setStation(name);
    m_swipeModel->setThisStationOnly(m_swipeStations->thisStationOnly());
    m_columnsSized = false;
}

void TFormMain1::refreshSwipeList()
{
    TDataModule1* db = m_runtime.dataModule();
    if (!db || !db->isOpen())
        return;
    m_swipeModel->refresh(*db);
    if (!m_columnsSized && m_swipeModel->rowCount() > 0) {
        m_swipeView->resizeColumnsToContents();
        m_columnsSized = true;
    }
    if (m_alert->isVisible())
        showAlerts(); // a log that writes again clears its warning
}

void TFormMain1::resetMemo(const QStringList& lines)
{
    m_memoPending.clear();
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormMain1::addTraceLine(const QString& line)
{
    m_memoPending.append(clock().now().toString(QStringLiteral("hh:mm:ss.zzz ")) + line);
    // Lines the memo would drop anyway are not kept while it is hidden.
    if (m_memoPending.size() > kMemoLines)
        m_memoPending.remove(0, m_memoPending.size() - kMemoLines);
    m_memoRefresh->request();
}

void TFormMain1::flushMemo()
{
    // A hidden memo is not painted or laid out; its lines wait until it shows.
    if (m_memoPending.isEmpty() || !m_memo->isVisible())
        return;
    m_memo->appendPlainText(m_memoPending.join(QLatin1Char('\n')));
    m_memoPending.clear();
}

void TFormMain1::refreshDoorList()
{
    const QList<DoorHost>& rows = m_runtime.doorList().rows;
    m_doorHosts->setRowCount(static_cast<int>(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const DoorHost& host = rows.at(r);
        const int row = static_cast<int>(r);
        m_doorHosts->setItem(row, 0, new QTableWidgetItem(QString::number(host.DongHao)));
        m_doorHosts->setItem(row, 1, new QTableWidgetItem(QString::number(host.DanYuanHao)));
        m_doorHosts->setItem(row, 2, new QTableWidgetItem(host.BeiZhu));
    }
}

void TFormMain1::releaseModels()
{
    // No refresh may run on a data module that is going.
    m_listRefresh->stop();
    m_tmr6->stop();
}

void TFormMain1::onNetworkReset()
{
    // A send that failed has shown its own warning; the success text would
    // contradict it.
    if (m_runtime.sendNetworkReset())
        prompt().information(QStringLiteral("网络复位完成"));
}

void TFormMain1::onZhuHuXinXi()
{
    const DeskContext* context = m_runtime.context();
    if (!context)
        return;
    TFormFuncUser window(*context, this);
    window.exec();
}

void TFormMain1::onNoticeWindow()
{
    if (const DeskContext* context = m_runtime.context()) {
        TFormMyMessage window(*context, m_noticeDraft, this);
        window.exec();
    }
}

void TFormMain1::onNoticeHost()
{
    if (const DeskContext* context = m_runtime.context()) {
        TFormFuncMessage window(*context, m_noticeDraft, this);
        window.exec();
    }
}

void TFormMain1::onCheckModeDoubleClick()
{
    const bool sent = m_runtime.sendCheckMode();
    if (DeviceLink* link = m_runtime.link())
        link->clearAckFlag();
    if (sent)
        prompt().information(QStringLiteral("更新完成"));
}

void TFormMain1::onDoorHosts()
{
    if (const DeskContext* context = m_runtime.context()) {
        TFormDoorIP window(*context, this);
        window.exec();
    }
}

void TFormMain1::bringToFront()
{
    // Until sign-in has succeeded the sign-in window is what comes forward.
    if (!m_runtime.sessionStarted()) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TFormMain1::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (!m_runtime.closeQuery()) {
        event->ignore();
        return;
    }
    m_closed = true;
    SaveWindowGeometry(this);
    m_runtime.shutdown();
    event->accept();
}

} // namespace desk
