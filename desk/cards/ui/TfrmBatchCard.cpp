#include "TfrmBatchCard.h"

#include "ReadBackRun.h"
#include "TfrmCardCompare.h"

#include "cards/Cards.h"
#include "cards/ui/CardNumberEdit.h"
#include "cards/ui/TfrmUserCard.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "widgets/DownloadPanel.h"
#include "widgets/StationButton.h"
#include "widgets/StationIcon.h"
#include "widgets/WindowGeometry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(1200, 700);
constexpr QSize kLeastSize(1000, 620);
const QColor kPending(0xC8, 0, 0);

QTableWidget* makeGrid(const QString& name, const QString& caption, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    grid->setHorizontalHeaderLabels({ QStringLiteral("卡  号"), QStringLiteral("成功下载") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 110);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// A card row, red while the host has not confirmed its state.
void fillGrid(QTableWidget* grid, const QList<CardDoorRow>& rows)
{
    grid->setUpdatesEnabled(false);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CardDoorRow& r = rows.at(i);
        const int row = static_cast<int>(i);
        auto* card = new QTableWidgetItem(r.cardId);
        auto* done = new QTableWidgetItem(r.downloadFlag ? QStringLiteral("是") : QStringLiteral("否"));
        done->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        done->setCheckState(r.downloadFlag ? Qt::Checked : Qt::Unchecked);
        if (!r.downloadFlag) {
            card->setForeground(kPending);
            done->setForeground(kPending);
        }
        grid->setItem(row, 0, card);
        grid->setItem(row, 1, done);
    }
    grid->setUpdatesEnabled(true);
}

QString defaultChooser(bool save, const QString& filter, const QString& suggested)
{
    // The window asks itself before replacing a file, through the prompt.
    return prompt().chooseFile({ save ? QStringLiteral("导出") : QStringLiteral("导入"), suggested, filter,
        save ? FileChoice::Save : FileChoice::Open, false });
}

} // namespace

TfrmBatchCard::TfrmBatchCard(const DeskContext& context, int building, int unit, const QString& cardId, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
    , m_lists(context.data, &context.debugLog)
{
    setObjectName(QStringLiteral("TfrmBatchCard"));
    setWindowTitle(kCaption);
    setWindowIcon(StationIcon());
    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);
    m_chooseFile = &defaultChooser;

    auto* row = new QHBoxLayout(this);
    row->addWidget(buildEntry(this), 3);
    row->addWidget(buildLists(this), 5);
    row->addWidget(buildActions(this), 3);

    m_building->setText(QString::number(building));
    m_unit->setText(QString::number(unit));
    clearInput();
    m_card->setText(cardId);
    if (const std::optional<DoorUnit> door = ParseDoorUnit(m_building->text(), m_unit->text()))
        m_lists.load(*door);
    fillLists();
    if (!cardId.isEmpty())
        showHolder(cardId);
    updateButtons();
}

TfrmBatchCard::~TfrmBatchCard() = default;

