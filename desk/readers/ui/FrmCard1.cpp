/*
 * Shows a tree of units, the cards of the selected node and a list of swipes, and opens the card
 * windows from them. Selecting a node leads to showCardsOf(), while rebuildTree() reloads the tree
 * and puts the selection back. The swipe grid switches between two models, one for the latest
 * swipes and one for search results, and the caption of m_btnQuery records which mode is on.
 * Operator rights arrive through applyLevelRules() and are checked again by the double-click
 * handlers. Data is loaded by refresh(), so the host must call it before the panel shows anything
 * useful.
 */
#include "FrmCard1.h"

#include "readers/CardTreeModel.h"
#include "readers/SwipeSearch.h"
#include "readers/ui/RecordTableModel.h"
#include "readers/ui/TFormCardParam.h"
#include "readers/ui/TfrmCardOption.h"

#include "cards/Cards.h"
#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "directory/ui/OpenDirectory.h"
#include "operators/Operators.h"
#include "shell/Clock.h"
#include "widgets/LevelGate.h"
#include "widgets/RefreshCoalescer.h"
#include "widgets/StationButton.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace desk {

namespace {

// Swipe columns as the grid shows them: the group above the column.
QStringList stackedHeaders()
{
    QStringList out;
    // The copy is needed because replace() works in place and the header is const. A header "A|B"
    // comes out as A above B, for which the swipe grid reserves a taller header row.
    for (const QString& header : SwipeRecordHeaders())
        out << QString(header).replace(QLatin1Char('|'), QLatin1Char('\n'));
    return out;
}

// Shown columns of the swipe grid that the models colour and blank.
constexpr int kSwipeStatusColumn = 2;
constexpr int kSwipeHolderColumn = 7;
// Not given to the models: onSwipeDoubleClicked() reads the card number from this column.
constexpr int kSwipeCardColumn = 8;
// The expiry among the columns of "用户详细信息".
constexpr int kCardExpiryColumn = 7;
// The card number among them.
constexpr int kCardIdColumn = 3;

// Settings shared by both grids. They are read-only and select one whole row at a time, which lets
// the handlers treat the current index as a record whatever column was clicked. The parent owns
// the grid.
QTableView* makeGrid(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(accessibleName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next widget instead of stepping through the cells.
    grid->setTabKeyNavigation(false);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setDefaultSectionSize(80);
    return grid;
}

} // namespace

// Builds the widgets and their connections; the tree and the lists are filled later by refresh().
// The tool row is built first because the level rules at the end need its buttons.
TFrmCard1::TFrmCard1(const DeskContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFrmCard1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildToolRow());

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeView(split);
    m_tree->setObjectName(QStringLiteral("trvUnits"));
    m_tree->setAccessibleName(QStringLiteral("小区单元"));
    m_tree->setUniformRowHeights(true);
    m_tree->setMinimumWidth(180);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->hide();
    m_treeModel = new CardTreeModel(this);
    m_tree->setModel(m_treeModel);
    split->addWidget(m_tree);

    auto* right = new QSplitter(Qt::Vertical, split);
    auto* cardsBox = new QGroupBox(QStringLiteral("用户详细信息"), right);
    auto* cardsLayout = new QVBoxLayout(cardsBox);
    m_cards = makeGrid(QStringLiteral("dbgrdUserCard"), QStringLiteral("用户详细信息"), cardsBox);
    m_cardsModel = new RecordTableModel(CardDetailsHeaders(), false, this);
    m_cards->setModel(m_cardsModel);
    cardsLayout->addWidget(m_cards);
    right->addWidget(cardsBox);