QWidget* TfrmBatchCard::buildEntry(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* unitBox = new QGroupBox(QStringLiteral("门口单元"), area);
    auto* unitForm = new QGridLayout(unitBox);
    m_building = new QLineEdit(unitBox);
    m_building->setObjectName(QStringLiteral("edtDongHao"));
    m_building->setAccessibleName(QStringLiteral("栋号"));
    m_unit = new QLineEdit(unitBox);
    m_unit->setObjectName(QStringLiteral("edtDanYuanHao"));
    m_unit->setAccessibleName(QStringLiteral("单元号"));
    for (QLineEdit* e : { m_building, m_unit })
        e->setToolTip(QStringLiteral("0～99 的整数；改变后按“刷新”载入该单元的卡表"));
    auto* refresh
        = MakeButton(QStringLiteral("btn2"), QStringLiteral("刷新"), QStringLiteral("载入该单元的卡表"), unitBox);
    auto* bLabel = new QLabel(QStringLiteral("栋  号："), unitBox);
    bLabel->setBuddy(m_building);
    auto* uLabel = new QLabel(QStringLiteral("单元号："), unitBox);
    uLabel->setBuddy(m_unit);
    unitForm->addWidget(bLabel, 0, 0);
    unitForm->addWidget(m_building, 0, 1);
    unitForm->addWidget(uLabel, 1, 0);
    unitForm->addWidget(m_unit, 1, 1);
    unitForm->addWidget(refresh, 0, 2, 2, 1);
    m_loadedUnit = new QLabel(unitBox);
    m_loadedUnit->setObjectName(QStringLiteral("lblLoadedUnit"));
    unitForm->addWidget(m_loadedUnit, 2, 0, 1, 3);
    layout->addWidget(unitBox);
    m_idleControls << refresh << m_building << m_unit;
    connect(refresh, &QPushButton::clicked, this, &TfrmBatchCard::onRefresh);
    connect(m_building, &QLineEdit::textChanged, this, &TfrmBatchCard::updateButtons);
    connect(m_unit, &QLineEdit::textChanged, this, &TfrmBatchCard::updateButtons);
    connect(m_building, &QLineEdit::returnPressed, m_unit, [this] { m_unit->setFocus(Qt::TabFocusReason); });
    connect(m_unit, &QLineEdit::returnPressed, this, &TfrmBatchCard::onRefresh);

    auto* cardBox = new QGroupBox(QStringLiteral("卡号输入"), area);
    auto* form = new QFormLayout(cardBox);
    m_card = new CardNumberEdit(cardBox);
    m_card->setObjectName(QStringLiteral("edtCardID"));
    m_card->setToolTip(QStringLiteral("输入卡号后回车：该卡授权给当前单元"));
    form->addRow(QStringLiteral("卡    号："), m_card);
    m_swipeInput = new QCheckBox(QStringLiteral("刷卡输入"), cardBox);
    m_swipeInput->setObjectName(QStringLiteral("chkSwipe"));
    m_swipeInput->setToolTip(QStringLiteral("用桌面读卡器逐张刷卡输入"));
    form->addRow(m_swipeInput);
    m_reader = new CardNumberEdit(cardBox);
    m_reader->setObjectName(QStringLiteral("edtCardID1"));
    m_reader->setToolTip(QStringLiteral("读卡器在此输入卡号"));
    m_reader->setEnabled(false);
    form->addRow(QStringLiteral("刷    卡："), m_reader);
    const std::pair<const char*, const char*> panes[]
        = { { "rzstspnDongHao", "栋  号：" }, { "rzstspnDanYuanHao", "单元号：" }, { "rzstspnFangHao", "房  号：" },
              { "rzstspnName", "业  主：" }, { "rzstspnPhone", "电  话：" } };
    for (const auto& [name, caption] : panes) {
        auto* pane = new QLabel(cardBox);
        pane->setObjectName(QLatin1String(name));
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pane->setAccessibleName(QString::fromUtf8(caption).remove(u' ').remove(u'：'));
        form->addRow(QString::fromUtf8(caption), pane);
        m_holder << pane;
    }
    auto* clear = MakeButton(QStringLiteral("btn1"), QStringLiteral("清空输入"), {}, cardBox);
    form->addRow(clear);
    layout->addWidget(cardBox);

    m_cardReg = new QWidget(area);
    m_cardReg->setObjectName(QStringLiteral("pnlCardReg"));
    auto* regRow = new QHBoxLayout(m_cardReg);
    auto* regText = new QLabel(QStringLiteral("注意：用户卡未登记"), m_cardReg);
    regText->setStyleSheet(QStringLiteral("color: #C80000;"));
    regRow->addWidget(regText, 1);
    auto* regNow = MakeButton(
        QStringLiteral("btnCardReg"), QStringLiteral("马上登记"), QStringLiteral("打开用户卡管理登记该卡"), m_cardReg);
    regRow->addWidget(regNow);
    m_cardReg->hide();
    layout->addWidget(m_cardReg);
    layout->addStretch(1);

    m_listControls << m_card << m_reader << m_swipeInput;
    m_idleControls << clear << regNow;
    connect(clear, &QPushButton::clicked, this, &TfrmBatchCard::clearInput);
    connect(regNow, &QPushButton::clicked, this, &TfrmBatchCard::onRegisterNow);
    connect(m_card, &CardNumberEdit::cardEntered, this, &TfrmBatchCard::onCardEntered);
    connect(m_reader, &CardNumberEdit::cardEntered, this, &TfrmBatchCard::onReaderCard);
    connect(m_swipeInput, &QCheckBox::toggled, this, &TfrmBatchCard::onSwipeInputToggled);
    return area;
}

QWidget* TfrmBatchCard::buildLists(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("单元卡表"), parent);
    auto* layout = new QHBoxLayout(box);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("授权开门的用户卡"), box));
    m_authorised = makeGrid(QStringLiteral("dbgrdh2"), QStringLiteral("授权开门的用户卡"), box);
    left->addWidget(m_authorised, 1);
    auto* delAuthorised = MakeButton(
        QStringLiteral("btn3"), QStringLiteral("删除"), QStringLiteral("删除选中卡的授权记录（不下传）"), box);
    left->addWidget(delAuthorised);
    layout->addLayout(left, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    const std::pair<const char*, const char*> names[]
        = { { "rzbtbtn1", ">>" }, { "rzbtbtn2", ">" }, { "rzbtbtn3", "<" }, { "rzbtbtn4", "<<" } };
    const QString tips[] = { QStringLiteral("取消全部授权"), QStringLiteral("取消选中卡的授权"),
        QStringLiteral("恢复选中卡的授权"), QStringLiteral("恢复全部授权") };
    QList<QPushButton*> moveButtons;
    for (int i = 0; i < 4; ++i) {
        auto* b = MakeButton(QLatin1String(names[i].first), QLatin1String(names[i].second), tips[i], box);
        b->setFixedWidth(44);
        moves->addWidget(b);
        moveButtons << b;
    }
    moves->addStretch(1);
    layout->addLayout(moves);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("取消授权的用户卡"), box));
    m_withdrawn = makeGrid(QStringLiteral("dbgrdh1"), QStringLiteral("取消授权的用户卡"), box);
    right->addWidget(m_withdrawn, 1);
    auto* delWithdrawn = MakeButton(
        QStringLiteral("btn4"), QStringLiteral("删除"), QStringLiteral("删除选中卡的取消授权记录（不下传）"), box);
    right->addWidget(delWithdrawn);
    layout->addLayout(right, 1);

    m_listControls << moveButtons[0] << moveButtons[1] << moveButtons[2] << moveButtons[3] << delAuthorised
                   << delWithdrawn << m_authorised << m_withdrawn;
    connect(moveButtons[0], &QPushButton::clicked, this, [this] { act(m_lists.withdrawAll()); });
    connect(moveButtons[1], &QPushButton::clicked, this, [this] {
        if (const auto card = currentCard(m_authorised))
            act(m_lists.withdraw(*card));
    });
    connect(moveButtons[2], &QPushButton::clicked, this, [this] {
        if (const auto card = currentCard(m_withdrawn))
            act(m_lists.restore(*card));
    });
    connect(moveButtons[3], &QPushButton::clicked, this, [this] { act(m_lists.restoreAll()); });
    connect(delAuthorised, &QPushButton::clicked, this, [this] {
        if (const auto card = currentCard(m_authorised))
            act(m_lists.remove(*card));
    });
    connect(delWithdrawn, &QPushButton::clicked, this, [this] {
        if (const auto card = currentCard(m_withdrawn))
            act(m_lists.remove(*card));
    });
    connect(m_authorised, &QTableWidget::cellDoubleClicked, this, [this] {
        if (const auto card = currentCard(m_authorised); card && listsUsable())
            act(m_lists.withdraw(*card));
    });
    connect(m_withdrawn, &QTableWidget::cellDoubleClicked, this, [this] {
        if (listsUsable())
            act(m_lists.restoreAll());
    });
    connect(m_authorised, &QTableWidget::cellClicked, this, [this] { chooseCard(m_authorised); });
    connect(m_withdrawn, &QTableWidget::cellClicked, this, [this] { chooseCard(m_withdrawn); });
    return box;
}