    auto* swipesBox = new QGroupBox(QStringLiteral("刷卡记录"), right);
    auto* swipesLayout = new QVBoxLayout(swipesBox);
    swipesLayout->addWidget(buildSearchPanel());
    m_swipes = makeGrid(QStringLiteral("dbgrdHistory"), QStringLiteral("刷卡记录"), swipesBox);
    m_swipes->setToolTip(QStringLiteral("双击一条记录打开该卡的发卡窗口（级别3以上）"));
    m_swipes->horizontalHeader()->setMinimumHeight(40);
    m_liveModel = new RecordTableModel(stackedHeaders(), true, this);
    m_foundModel = new RecordTableModel(stackedHeaders(), true, this);
    for (RecordTableModel* model : { m_liveModel, m_foundModel }) {
        model->setStatusColumn(kSwipeStatusColumn);
        model->setHolderColumn(kSwipeHolderColumn);
    }
    m_foundModel->setMerging(false);
    // Starts in live mode, matching the caption set in buildToolRow(). Both models belong to the
    // panel, so the one not on view stays alive when setLiveMode() swaps them.
    m_swipes->setModel(m_liveModel);
    swipesLayout->addWidget(m_swipes);
    right->addWidget(swipesBox);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->addWidget(right);
    split->setChildrenCollapsible(false);
    // Extra width goes to the right-hand side when the window grows; the tree keeps its own.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({ 220, 780 });
    layout->addWidget(split, 1);

    m_liveRefresh = new RefreshCoalescer([this] { reloadLiveList(); }, this);
    // setModel() gives the view a new selection model, so this connection must follow it. Setting
    // another model on the tree later would leave the connection on the old selection model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { showCardsOf(current); });
    // Connected to the view and not to a model, so it goes on working when the live and found
    // models are swapped.
    connect(m_swipes, &QTableView::doubleClicked, this, &TFrmCard1::onSwipeDoubleClicked);
    m_cards->setToolTip(QStringLiteral("双击一张卡打开该户的住户信息（级别3以上）"));
    connect(m_cards, &QTableView::doubleClicked, this, &TFrmCard1::onCardDoubleClicked);
    setFocusProxy(m_tree);
    // Level 0 holds until the host passes the level of the signed-in operator.
    applyLevelRules(0);
}

TFrmCard1::~TFrmCard1() = default;