QWidget* TfrmBatchCard::buildActions(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* result = new QGroupBox(QStringLiteral("下传结果"), area);
    auto* counts = new QHBoxLayout(result);
    const std::pair<const char*, const char*> labels[]
        = { { "lblTotal", "总数：" }, { "lblSucc", "成功：" }, { "lblFail", "失败：" } };
    QList<QLabel*> values;
    for (const auto& [name, caption] : labels) {
        counts->addWidget(new QLabel(QString::fromUtf8(caption), result));
        auto* value = new QLabel(QStringLiteral("0"), result);
        value->setObjectName(QLatin1String(name));
        value->setMinimumWidth(40);
        counts->addWidget(value);
        values << value;
    }
    m_total = values[0];
    m_succ = values[1];
    m_fail = values[2];
    layout->addWidget(result);

    auto* afterBox = new QGroupBox(QStringLiteral("取消授权单元"), area);
    afterBox->setObjectName(QStringLiteral("grpAfterDwnld"));
    afterBox->setToolTip(QStringLiteral("下传后如何处理取消授权的记录：只删除门口主机已确认删除的记录"));
    auto* afterLayout = new QVBoxLayout(afterBox);
    m_after = new QButtonGroup(afterBox);
    const QString afterTexts[] = { QStringLiteral("下传后清空所有记录"), QStringLiteral("保留下载失败的记录"),
        QStringLiteral("保留所有的记录") };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(afterTexts[i], afterBox);
        radio->setObjectName(QStringLiteral("rbAfter%1").arg(i));
        m_after->addButton(radio, i);
        afterLayout->addWidget(radio);
    }
    m_after->button(1)->setChecked(true);
    layout->addWidget(afterBox);

    auto* filterBox = new QGroupBox(QStringLiteral("下传过滤器"), area);
    filterBox->setObjectName(QStringLiteral("grpFilter"));
    filterBox->setToolTip(QStringLiteral("“下传指定的记录”下传在列表中点选的卡号"));
    auto* filterLayout = new QVBoxLayout(filterBox);
    m_filter = new QButtonGroup(filterBox);
    const QString filterTexts[]
        = { QStringLiteral("下传所有记录"), QStringLiteral("下传不成功的记录"), QStringLiteral("下传指定的记录") };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(filterTexts[i], filterBox);
        radio->setObjectName(QStringLiteral("rbFilter%1").arg(i));
        m_filter->addButton(radio, i);
        filterLayout->addWidget(radio);
    }
    m_filter->button(0)->setChecked(true);
    m_clearAll = new QCheckBox(QStringLiteral("下载前清空卡表"), filterBox);
    m_clearAll->setObjectName(QStringLiteral("chkClearAll"));
    m_clearAll->setToolTip(QStringLiteral("先清空门口主机的全部卡号，再下传该单元的全部授权卡"));
    filterLayout->addWidget(m_clearAll);
    layout->addWidget(filterBox);

    auto* runRow = new QHBoxLayout;
    m_download = MakeButton(QStringLiteral("rzbtbtnDownload"), QStringLiteral("开始下传"),
        QStringLiteral("向当前单元的门口主机下传卡表"), area);
    // It acts on the door host: reached by Tab or the mouse only.
    m_download->setFocusPolicy(Qt::TabFocus);
    m_stop = MakeButton(
        QStringLiteral("rzbtbtnStop"), QStringLiteral("停止下传"), QStringLiteral("当前等待结束后停止下传"), area);
    m_stop->setEnabled(false);
    runRow->addWidget(m_download);
    runRow->addWidget(m_stop);
    layout->addLayout(runRow);

    auto* fileBox = new QGroupBox(QStringLiteral("对帐文件与单元"), area);
    auto* fileGrid = new QGridLayout(fileBox);
    auto* exportButton = MakeButton(
        QStringLiteral("btnExport"), QStringLiteral("导出"), QStringLiteral("把授权卡导出到对帐文件 (*.csv)"), fileBox);
    auto* importButton = MakeButton(
        QStringLiteral("btnImport"), QStringLiteral("导入"), QStringLiteral("从对帐文件导入卡号到指定单元"), fileBox);
    auto* deleteButton = MakeButton(QStringLiteral("btnDeleteUnit"), QStringLiteral("删除"),
        QStringLiteral("删除指定单元的全部授权记录（不下传）"), fileBox);
    auto* upload = MakeButton(
        QStringLiteral("btnUpload"), QStringLiteral("上传"), QStringLiteral("从门口主机读回该单元的卡表"), fileBox);
    auto* compare = MakeButton(QStringLiteral("btnCompare"), QStringLiteral("对帐"),
        QStringLiteral("读回门口主机的卡表，与本站该单元的授权记录比较"), fileBox);
    m_clearExisting = new QCheckBox(QStringLiteral("清空已有的卡表"), fileBox);
    m_clearExisting->setObjectName(QStringLiteral("chkClearExisting"));
    m_clearExisting->setToolTip(QStringLiteral("读回全部卡号后，用读回的卡表替换该单元的授权记录"));
    fileGrid->addWidget(exportButton, 0, 0);
    fileGrid->addWidget(importButton, 0, 1);
    fileGrid->addWidget(deleteButton, 0, 2);
    fileGrid->addWidget(upload, 1, 0);
    fileGrid->addWidget(compare, 1, 1);
    fileGrid->addWidget(m_clearExisting, 1, 2);
    m_fileMsg = new QLabel(fileBox);
    m_fileMsg->setObjectName(QStringLiteral("lblFileMsg"));
    m_fileBar = new QProgressBar(fileBox);
    m_fileBar->setObjectName(QStringLiteral("pbFile"));
    m_fileBar->setAccessibleName(QStringLiteral("文件进度"));
    m_fileBar->hide();
    fileGrid->addWidget(m_fileMsg, 2, 0, 1, 3);
    fileGrid->addWidget(m_fileBar, 3, 0, 1, 3);
    layout->addWidget(fileBox);

    m_panel = new DownloadPanel(QStringLiteral("btnPanelStop"), area);
    m_panel->setObjectName(QStringLiteral("pnlProcess"));
    m_panel->setStopShown(false);
    m_panel->hide();
    layout->addWidget(m_panel);
    layout->addStretch(1);

    m_listControls << m_download << m_after->button(0) << m_after->button(1) << m_after->button(2) << upload << compare
                   << m_clearExisting;
    m_idleControls << exportButton << importButton << deleteButton << m_filter->button(0) << m_filter->button(1)
                   << m_filter->button(2) << m_clearAll;
    connect(m_download, &QPushButton::clicked, this, &TfrmBatchCard::onDownload);
    connect(m_stop, &QPushButton::clicked, m_panel, &DownloadPanel::requestStop);
    connect(exportButton, &QPushButton::clicked, this, &TfrmBatchCard::onExport);
    connect(importButton, &QPushButton::clicked, this, &TfrmBatchCard::onImport);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmBatchCard::onDeleteUnit);
    connect(upload, &QPushButton::clicked, this, &TfrmBatchCard::onReadBack);
    connect(compare, &QPushButton::clicked, this, &TfrmBatchCard::onCompare);
    return area;
}

void TfrmBatchCard::showEvent(QShowEvent* event)
{
    WorkDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The work starts at the card number.
    (m_swipeInput->isChecked() ? static_cast<QWidget*>(m_reader) : m_card)->setFocus(Qt::OtherFocusReason);
}

std::optional<DoorUnit> TfrmBatchCard::boxesUnit(const QString& warning)
{
    const std::optional<DoorUnit> door = ParseDoorUnit(m_building->text(), m_unit->text());
    if (!door)
        m_context.prompt().warning(warning);
    return door;
}

bool TfrmBatchCard::listsUsable() const
{
    return !m_busy && m_lists.unit() && ParseDoorUnit(m_building->text(), m_unit->text()) == m_lists.unit();
}

void TfrmBatchCard::updateButtons()
{
    const bool usable = listsUsable();
    for (QWidget* w : m_listControls)
        w->setEnabled(usable);
    m_reader->setEnabled(usable && m_swipeInput->isChecked());
    for (QWidget* w : m_idleControls)
        w->setEnabled(!m_busy);
    const QString why = usable || m_busy ? QString() : QStringLiteral("单元号已改变：请按“刷新”载入该单元的卡表");
    m_download->setStatusTip(why);
    m_loadedUnit->setText(m_lists.unit() ? QStringLiteral("列表单元：%1 栋 %2 单元%3")
                                               .arg(m_lists.unit()->building)
                                               .arg(m_lists.unit()->unit)
                                               .arg(usable || m_busy ? QString() : QStringLiteral("（请刷新）"))
                                         : QStringLiteral("未载入单元：请输入栋号和单元号后刷新"));
}