QWidget* TFrmCard1::buildToolRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlTools"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    m_btnUserCard = MakeButton(QStringLiteral("btnUserCard"), QStringLiteral("发用户卡"), {}, row);
    m_btnUserCard->setToolTip(QStringLiteral("登记新卡并授权门口单元"));
    connect(m_btnUserCard, &QPushButton::clicked, this, [this] { openCardWindow({}); });
    auto* batch = MakeButton(QStringLiteral("btnBatchCard"), QStringLiteral("批量发卡"), {}, row);
    m_btnBatchCard = batch;
    m_btnQuery = MakeButton(QStringLiteral("btnQuery"), kQueryCaption, {}, row);
    m_btnQuery->setToolTip(QStringLiteral("在实时刷卡记录与按条件查询之间切换"));
    connect(m_btnQuery, &QPushButton::clicked, this, &TFrmCard1::toggleQueryMode);
    auto* test = MakeButton(QStringLiteral("btnTestCard"), QStringLiteral("测试用户卡"), {}, row);
    auto* reader = MakeButton(QStringLiteral("btnReaderParams"), QStringLiteral("读卡器参数"), {}, row);
    auto* names = MakeButton(QStringLiteral("btnXiaoQuMing"), QStringLiteral("小区名称"), {}, row);
    m_btnTestCard = test;
    m_btnReaderParams = reader;
    // Connects through m_btnTestCard and m_btnReaderParams, so both must be set by now.
    wireReaderButtons();
    // Their windows come later: present, disabled, and saying so.
    for (QPushButton* later : { batch }) {
        // Lasts until setBatchWindowOpener() supplies a window; from then on the level rules
        // decide.
        later->setEnabled(false);
        later->setToolTip(kLaterText);
    }
    names->setToolTip(QStringLiteral("设置每栋楼所属的小区名称；左边的树按小区分组"));
    connect(names, &QPushButton::clicked, this, &TFrmCard1::openCommunityNames);
    m_levelButtons = { m_btnUserCard, batch, test, reader };
    for (QPushButton* button : { m_btnUserCard, batch, m_btnQuery, test, reader, names }) {
        button->setMinimumWidth(96);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

QWidget* TFrmCard1::buildSearchPanel()
{
    m_searchPanel = new QGroupBox(QStringLiteral("查询条件"), this);
    m_searchPanel->setObjectName(QStringLiteral("pnlQuery"));
    auto* grid = new QGridLayout(m_searchPanel);
    grid->setContentsMargins(6, 4, 6, 4);

    // Makes one tick box with its text field. The caller places both in a layout, and the struct
    // only carries the pointers, so copying it still refers to the same widgets.
    auto condition = [](const QString& name, const QString& caption, QWidget* parent) {
        Condition c;
        c.check = new QCheckBox(caption, parent);
        // Drops the leading "edt" and puts "chk" in its place: edtUserDongHao gives
        // chkUserDongHao.
        c.check->setObjectName(QStringLiteral("chk") + name.mid(3));
        c.edit = new QLineEdit(parent);
        c.edit->setObjectName(name);
        c.edit->setAccessibleName(caption);
        c.edit->setMaximumWidth(72);
        return c;
    };
    const Condition card = condition(QStringLiteral("edtCardNo"), QStringLiteral("卡号: "), m_searchPanel);
    m_chkCardNo = card.check;
    m_edtCardNo = card.edit;
    m_edtCardNo->setMaximumWidth(120);
    m_edtCardNo->setToolTip(QStringLiteral("输入卡号后按回车，补足10位"));
    connect(m_edtCardNo, &QLineEdit::returnPressed, this, &TFrmCard1::normaliseCardNo);
    // Card and time span on the first row, the holder's and the reading
    // host's numbers on the second: the panel fits beside the tree.
    auto* first = new QHBoxLayout;
    first->addWidget(m_chkCardNo);
    first->addWidget(m_edtCardNo);
    first->addSpacing(12);

    m_chkOccur = new QCheckBox(QStringLiteral("时间段从"), m_searchPanel);
    m_chkOccur->setObjectName(QStringLiteral("chkOccur"));
    // The day comes from the context's clock and is read once, so both ends of the span start on
    // the same date. They have no effect on a search until chkOccur is ticked.
    const QDate today = m_context.clock().now().date();
    m_edtOccur1 = new QDateEdit(today, m_searchPanel);
    m_edtOccur1->setObjectName(QStringLiteral("edtOccur1"));
    m_edtOccur1->setAccessibleName(QStringLiteral("时间段从"));
    m_edtOccur2 = new QDateEdit(today, m_searchPanel);
    m_edtOccur2->setObjectName(QStringLiteral("edtOccur2"));
    m_edtOccur2->setAccessibleName(QStringLiteral("到"));
    for (QDateEdit* date : { m_edtOccur1, m_edtOccur2 }) {
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        date->setCalendarPopup(true);
    }
    auto* to = new QLabel(QStringLiteral("到"), m_searchPanel);
    to->setBuddy(m_edtOccur2);
    first->addWidget(m_chkOccur);
    first->addWidget(m_edtOccur1);
    first->addWidget(to);
    first->addWidget(m_edtOccur2);
    first->addStretch(1);
    grid->addLayout(first, 0, 0, 1, 2);

    auto* holder = new QGroupBox(QStringLiteral("用户信息"), m_searchPanel);
    auto* holderRow = new QHBoxLayout(holder);
    m_holderDongHao = condition(QStringLiteral("edtUserDongHao"), QStringLiteral("栋号"), holder);
    m_holderDanYuanHao = condition(QStringLiteral("edtUserDanYuanHao"), QStringLiteral("单元号"), holder);
    m_holderFangHao = condition(QStringLiteral("edtUserFangHao"), QStringLiteral("房号"), holder);
    for (const Condition& c : { m_holderDongHao, m_holderDanYuanHao, m_holderFangHao }) {
        // The building and unit captions occur in both groups, so the group's name is put in front
        // to tell the fields apart for assistive tools.
        c.edit->setAccessibleName(QStringLiteral("用户信息 ") + c.check->text());
        holderRow->addWidget(c.check);
        holderRow->addWidget(c.edit);
    }
    grid->addWidget(holder, 1, 0);

    auto* reader = new QGroupBox(QStringLiteral("读卡单元"), m_searchPanel);
    auto* readerRow = new QHBoxLayout(reader);
    m_trgDongHao = condition(QStringLiteral("edtTrgDongHao"), QStringLiteral("栋号"), reader);
    m_trgDanYuanHao = condition(QStringLiteral("edtTrgDanYuanHao"), QStringLiteral("单元号"), reader);
    for (const Condition& c : { m_trgDongHao, m_trgDanYuanHao }) {
        c.edit->setAccessibleName(QStringLiteral("读卡单元 ") + c.check->text());
        readerRow->addWidget(c.check);
        readerRow->addWidget(c.edit);
    }
    grid->addWidget(reader, 1, 1);

    auto* search = MakeButton(QStringLiteral("btnSearch"), QStringLiteral("查    询"), {}, m_searchPanel);
    search->setToolTip(QStringLiteral("按勾选的条件查询刷卡记录"));
    connect(search, &QPushButton::clicked, this, &TFrmCard1::search);
    auto* live = MakeButton(QStringLiteral("btnLive"), kLiveCaption, {}, m_searchPanel);
    live->setToolTip(QStringLiteral("回到最新刷卡记录"));
    connect(live, &QPushButton::clicked, this, [this] { setLiveMode(true); });
    grid->addWidget(search, 0, 2);
    grid->addWidget(live, 1, 2, Qt::AlignTop);
    addReportButtons(grid);
    grid->setColumnStretch(1, 1);
    // Hidden to match the live mode the panel starts in; setLiveMode() keeps visibility and
    // caption in step afterwards.
    m_searchPanel->hide();
    return m_searchPanel;
}

// The button's caption is the state itself: while it offers the query, the live list is on view.
// Changing that text anywhere but in setLiveMode() would switch the mode without swapping the
// model or the search panel.
bool TFrmCard1::liveMode() const
{
    return m_btnQuery->text() == kQueryCaption;
}

// Reloading the tree also reloads the cards of the selected node. In query mode the swipe grid is
// left alone, so search results survive.
void TFrmCard1::refresh()
{
    rebuildTree();
    if (liveMode())
        reloadLiveList();
}

void TFrmCard1::applyLevelRules(int level)
{
    // Kept because the double-click handlers and openBatchWindow() check the rights again, and
    // setBatchWindowOpener() applies the rules once more with the same level.
    m_level = level;
    const bool open = RightsFor(level).cardPanelFunctions;
    // The batch window comes once the station gives its opener.
    // Closed by the level: the tooltip says why.
    ApplyLevelGate(m_btnUserCard, open, level);
    ApplyLevelGate(m_btnTestCard, open, level);
    ApplyLevelGate(m_btnReaderParams, open, level);
    // Without an opener the batch button stays disabled at every level, and its tooltip goes on
    // saying why.
    if (m_openBatchWindow)
        ApplyLevelGate(m_btnBatchCard, open, level);
    else
        m_btnBatchCard->setEnabled(false);
}

// Called when new swipes are stored. Requests are dropped in query mode or while the panel is
// hidden; nothing is lost, since setLiveMode(true) and refresh() both reload the list themselves.
void TFrmCard1::swipesStored()
{
    if (liveMode() && isVisible())
        m_liveRefresh->request();
}

void TFrmCard1::rebuildTree()
{
    // The operator's place in the tree survives a rebuild where the node still exists.
    QStringList selectedPath;
    // Walks from the current node up to its top node, prepending each text, so the path reads from
    // the top down. Texts are used because node numbers belong to the old tree; a node whose text
    // has changed is not found again.
    for (QModelIndex i = m_tree->currentIndex(); i.isValid(); i = i.parent())
        selectedPath.prepend(i.data().toString());
    CardTreeResult result = LoadCardTree(m_context.data);
    // On failure the tree already on view stays as it was, with its selection.
    if (!result.ok) {
        m_context.prompt().error(QStringLiteral("执行错误：") + CardTreeStatement() + QLatin1Char('\n') + result.error);
        return;
    }
    m_treeModel->setTree(std::move(result.tree));
    int node = selectedPath.isEmpty() ? -1 : m_treeModel->tree().find(selectedPath);
    // Nothing was selected, or the node is gone: fall back to the first top node. front() requires
    // the tree to have at least one.
    if (node < 0)
        node = m_treeModel->tree().tops().front();
    const QModelIndex index = m_treeModel->indexOf(node);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    // Called directly as well, because setCurrentIndex() emits no currentChanged when the index is
    // already current, and the cards must be reloaded even then.
    showCardsOf(index);
}

void TFrmCard1::showCardsOf(const QModelIndex& index)
{
    const CardDetailsQuery query = CardDetailsFor(m_treeModel->tree(), m_treeModel->nodeOf(index));
    const SqlRows rows = m_context.data.Query(query.statement, query.params);
    if (!rows.ok) {
        // Emptied so that the cards of the node selected before do not stay on view under this
        // one.
        m_cardsModel->clear();
        return;
    }
    // The expiry is a day: it shows as one, whatever time it is stored with.
    QList<QVariantList> shown = rows.rows;
    for (QVariantList& row : shown) {
        // value() gives an invalid QVariant for a row that is too short, where operator[] would go
        // out of range. A cell that cannot be read as a date keeps its stored value; one read as
        // 31 December 2025 shows as 2025/12/31.
        const QDate expiry = dialect::readDate(row.value(kCardExpiryColumn));
        if (expiry.isValid())
            row[kCardExpiryColumn] = expiry.toString(QStringLiteral("yyyy/MM/dd"));
    }
    m_cardsModel->setRows(shown);
    // Widths are fitted once, on the first result that has rows, so later selections keep the
    // widths the operator has set. An empty result does not use up the flag, as it would fit the
    // headers alone.
    if (!m_cardsSized && m_cardsModel->rowCount() > 0) {
        m_cards->resizeColumnsToContents();
        m_cardsSized = true;
    }
}

void TFrmCard1::reloadLiveList()
{
    const SqlRows rows = m_context.data.Query(LiveSwipeStatement());
    // A failed reload gives no prompt and leaves the rows already shown.
    if (!rows.ok)
        return;
    m_liveModel->setRows(rows.rows);
    // Measures whatever model the view holds, so the live model must be set on m_swipes before
    // this runs. As with the cards, the fitting happens only once.
    if (!m_liveSized && m_liveModel->rowCount() > 0) {
        m_swipes->resizeColumnsToContents();
        m_liveSized = true;
    }
}

void TFrmCard1::toggleQueryMode()
{
    setLiveMode(!liveMode());
}

void TFrmCard1::setLiveMode(bool live)
{
    // Changed first, since liveMode() reads this caption and swipesStored() depends on it to stop
    // asking for reloads in query mode.
    m_btnQuery->setText(live ? kQueryCaption : kLiveCaption);
    m_searchPanel->setVisible(!live);
    if (live) {
        // The model goes in before the reload, because the first reload fits the view's columns to
        // it.
        m_swipes->setModel(m_liveModel);
        reloadLiveList();
    } else {
        // Stops the live refresh before the swap: reloadLiveList() could otherwise fit the columns
        // while the found model is on view. No new request follows, as the caption has already
        // changed.
        m_liveRefresh->stop();
        // Each switch to query mode starts with an empty list; results of an earlier search are
        // not kept.
        m_foundModel->clear();
        m_swipes->setModel(m_foundModel);
        m_edtCardNo->setFocus(Qt::OtherFocusReason);
    }
}

// Passes ticks and texts on exactly as they stand, without trimming or checking.
// BuildSwipeSearch() decides what counts: a ticked field with only blanks is ignored, while a
// ticked "12ab" as card number makes it refuse the input.
SwipeSearchInput TFrmCard1::searchInput() const
{
    auto text = [](const Condition& c) { return SwipeSearchInput::Text { c.check->isChecked(), c.edit->text() }; };
    SwipeSearchInput in;
    in.cardNo = { m_chkCardNo->isChecked(), m_edtCardNo->text() };
    in.occurTicked = m_chkOccur->isChecked();
    in.occurFrom = m_edtOccur1->date();
    in.occurTo = m_edtOccur2->date();
    in.holderDongHao = text(m_holderDongHao);
    in.holderDanYuanHao = text(m_holderDanYuanHao);
    in.holderFangHao = text(m_holderFangHao);
    in.trgDongHao = text(m_trgDongHao);
    in.trgDanYuanHao = text(m_trgDanYuanHao);
    return in;
}

// With nothing ticked the search lists all swipes. Refused input and a failing query give the same
// warning, and both leave the previous results in the grid.
void TFrmCard1::search()
{
    const SwipeSearchQuery query = BuildSwipeSearch(searchInput());
    if (!query.ok) {
        m_context.prompt().warning(kSearchInputError);
        return;
    }
    const SqlRows rows = m_context.data.Query(query.statement, query.params);
    if (!rows.ok) {
        m_context.prompt().warning(kSearchInputError);
        return;
    }
    m_foundModel->setRows(rows.rows);
    // Fitted after each search, unlike the live list, because the found rows can differ widely
    // from one search to the next.
    m_swipes->resizeColumnsToContents();
}

// Runs on Enter in the card field and pads the number, so "2" becomes "0000000002". Text that is
// no card number is left in place for correction. A search does not depend on this step, since
// BuildSwipeSearch() accepts the short form too.
void TFrmCard1::normaliseCardNo()
{
    const auto normalised = NormaliseCardID(m_edtCardNo->text().trimmed());
    if (!normalised) {
        m_context.prompt().warning(QStringLiteral("操作提示：请输入正确的卡号"));
        return;
    }
    m_edtCardNo->setText(*normalised);
}

// An empty cardId comes from the tool row button, a filled one from a swipe row. Until an opener
// has been set, a notice is shown instead.
void TFrmCard1::openCardWindow(const QString& cardId)
{
    if (!m_openCardWindow) {
        m_context.prompt().information(kLaterText);
        return;
    }
    m_openCardWindow(cardId);
    // Runs once the opener returns, so that cards changed by then appear in the tree and the
    // details.
    rebuildTree();
}

void TFrmCard1::onSwipeDoubleClicked(const QModelIndex& index)
{
    // The card window is one of the card functions: it opens by a swipe row
    // only for the levels that may open it by its button.
    if (!index.isValid() || !RightsFor(m_level).cardPanelFunctions)
        return;
    // The cast holds because m_swipes is only given m_liveModel or m_foundModel. Putting a proxy
    // model in between would break it. Taking the model from the index makes the handler work in
    // both modes.
    const auto* model = static_cast<const RecordTableModel*>(index.model());
    openCardWindow(model->value(index.row(), kSwipeCardColumn).toString());
}

void TFrmCard1::wireReaderButtons()
{
    m_btnTestCard->setToolTip(QStringLiteral("测试所选门口单元的读卡器是否应答、是否有所选的卡"));
    m_btnReaderParams->setToolTip(QStringLiteral("向门口主机下传管理卡和开锁时间"));
    connect(m_btnTestCard, &QPushButton::clicked, this, &TFrmCard1::openCardTest);
    connect(m_btnReaderParams, &QPushButton::clicked, this, &TFrmCard1::openReaderParams);
}

void TFrmCard1::openCardTest()
{
    const int node = m_treeModel->nodeOf(m_tree->currentIndex());
    // The negative check must come first, as node() needs a valid number. The comparison relies on
    // the levels being ordered from the top of the tree down, so a building or anything above it
    // is turned away.
    if (node < 0 || m_treeModel->tree().node(node).level < CardTreeNode::Unit) {
        m_context.prompt().warning(QStringLiteral("请首先选择门口单元，操作终止"));
        return;
    }
    const CardTreeNode& n = m_treeModel->tree().node(node);
    // A holder's node tests the card of the current row of its details.
    QString cardId;
    const QModelIndex row = m_cards->currentIndex();
    // With no current row the holder node's own card is used. On a unit node cardId stays empty,
    // even if a row of the details is current.
    if (n.level == CardTreeNode::Holder)
        cardId = row.isValid() ? m_cardsModel->value(row.row(), kCardIdColumn).toString() : n.cardId;
    TfrmCardOption window(m_context, n.dongHao.toString(), n.danYuanHao.toString(), cardId, this);
    window.exec();
}

void TFrmCard1::openReaderParams()
{
    TFormCardParam window(m_context, this);
    window.exec();
}

void TFrmCard1::openCommunityNames()
{
    // The names may have changed once this returns, hence the rebuild that follows.
    OpenCommunityNames(m_context, this);
    // The tree groups the buildings by these names.
    rebuildTree();
}

void TFrmCard1::onCardDoubleClicked(const QModelIndex& index)
{
    // The residents register opens for the levels that may open it elsewhere.
    if (!index.isValid() || !RightsFor(m_level).residents)
        return;
    // The first three columns of the details identify the flat and are passed on in that order.
    // Text that is not a number becomes 0.
    const auto number = [&](int column) { return m_cardsModel->value(index.row(), column).toInt(); };
    OpenResidentsOfFlat(m_context, number(0), number(1), number(2), this);
}

void TFrmCard1::setBatchWindowOpener(BatchWindowOpener opener)
{
    m_openBatchWindow = std::move(opener);
    m_btnBatchCard->setToolTip(QStringLiteral("打开所选单元的批量发卡窗口"));
    // A unique connection keeps a second call from connecting the slot again, which would open the
    // window twice for one click. Qt supports this for member functions but not for lambdas.
    connect(m_btnBatchCard, &QPushButton::clicked, this, &TFrmCard1::openBatchWindow, Qt::UniqueConnection);
    // Applies the stored level again, so the button follows the new opener at once and not only at
    // the next show.
    applyLevelRules(m_level);
}

// The selected node's unit: unit 1 on a building node, building 1 and unit 1
// where no number can be read; a holder node passes its card as well.
void TFrmCard1::openBatchWindow()
{
    // Checked here as well as on the button, so that a direct call follows the same rule.
    if (!m_openBatchWindow || !RightsFor(m_level).cardPanelFunctions)
        return;
    int building = 1;
    int unit = 1;
    QString cardId;
    const int index = m_treeModel->nodeOf(m_tree->currentIndex());
    if (index >= 0 && index < m_treeModel->tree().size()) {
        const CardTreeNode& node = m_treeModel->tree().node(index);
        bool okB = false;
        bool okU = false;
        const int b = node.dongHao.toInt(&okB);
        const int u = node.danYuanHao.toInt(&okU);
        // The unit is taken only when the building could be read, so a unit is not paired with the
        // default building. Node 3/2 gives 3 and 2, building node 3 gives 3 and 1, and unit 2
        // under an unreadable building gives 1 and 1. The isNull() tests matter because a null of
        // a numeric type can convert to 0 with ok set.
        if (node.level >= CardTreeNode::Building && okB && !node.dongHao.isNull()) {
            building = b;
            if (node.level >= CardTreeNode::Unit && okU && !node.danYuanHao.isNull())
                unit = u;
        }
        if (node.level == CardTreeNode::Holder)
            cardId = node.cardId;
    }
    m_openBatchWindow(building, unit, cardId);
    // Cards issued in the batch window show up in the tree after the opener returns.
    rebuildTree();
}

} // namespace desk