void TfrmBatchCard::fillLists()
{
    fillGrid(m_authorised, m_lists.authorised());
    fillGrid(m_withdrawn, m_lists.withdrawn());
    m_total->setText(QString::number(m_lists.authorised().size()));
}

void TfrmBatchCard::onRefresh()
{
    const std::optional<DoorUnit> door = boxesUnit(kBatchBadUnitText);
    if (!door)
        return;
    m_lists.load(*door);
    m_chosenCard.reset();
    fillLists();
    updateButtons();
}

void TfrmBatchCard::clearInput()
{
    m_card->clear();
    for (QLabel* pane : m_holder)
        pane->clear();
    (m_swipeInput->isChecked() ? static_cast<QWidget*>(m_reader) : m_card)->setFocus(Qt::OtherFocusReason);
}

void TfrmBatchCard::onSwipeInputToggled(bool on)
{
    m_reader->clear();
    updateButtons();
    (on ? static_cast<QWidget*>(m_reader) : m_card)->setFocus(Qt::OtherFocusReason);
}

void TfrmBatchCard::onReaderCard(const CardNumber& card)
{
    m_reader->clear();
    m_reader->setFocus(Qt::OtherFocusReason);
    m_card->setText(card.text());
    onCardEntered(card);
}

void TfrmBatchCard::onCardEntered(const CardNumber& card)
{
    // The card goes to the unit the lists show; the boxes must still say so.
    if (!listsUsable()) {
        m_context.prompt().warning(kBatchUnitHintText);
        return;
    }
    showHolder(card.text());
    act(m_lists.authorise(card));
}

void TfrmBatchCard::showHolder(const QString& cardId)
{
    const TZhuHuCardRec rec = GetCardRec(m_context.data, cardId);
    const bool registered = !rec.CardID.isEmpty();
    const QString texts[] = { registered ? QString::number(rec.DongHao) : QString(),
        registered ? QString::number(rec.DanYuanHao) : QString(), registered ? QString::number(rec.FangHao) : QString(),
        rec.XinMing, rec.DianHua };
    for (int i = 0; i < m_holder.size(); ++i)
        m_holder[i]->setText(texts[i]);
    m_cardReg->setVisible(!registered);
}

void TfrmBatchCard::onRegisterNow()
{
    const QString cardId = m_card->text();
    {
        TfrmUserCard window(m_context, cardId, this);
        // The card window's record boxes take the unit this window works on.
        if (m_lists.unit()) {
            auto* b = window.findChild<QLineEdit*>(QStringLiteral("edtDongHao"));
            auto* u = window.findChild<QLineEdit*>(QStringLiteral("edtDanYuanHao"));
            if (b && u && b->text().isEmpty() && u->text().isEmpty()) {
                b->setText(QString::number(m_lists.unit()->building));
                u->setText(QString::number(m_lists.unit()->unit));
            }
        }
        window.exec();
    }
    m_lists.reload();
    fillLists();
    if (!cardId.isEmpty())
        showHolder(cardId);
}

void TfrmBatchCard::act(const AuthResult& result)
{
    if (!result.ok && !result.message.isEmpty())
        m_context.prompt().warning(result.message);
    fillLists();
    updateButtons();
}

std::optional<QString> TfrmBatchCard::currentCard(const QTableWidget* grid) const
{
    const int row = grid->currentRow();
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    if (!item || !grid->selectionModel()->isRowSelected(row, {}))
        return std::nullopt;
    return item->text();
}

void TfrmBatchCard::chooseCard(const QTableWidget* grid)
{
    m_chosenCard = currentCard(grid);
    if (m_chosenCard) {
        m_card->setText(*m_chosenCard);
        showHolder(*m_chosenCard);
    }
}

void TfrmBatchCard::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

void TfrmBatchCard::onDownload()
{
    if (!listsUsable()) {
        m_context.prompt().warning(kBatchUnitHintText);
        return;
    }
    ConsoleWork::Run claim = m_context.work.begin(kCaption);
    if (!claim) {
        m_context.prompt().warning(kBusyText + QLatin1Char('\n')
            + QStringLiteral("正在进行：%1。请等它结束后再下传。").arg(m_context.work.running()));
        return;
    }
    m_context.debugLog.Write(QStringLiteral("下载卡状态======================"));
    setBusy(true);
    BatchDownloadRequest request;
    request.filter = static_cast<BatchFilter>(m_filter->checkedId());
    request.clearFirst = m_clearAll->isChecked();
    request.after = static_cast<AfterDownload>(m_after->checkedId());
    request.chosenCard = m_chosenCard;

    const CardSteps steps = BuildBatchSteps(*m_lists.unit(), m_lists.authorised(), m_lists.withdrawn());
    m_panel->begin(steps.adds + steps.deletes);
    m_succ->setText(QStringLiteral("0"));
    m_fail->setText(QStringLiteral("0"));
    m_stop->setEnabled(request.filter != BatchFilter::Chosen);
    CountingObserver adds(*m_panel, m_succ, m_fail);
    BatchObservers observers { m_panel, &adds, m_panel };
    DownloadRun run(m_context.ackWait, &m_context.debugLog);
    const BatchDownloadResult result = DownloadBatch(m_lists, run, request, observers);
    m_stop->setEnabled(false);
    m_panel->finish();
    claim.end();
    setBusy(false);
    fillLists();
    if (!result.message.isEmpty())
        m_context.prompt().warning(result.message);
    else if (result.skippedBadCards > 0)
        m_context.prompt().warning(
            QStringLiteral("有 %1 条记录的卡号不是数字，未下传").arg(result.skippedBadCards), PromptButtons::Ok);
}

// "上传": the unit the lists show is read back from its host and its
// authorised list rebuilt from what the host holds.
void TfrmBatchCard::onReadBack()
{
    const std::optional<DoorUnit> door = m_lists.unit();
    if (!door)
        return;
    setBusy(true);
    const ReadBackOutcome outcome
        = RunReadBack(m_context, door->building, door->unit, m_clearExisting->isChecked(), this);
    setBusy(false);
    if (outcome.ran) {
        m_lists.load(*door);
        m_chosenCard.reset();
        fillLists();
        updateButtons();
    }
}

// "对帐": the host's table beside the station's list for the same unit.
void TfrmBatchCard::onCompare()
{
    const std::optional<DoorUnit> door = m_lists.unit();
    if (!door)
        return;
    TfrmCardCompare window(m_context, door->building, door->unit, this);
    window.exec();
}

} // namespace desk
