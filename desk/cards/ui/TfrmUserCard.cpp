/*
 * Edits the registration of one card and the doors it opens, and sends those doors to their hosts.
 * A card number typed, swiped or passed in by the opener goes to loadCard, which fills m_rows with
 * the registered rows and m_lists with the authorised and withdrawn doors; showQuery and showRow
 * then put one row into the boxes. Door buttons change m_lists and pass the result to act, which
 * redraws. updateButtons must run after a change to the card box, m_position or m_downloading,
 * because the buttons depend on all three. onDownload works from the same lists and reloads them
 * afterwards.
 */
#include "TfrmUserCard.h"

#include "cards/CardDoorState.h"

#include "cards/CardHolderSearch.h"
#include "cards/CardQuery.h"
#include "cards/ui/CardNumberEdit.h"
#include "cards/ui/TFormSearchUser.h"
#include "link/DownloadRun.h"
#include "registry/DoorHosts.h"
#include "shell/LogFile.h"
#include "widgets/DownloadPanel.h"
#include "widgets/StationButton.h"
#include "widgets/WindowGeometry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(1180, 700);
constexpr QSize kLeastSize(960, 600);
// Role under which a row's first cell carries its building and unit, so that handlers need not
// parse the displayed text.
constexpr int kUnitRole = Qt::UserRole + 1;

// Shared by the units grid and the two door grids. The header count sets the column count, and the
// grids are read-only with single, whole-row selection, which selectedUnit relies on.
QTableWidget* makeGrid(const QString& name, const QString& caption, const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    // Narrow number columns; the last one takes what is left, so the grids
    // need no sideways scrolling.
    grid->horizontalHeader()->setMinimumSectionSize(24);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < grid->columnCount() - 1; ++c)
        grid->setColumnWidth(c, 52);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Packs the pair into a QPoint with x as building and y as unit: building 3, unit 2 is stored as
// (3, 2). selectedUnit and onAuthoriseAll unpack it in the same order, so a change here must be
// made there too.
void setUnitRow(QTableWidget* grid, int row, int building, int unit)
{
    auto* first = new QTableWidgetItem(QString::number(building));
    first->setData(kUnitRole, QVariant::fromValue(QPoint(building, unit)));
    grid->setItem(row, 0, first);
    grid->setItem(row, 1, new QTableWidgetItem(QString::number(unit)));
}

// A door row: building, unit and whether its host confirmed the row's state,
// red while it has not.
void fillDoorGrid(QTableWidget* grid, const QList<CardDoorRow>& rows)
{
    grid->setRowCount(static_cast<int>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CardDoorRow& door = rows.at(i);
        const int row = static_cast<int>(i);
        setUnitRow(grid, row, door.building, door.unit);
        auto* done = new QTableWidgetItem(door.downloadFlag ? QStringLiteral("是") : QStringLiteral("否"));
        // Leaving out ItemIsUserCheckable makes the check mark a display of the host's state that
        // a click cannot toggle.
        done->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        done->setCheckState(door.downloadFlag ? Qt::Checked : Qt::Unchecked);
        // setUnitRow has to run first: the loop colours the cells it created, and item() would
        // return null without them.
        if (!door.downloadFlag) {
            for (int c = 0; c < 2; ++c)
                grid->item(row, c)->setForeground(QColor(0xC8, 0, 0));
            done->setForeground(QColor(0xC8, 0, 0));
        }
        grid->setItem(row, 2, done);
    }
}

} // namespace

// The build functions run first because the later steps use the widgets they create. The context
// is held for the life of the window, and the lists work on its data.
TfrmUserCard::TfrmUserCard(const DeskContext& context, const QString& cardId, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
    , m_lists(context.data, &context.debugLog)
{
    setObjectName(QStringLiteral("TfrmUserCard"));
    setWindowTitle(kCaption);
    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);

    auto* row = new QHBoxLayout(this);
    row->addWidget(buildUnits(this), 2);
    auto* middle = new QVBoxLayout;
    middle->addWidget(buildRecord(this));
    middle->addWidget(buildDoors(this), 1);
    row->addLayout(middle, 5);
    // buildPages creates m_panel, so it has to run before the panel is added to the middle column.
    // That addition also moves the panel out of the download page, where it was created.
    row->addWidget(buildPages(this), 3);
    // The progress panel runs under the lists it downloads, where it has room.
    middle->addWidget(m_panel);

    // clearInput leaves the card box alone, so the number set here survives it; the call empties
    // the other boxes and sets the default expiry date.
    m_card->setText(cardId);
    clearInput();
    m_pages->setCurrentIndex(0);
    loadUnits();
    // The box the opener filled with a registered card's number shows that card.
    if (cardId.size() == 10) {
        if (const std::optional<CardNumber> card = CardNumber::parse(cardId))
            loadCard(*card);
    }
    // Needed for the case where no card was loaded: the door buttons then have to start disabled.
    updateButtons();
}

TfrmUserCard::~TfrmUserCard() = default;

QWidget* TfrmUserCard::buildUnits(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("门口单元"), parent);
    auto* layout = new QVBoxLayout(box);
    m_units = makeGrid(QStringLiteral("dbgrdh1"), QStringLiteral("门口单元"),
        { QStringLiteral("栋  号"), QStringLiteral("单元号"), QStringLiteral("备  注") }, box);
    layout->addWidget(m_units, 1);
    auto* buttons = new QHBoxLayout;
    auto* all = MakeButton(QStringLiteral("rzbtbtn2"), QStringLiteral(">>"), QStringLiteral("授权全部单元"), box);
    auto* one = MakeButton(QStringLiteral("rzbtbtn3"), QStringLiteral(">"), QStringLiteral("授权选中的单元"), box);
    buttons->addWidget(all);
    buttons->addWidget(one);
    layout->addLayout(buttons);
    // Buttons put into m_listButtons are enabled and disabled together by updateButtons, so a new
    // button that needs a loaded card belongs in this list.
    m_listButtons << all << one;
    connect(all, &QPushButton::clicked, this, &TfrmUserCard::onAuthoriseAll);
    connect(one, &QPushButton::clicked, this, &TfrmUserCard::onAuthorise);
    // A double click reaches the grid even while the buttons are disabled, so the handler makes
    // the listsUsable check itself. The two door grids do the same.
    connect(m_units, &QTableWidget::cellDoubleClicked, this, [this] {
        if (listsUsable())
            onAuthorise();
    });
    return box;
}

// Builds the required and optional boxes and the record navigation, then connects the two card
// inputs. A typed number goes straight to loadCard, a swiped one through onReaderCard.
QWidget* TfrmUserCard::buildRecord(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* required = new QGroupBox(QStringLiteral("基础信息(必需) "), area);
    required->setObjectName(QStringLiteral("RzGroupBox1"));
    auto* form = new QFormLayout(required);
    m_card = new CardNumberEdit(required);
    m_card->setObjectName(QStringLiteral("edtCardID"));
    form->addRow(QStringLiteral("卡    号："), m_card);
    m_swipeInput = new QCheckBox(QStringLiteral("刷卡输入"), required);
    m_swipeInput->setObjectName(QStringLiteral("rzchckbx1"));
    m_swipeInput->setToolTip(QStringLiteral("用桌面读卡器刷卡输入卡号"));
    m_pnl1 = new QLabel(QStringLiteral("请输入卡号..."), required);
    m_pnl1->setObjectName(QStringLiteral("pnl1"));
    auto* swipeRow = new QHBoxLayout;
    swipeRow->addWidget(m_swipeInput);
    swipeRow->addWidget(m_pnl1, 1);
    form->addRow(swipeRow);
    m_reader = new CardNumberEdit(required);
    m_reader->setObjectName(QStringLiteral("edtCardID1"));
    m_reader->setToolTip(QStringLiteral("读卡器在此输入卡号"));
    // The reader box starts disabled to match the unchecked swipe box; onSwipeInputToggled enables
    // it.
    m_reader->setEnabled(false);
    form->addRow(QStringLiteral("刷    卡："), m_reader);
    m_name = makeEdit(QStringLiteral("edtName2"), required);
    form->addRow(QStringLiteral("姓    名："), m_name);
    m_building = makeEdit(QStringLiteral("edtDongHao"), required);
    form->addRow(QStringLiteral("栋    号："), m_building);
    m_unit = makeEdit(QStringLiteral("edtDanYuanHao"), required);
    form->addRow(QStringLiteral("单 元 号："), m_unit);
    m_room = makeEdit(QStringLiteral("edtFangHao"), required);
    form->addRow(QStringLiteral("房    号："), m_room);
    layout->addWidget(required, 1);

    auto* optional = new QGroupBox(QStringLiteral("选填信息 "), area);
    auto* more = new QFormLayout(optional);
    m_relation = makeEdit(QStringLiteral("edtRelation2"), optional);
    more->addRow(QStringLiteral("关    系："), m_relation);
    m_expiry = new QDateEdit(optional);
    m_expiry->setObjectName(QStringLiteral("dtp1"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    m_expiry->setCalendarPopup(true);
    more->addRow(QStringLiteral("有 效 期："), m_expiry);
    m_phone = makeEdit(QStringLiteral("edtPhone2"), optional);
    more->addRow(QStringLiteral("电    话："), m_phone);
    m_note = makeEdit(QStringLiteral("edtNote2"), optional);
    more->addRow(QStringLiteral("备    注："), m_note);

    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel(QStringLiteral("找到用户记录："), optional));
    m_count = new QLabel(QStringLiteral("0"), optional);
    m_count->setObjectName(QStringLiteral("lblCount"));
    nav->addWidget(m_count);
    nav->addWidget(new QLabel(QStringLiteral("第"), optional));
    m_recNum = new QLabel(QStringLiteral("0"), optional);
    m_recNum->setObjectName(QStringLiteral("lblRecNum"));
    nav->addWidget(m_recNum);
    nav->addWidget(new QLabel(QStringLiteral("条"), optional));
    more->addRow(nav);
    auto* navButtons = new QHBoxLayout;
    const std::pair<const char*, const char*> names[]
        = { { "rzbtbtnFirst", "<<" }, { "rzbtbtnPrior", "<" }, { "rzbtbtnNext", ">" }, { "rzbtbtnLast", ">>" } };
    const QString tips[] = { QStringLiteral("第一条记录"), QStringLiteral("上一条记录"), QStringLiteral("下一条记录"),
        QStringLiteral("最后一条记录") };
    for (int i = 0; i < 4; ++i) {
        auto* b = MakeButton(QLatin1String(names[i].first), QLatin1String(names[i].second), tips[i], optional);
        // Navigation stays off until showQuery finds more than one row.
        b->setEnabled(false);
        navButtons->addWidget(b);
        m_navigation << b;
    }
    // The targets are clamped to the rows: with 3 rows and position 2, next gives min(2, 3) = 2
    // and the last row stays. With no rows, last gives -1, which showRow ignores.
    connect(m_navigation[0], &QPushButton::clicked, this, [this] { showRow(0); });
    connect(m_navigation[1], &QPushButton::clicked, this, [this] { showRow(qMax(0, m_position - 1)); });
    connect(m_navigation[2], &QPushButton::clicked, this,
        [this] { showRow(qMin(static_cast<int>(m_rows.size()) - 1, m_position + 1)); });
    connect(m_navigation[3], &QPushButton::clicked, this, [this] { showRow(static_cast<int>(m_rows.size()) - 1); });
    more->addRow(navButtons);
    layout->addWidget(optional, 1);

    // Enter moves on to the next box.
    for (QLineEdit* edit : { m_name, m_building, m_unit, m_room, m_relation, m_phone, m_note })
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    // Ties each label to its input and derives the accessible name from it by dropping spaces and
    // the colon: "栋    号：" becomes "栋号". Rows made of a bare layout, such as the navigation, have
    // no label and are skipped.
    for (QFormLayout* f : { form, more }) {
        for (int r = 0; r < f->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(
                f->itemAt(r, QFormLayout::LabelRole) ? f->itemAt(r, QFormLayout::LabelRole)->widget() : nullptr);
            QLayoutItem* field = f->itemAt(r, QFormLayout::FieldRole);
            if (label && field && field->widget()) {
                label->setBuddy(field->widget());
                field->widget()->setAccessibleName(label->text().remove(QLatin1Char(' ')).remove(u'：'));
            }
        }
    }

    connect(m_card, &CardNumberEdit::cardEntered, this, &TfrmUserCard::loadCard);
    // textEdited fires for the user's typing and not for setText, so code that sets the number has
    // to call updateButtons itself. Typing must trigger it because a changed number no longer
    // matches the loaded lists.
    connect(m_card, &QLineEdit::textEdited, this, &TfrmUserCard::updateButtons);
    connect(m_reader, &CardNumberEdit::cardEntered, this, &TfrmUserCard::onReaderCard);
    connect(m_swipeInput, &QCheckBox::toggled, this, &TfrmUserCard::onSwipeInputToggled);
    return area;
}

// Authorised doors stand on the left, withdrawn ones on the right, and the buttons between move
// rows across. The delete buttons under the grids remove a record from the list without sending
// anything to a host.
QWidget* TfrmUserCard::buildDoors(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("门口单元授权"), parent);
    auto* layout = new QHBoxLayout(box);
    const QStringList headers { QStringLiteral("栋  号"), QStringLiteral("单元号"), QStringLiteral("成功下载") };

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("授权可开的门"), box));
    m_authorised = makeGrid(QStringLiteral("DBGridEh1"), QStringLiteral("授权可开的门"), headers, box);
    left->addWidget(m_authorised, 1);
    auto* delAuthorised = MakeButton(QStringLiteral("btnDelAuthorised"), QStringLiteral("删除"),
        QStringLiteral("删除选中的授权记录（不下传）"), box);
    left->addWidget(delAuthorised);
    layout->addLayout(left, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    auto* withdrawAll
        = MakeButton(QStringLiteral("RzBitBtn5"), QStringLiteral(">>"), QStringLiteral("取消全部授权"), box);
    auto* withdrawOne
        = MakeButton(QStringLiteral("RzBitBtn6"), QStringLiteral(">"), QStringLiteral("取消选中的授权"), box);
    auto* restoreOne
        = MakeButton(QStringLiteral("RzBitBtn7"), QStringLiteral("<"), QStringLiteral("恢复选中的授权"), box);
    auto* restoreAll
        = MakeButton(QStringLiteral("RzBitBtn8"), QStringLiteral("<<"), QStringLiteral("恢复全部授权"), box);
    for (QPushButton* b : { withdrawAll, withdrawOne, restoreOne, restoreAll }) {
        b->setFixedWidth(44);
        moves->addWidget(b);
    }
    moves->addStretch(1);
    layout->addLayout(moves);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("取消授权的门"), box));
    m_withdrawn = makeGrid(QStringLiteral("dbgrdh2"), QStringLiteral("取消授权的门"), headers, box);
    right->addWidget(m_withdrawn, 1);
    auto* delWithdrawn = MakeButton(QStringLiteral("btnDelWithdrawn"), QStringLiteral("删除"),
        QStringLiteral("删除选中的取消授权记录（不下传）"), box);
    right->addWidget(delWithdrawn);
    layout->addLayout(right, 1);

    auto* result = new QGroupBox(QStringLiteral("下传结果"), box);
    auto* counts = new QFormLayout(result);
    m_total = new QLabel(QStringLiteral("0"), result);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_succ = new QLabel(QStringLiteral("0"), result);
    m_succ->setObjectName(QStringLiteral("lblSucc"));
    m_fail = new QLabel(QStringLiteral("0"), result);
    m_fail->setObjectName(QStringLiteral("lblFail"));
    counts->addRow(QStringLiteral("总数："), m_total);
    counts->addRow(QStringLiteral("成功："), m_succ);
    counts->addRow(QStringLiteral("失败："), m_fail);
    layout->addWidget(result);

    m_listButtons << withdrawAll << withdrawOne << restoreOne << restoreAll << delAuthorised << delWithdrawn;
    // The "all" buttons work on the whole list and need no selection; the single ones go through
    // handlers that first look up the selected row.
    connect(withdrawAll, &QPushButton::clicked, this, [this] { act(m_lists.withdrawAll()); });
    connect(withdrawOne, &QPushButton::clicked, this, &TfrmUserCard::onWithdraw);
    connect(restoreOne, &QPushButton::clicked, this, &TfrmUserCard::onRestore);
    connect(restoreAll, &QPushButton::clicked, this, [this] { act(m_lists.restoreAll()); });
    connect(delAuthorised, &QPushButton::clicked, this, [this] { onRemove(m_authorised); });
    connect(delWithdrawn, &QPushButton::clicked, this, [this] { onRemove(m_withdrawn); });
    connect(m_authorised, &QTableWidget::cellDoubleClicked, this, [this] {
        if (listsUsable())
            onWithdraw();
    });
    connect(m_withdrawn, &QTableWidget::cellDoubleClicked, this, [this] {
        if (listsUsable())
            onRestore();
    });
    // A click also records the unit for the "chosen record" download. Moving through the grid with
    // the arrow keys changes the selection but not this choice.
    connect(m_authorised, &QTableWidget::cellClicked, this, [this] { chooseRow(m_authorised, false); });
    connect(m_withdrawn, &QTableWidget::cellClicked, this, [this] { chooseRow(m_withdrawn, true); });
    return box;
}

// Builds the owner page and the download page. The ids given to the radio buttons are used as
// values in onDownload, so the order of the texts matters as well as their wording.
QWidget* TfrmUserCard::buildPages(QWidget* parent)
{
    m_pages = new QTabWidget(parent);
    m_pages->setObjectName(QStringLiteral("pgcRight"));

    auto* owner = new QWidget(m_pages);
    auto* ownerLayout = new QVBoxLayout(owner);
    auto* search = MakeButton(QStringLiteral("rzbtbtn1"), QStringLiteral("查询用户"), {}, owner);
    search->setToolTip(QStringLiteral("按房号、卡号或姓名查找已登记的卡"));
    connect(search, &QPushButton::clicked, this, &TfrmUserCard::onSearchUser);
    auto* clear = MakeButton(QStringLiteral("rzbtbtn4"), QStringLiteral("清空输入"), {}, owner);
    auto* add = MakeButton(QStringLiteral("RzBitBtn1"), QStringLiteral("新增用户"), {}, owner);
    m_update = MakeButton(QStringLiteral("RzBitBtnUpdate"), QStringLiteral("修改信息"), {}, owner);
    m_delete = MakeButton(QStringLiteral("RzBitBtnDel"), QStringLiteral("删除用户"), {}, owner);
    for (QPushButton* b : { search, clear, add, m_update, m_delete })
        ownerLayout->addWidget(b);
    ownerLayout->addStretch(1);
    m_pages->addTab(owner, QStringLiteral("业主信息"));
    connect(clear, &QPushButton::clicked, this, &TfrmUserCard::clearInput);
    connect(add, &QPushButton::clicked, this, &TfrmUserCard::onAdd);
    connect(m_update, &QPushButton::clicked, this, &TfrmUserCard::onEdit);
    connect(m_delete, &QPushButton::clicked, this, &TfrmUserCard::onDelete);

    auto* download = new QWidget(m_pages);
    auto* downloadLayout = new QVBoxLayout(download);
    auto* afterBox = new QGroupBox(QStringLiteral("取消授权单元"), download);
    afterBox->setObjectName(QStringLiteral("grpAfterDwnld"));
    auto* afterLayout = new QVBoxLayout(afterBox);
    m_after = new QButtonGroup(afterBox);
    const QString afterTexts[] = { QStringLiteral("下传后清空所有记录"), QStringLiteral("保留下载失败的记录"),
        QStringLiteral("保留所有的记录") };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(afterTexts[i], afterBox);
        radio->setObjectName(QStringLiteral("rbAfter%1").arg(i));
        // onDownload casts this id directly to AfterDownload, so the radio order must stay in step
        // with that enum.
        m_after->addButton(radio, i);
        afterLayout->addWidget(radio);
    }
    afterBox->setToolTip(QStringLiteral("下传后如何处理取消授权的记录：只删除门口主机已确认删除的记录"));
    // The middle choice is the default: withdrawn records whose download failed are kept, so they
    // can be sent again.
    m_after->button(1)->setChecked(true);
    downloadLayout->addWidget(afterBox);

    auto* filterBox = new QGroupBox(QStringLiteral("下传过滤器"), download);
    filterBox->setObjectName(QStringLiteral("grpFilter"));
    auto* filterLayout = new QVBoxLayout(filterBox);
    m_filter = new QButtonGroup(filterBox);
    const QString filterTexts[]
        = { QStringLiteral("下传所有记录"), QStringLiteral("下传不成功的记录"), QStringLiteral("下传指定的记录") };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(filterTexts[i], filterBox);
        radio->setObjectName(QStringLiteral("rbFilter%1").arg(i));
        // The ids select the download path: 0 sends all records, 1 the unsuccessful ones, 2 the
        // single row clicked in a door grid.
        m_filter->addButton(radio, i);
        filterLayout->addWidget(radio);
    }
    filterBox->setToolTip(QStringLiteral("“下传指定的记录”下传在授权列表或取消授权列表中点选的单元"));
    m_filter->button(0)->setChecked(true);
    downloadLayout->addWidget(filterBox);

    m_download = MakeButton(QStringLiteral("rzbtbtnDownload2"), QStringLiteral("开始下传"),
        QStringLiteral("向门口主机下传该卡的授权"), download);
    // It acts on the door hosts: reached by Tab or the mouse only.
    m_download->setFocusPolicy(Qt::TabFocus);
    // Not part of m_listButtons, as it has to work while those are off. onDownload enables it for
    // the duration of a list download.
    m_stop = MakeButton(
        QStringLiteral("rzbtbtnStop2"), QStringLiteral("停止下传"), QStringLiteral("当前等待结束后停止下传"), download);
    m_stop->setEnabled(false);
    downloadLayout->addWidget(m_download);
    downloadLayout->addWidget(m_stop);
    m_panel = new DownloadPanel(QStringLiteral("btnPanelStop"), download);
    // The panel's own stop button is hidden because m_stop does that job from this page.
    m_panel->setStopShown(false);
    downloadLayout->addStretch(1);
    m_pages->addTab(download, QStringLiteral("下传卡信息"));
    m_listButtons << m_download;
    connect(m_download, &QPushButton::clicked, this, &TfrmUserCard::onDownload);
    connect(m_stop, &QPushButton::clicked, m_panel, &DownloadPanel::requestStop);
    return m_pages;
}

void TfrmUserCard::showEvent(QShowEvent* event)
{
    WorkDialog::showEvent(event);
    // Focus is placed on the first show alone, so hiding and showing the window again does not
    // pull the user out of another box.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The work starts at the card number.
    (m_swipeInput->isChecked() ? static_cast<QWidget*>(m_reader) : m_card)->setFocus(Qt::OtherFocusReason);
}

// Fills the grid with the registered door hosts. Each row goes through setUnitRow, which is why
// onAuthoriseAll can read the first cell without a null check.
void TfrmUserCard::loadUnits()
{
    const DoorList doors = LoadDoorList(m_context.data);
    m_units->setRowCount(static_cast<int>(doors.rows.size()));
    for (qsizetype i = 0; i < doors.rows.size(); ++i) {
        const DoorHost& host = doors.rows.at(i);
        setUnitRow(m_units, static_cast<int>(i), host.DongHao, host.DanYuanHao);
        m_units->setItem(static_cast<int>(i), 2, new QTableWidgetItem(host.BeiZhu));
    }
    // Selecting the first row gives the single authorise button a unit to act on from the start.
    if (m_units->rowCount() > 0)
        m_units->selectRow(0);
}

// Makes this card the current query. The search is dropped so that reloadRows later asks for the
// card and not for an old search, and the chosen unit is dropped because it was picked for the
// previous lists. The lists are loaded before showQuery, so showRow finds the same card in place
// and does not load it again.
void TfrmUserCard::loadCard(const CardNumber& card)
{
    m_card->setText(card.text());
    m_search.reset();
    m_rows = CardRowsFor(m_context.data, card);
    m_lists.load(card);
    m_chosen.reset();
    showQuery();
}

// Shows the query held in m_rows, starting at the row whose idx is given, or at the first row when
// none matches. It does not read the database, so callers fill m_rows beforehand.
void TfrmUserCard::showQuery(int idx)
{
    for (QPushButton* b : m_navigation)
        b->setEnabled(false);
    if (m_rows.isEmpty()) {
        // Position -1 stands for "no row shown" and keeps edit and delete disabled. The card
        // number stays in its box, so an unregistered card can be filled in and added.
        m_position = -1;
        const QString card = m_card->text();
        clearInput();
        m_card->setText(card);
        m_recNum->setText(QStringLiteral("0"));
        m_count->setText(QStringLiteral("0"));
        fillLists();
        updateButtons();
        return;
    }
    m_count->setText(QString::number(m_rows.size()));
    int position = 0;
    // Looks the row up by its stored idx because a fresh read may have moved it: with idx 7, 9 and
    // 12 in the rows, asking for 9 gives position 1, shown as record 2.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).idx == idx)
            position = static_cast<int>(i);
    }
    for (QPushButton* b : m_navigation)
        b->setEnabled(m_rows.size() > 1);
    showRow(position);
}

// Puts one row into the boxes. Positions outside the list are ignored, which covers the -1 that
// the last button gives for an empty list.
void TfrmUserCard::showRow(int position)
{
    if (position < 0 || position >= m_rows.size())
        return;
    m_position = position;
    const CardRow& row = m_rows.at(position);
    m_name->setText(row.XinMing);
    m_card->setText(row.CardID);
    m_building->setText(QString::number(row.DongHao));
    m_unit->setText(QString::number(row.DanYuanHao));
    m_room->setText(QString::number(row.FangHao));
    m_relation->setText(row.GuanXi);
    m_note->setText(row.BeiZhu);
    m_phone->setText(row.DianHua);
    if (row.ExpDate)
        m_expiry->setDate(*row.ExpDate);
    m_recNum->setText(QString::number(position + 1));
    // A resident search can return rows of different cards, so stepping to another row may need
    // other door lists. They are read again just when the card differs, and the chosen unit goes
    // with the old lists.
    if (const std::optional<CardNumber> card = CardNumber::parse(row.CardID); card && !(m_lists.card() == card)) {
        m_lists.load(*card);
        m_chosen.reset();
    }
    fillLists();
    updateButtons();
}

// Empties the boxes except the card number, which callers rely on when they keep it for a new
// entry.
void TfrmUserCard::clearInput()
{
    for (QLineEdit* edit : { m_building, m_unit, m_room, m_name, m_relation, m_phone, m_note })
        edit->clear();
    // The default expiry is 1 January fifty years ahead by the context's clock: any day in 2024
    // gives 2074/01/01.
    m_expiry->setDate(QDate(m_context.clock().today().year() + 50, 1, 1));
    (m_swipeInput->isChecked() ? static_cast<QWidget*>(m_reader) : m_card)->setFocus(Qt::OtherFocusReason);
}

// Runs the toggle handler with the current state, which empties and focuses the input in use
// without changing the check box. With manual entry the card box is then blank, so the door
// buttons go off until a number is entered.
void TfrmUserCard::resetCardEntry()
{
    onSwipeInputToggled(m_swipeInput->isChecked());
}

void TfrmUserCard::onSwipeInputToggled(bool on)
{
    m_pnl1->setText(on ? QStringLiteral("等待刷卡...") : QStringLiteral("请输入卡号..."));
    // The reader box must be enabled before the focus call below, as Qt does not give focus to a
    // disabled widget. Turning swiping on clears the reader box and leaves the card box; turning
    // it off clears the card box.
    m_reader->setEnabled(on);
    CardNumberEdit* box = on ? m_reader : m_card;
    box->clear();
    box->setFocus(Qt::OtherFocusReason);
    updateButtons();
}

void TfrmUserCard::onReaderCard(const CardNumber& card)
{
    // The reader's box stays ready for the next swipe.
    m_reader->clear();
    m_reader->setFocus(Qt::OtherFocusReason);
    loadCard(card);
}

void TfrmUserCard::fillLists()
{
    fillDoorGrid(m_authorised, m_lists.authorised());
    fillDoorGrid(m_withdrawn, m_lists.withdrawn());
    // The total counts authorised doors and leaves withdrawn ones out.
    m_total->setText(QString::number(m_lists.authorised().size()));
}

// The lists may be acted on when no download is running, a card is loaded, and the box still shows
// that card. Deleting one digit from the box makes this false, so doors are not changed for a card
// other than the one displayed.
bool TfrmUserCard::listsUsable() const
{
    return !m_downloading && m_lists.card() && m_lists.card()->text() == m_card->text();
}

void TfrmUserCard::updateButtons()
{
    const bool usable = listsUsable();
    for (QPushButton* b : m_listButtons)
        b->setEnabled(usable);
    // The hint to enter a card number is left out during a download, where the buttons are off for
    // a different reason.
    const QString why = usable || m_downloading ? QString() : QStringLiteral("请在卡号框输入卡号后回车");
    for (QPushButton* b : m_listButtons)
        b->setStatusTip(why);
    // Edit and delete work on a registered row, so they depend on the position and not on the door
    // lists.
    m_update->setEnabled(!m_downloading && m_position >= 0);
    m_delete->setEnabled(!m_downloading && m_position >= 0);
}

// Common end of the door changes: warns when one failed with a message, then redraws the grids and
// buttons from m_lists in either case.
void TfrmUserCard::act(const AuthResult& result)
{
    if (!result.ok && !result.message.isEmpty())
        m_context.prompt().warning(result.message);
    fillLists();
    updateButtons();
}

std::optional<DoorUnit> TfrmUserCard::selectedUnit(const QTableWidget* grid) const
{
    const int row = grid->currentRow();
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    // A table can have a current row that is not selected, for example after the selection was
    // cleared, so both are checked. Without this a button could act on a row that is not
    // highlighted.
    if (!item || !grid->selectionModel()->isRowSelected(row, {}))
        return std::nullopt;
    const QPoint unit = item->data(kUnitRole).toPoint();
    return DoorUnit { unit.x(), unit.y() };
}

void TfrmUserCard::onAuthorise()
{
    if (const std::optional<DoorUnit> unit = selectedUnit(m_units))
        act(m_lists.authorise(*unit));
}

void TfrmUserCard::onAuthoriseAll()
{
    // Collects the units from the grid as loaded by loadUnits, regardless of the selection, and
    // hands them over in one call.
    QList<DoorUnit> units;
    for (int r = 0; r < m_units->rowCount(); ++r) {
        const QPoint unit = m_units->item(r, 0)->data(kUnitRole).toPoint();
        units.append({ unit.x(), unit.y() });
    }
    act(m_lists.authoriseAll(units));
}

void TfrmUserCard::onWithdraw()
{
    if (const std::optional<DoorUnit> unit = selectedUnit(m_authorised))
        act(m_lists.withdraw(*unit));
}

void TfrmUserCard::onRestore()
{
    if (const std::optional<DoorUnit> unit = selectedUnit(m_withdrawn))
        act(m_lists.restore(*unit));
}

void TfrmUserCard::onRemove(QTableWidget* grid)
{
    if (const std::optional<DoorUnit> unit = selectedUnit(grid)) {
        // If the removed unit is the one picked for download, the choice is dropped too, so that
        // "chosen record" does not keep pointing at a deleted row.
        if (m_chosen == unit)
            m_chosen.reset();
        act(m_lists.remove(*unit));
    }
}

// Both door grids write the same m_chosen, so the last click in either one decides what is sent.
void TfrmUserCard::chooseRow(QTableWidget* grid, bool fromWithdrawn)
{
    Q_UNUSED(fromWithdrawn) // the row's state is read when it is sent
    m_chosen = selectedUnit(grid);
}

// Collects the boxes as typed. Numbers and card lose surrounding spaces, the free texts keep
// theirs, and nothing is validated here; AddCard and EditCard report problems through their
// result.
CardEntry TfrmUserCard::entry() const
{
    CardEntry e;
    e.DongHao = m_building->text().trimmed();
    e.DanYuanHao = m_unit->text().trimmed();
    e.FangHao = m_room->text().trimmed();
    e.CardID = m_card->text().trimmed();
    e.XinMing = m_name->text();
    e.GuanXi = m_relation->text();
    e.DianHua = m_phone->text();
    e.BeiZhu = m_note->text();
    e.ExpDate = m_expiry->date();
    return e;
}

void TfrmUserCard::onAdd()
{
    const CardRegisterResult result = AddCard(m_context.data, entry(), true);
    if (!result.ok) {
        // A failure with an empty message ends quietly. In both cases the boxes keep their
        // content, so the user can correct the entry and try again.
        if (!result.message.isEmpty())
            m_context.prompt().warning(result.message);
        return;
    }
    // After a successful add the card is loaded afresh, so the boxes, record count and door lists
    // come from the stored data and not from what was typed.
    const QString card = m_card->text();
    clearInput();
    m_card->setText(card);
    if (const std::optional<CardNumber> number = CardNumber::parse(card))
        loadCard(*number);
}

void TfrmUserCard::onEdit()
{
    if (m_position < 0 || !m_context.prompt().confirm(kConfirmEditText))
        return;
    // The idx is copied before the edit because reloadRows replaces m_rows and needs it to find
    // the same row again.
    const int idx = m_rows.at(m_position).idx;
    // The row as it was last read goes along with the new entry; the result's changedElsewhere
    // tells whether another station altered it in between.
    const CardRegisterResult result = EditCard(m_context.data, idx, entry(), &m_rows.at(m_position));
    if (!result.ok) {
        if (!result.message.isEmpty())
            m_context.prompt().warning(result.message);
        // Changed on another station: the rows are read again to show it.
        if (result.changedElsewhere)
            reloadRows(idx);
        return;
    }
    // Order matters: without an active search, reloadRows takes the card number from the box that
    // resetCardEntry may clear.
    reloadRows(idx);
    resetCardEntry();
}

// Repeats the current query and stays on the row with this idx if it is still there. With neither
// a search nor a valid number in the card box, nothing changes.
void TfrmUserCard::reloadRows(int idx)
{
    if (m_search) {
        // The resident search stays the current query: it runs again.
        m_rows = SearchCardHolders(m_context.data, *m_search).rows;
        showQuery(idx);
    } else if (const std::optional<CardNumber> number = CardNumber::parse(m_card->text())) {
        m_rows = CardRowsFor(m_context.data, *number);
        m_lists.load(*number);
        showQuery(idx);
    }
}

void TfrmUserCard::onSearchUser()
{
    if (m_downloading)
        return;
    TFormSearchUser search(m_context, this);
    if (search.exec() != QDialog::Accepted)
        return;
    const std::optional<CardSearch> chosen = search.chosen();
    if (!chosen)
        return;
    // The search is remembered so that reloadRows can repeat it after an edit; loading a single
    // card ends it.
    m_search = chosen;
    m_rows = SearchCardHolders(m_context.data, *m_search).rows;
    m_chosen.reset();
    showQuery();
}

void TfrmUserCard::onDelete()
{
    // A card that still has door records is refused before the user is asked to confirm; those
    // records have to be removed first.
    if (HasCardDoors(m_context.data, m_card->text())) {
        m_context.prompt().warning(kCardAuthorisedText);
        return;
    }
    if (m_position < 0 || !m_context.prompt().confirm(kConfirmDeleteCardText))
        return;
    const CardRegisterResult result = DeleteCard(m_context.data, m_rows.at(m_position).idx, &m_rows.at(m_position));
    if (!result.ok) {
        if (!result.message.isEmpty())
            m_context.prompt().warning(result.message);
        if (result.changedElsewhere)
            reloadRows(m_rows.at(m_position).idx);
        return;
    }
    // The deleted row is taken out of m_rows without a new query. showQuery then starts at the
    // first remaining row, or shows the empty state when that was the last one.
    m_rows.removeAt(m_position);
    showQuery();
    resetCardEntry();
}

void TfrmUserCard::onDownload()
{
    // Claims the console's work slot. If another job holds it, the claim tests false, and the
    // warning names the running job without any state having been changed.
    ConsoleWork::Run claim = m_context.work.begin(kCaption);
    if (!claim) {
        m_context.prompt().warning(kBusyText + QLatin1Char('\n')
            + QStringLiteral("正在进行：%1。请等它结束后再下传。").arg(m_context.work.running()));
        return;
    }
    m_context.debugLog.Write(QStringLiteral("下载卡状态======================"));
    // Set before updateButtons so that the door buttons, edit and delete are off for the whole
    // run; the lists must not change while they are being sent.
    m_downloading = true;
    updateButtons();
    DownloadRun run(m_context.ackWait, &m_context.debugLog);
    CardDownloadResult result;
    const int filter = m_filter->checkedId();
    if (filter == 2) {
        // With no row chosen the panel starts with an empty step list, and the empty choice is
        // passed on, leaving it to DownloadChosenRow to produce the result.
        m_panel->begin(
            m_chosen ? QList<DownloadStep> { { 0, m_chosen->building, m_chosen->unit, {} } } : QList<DownloadStep> {});
        result = DownloadChosenRow(m_lists, run, m_chosen, m_panel);
    } else if (m_lists.card()) {
        // The steps cover both lists, authorised doors first and withdrawn ones after them, and
        // give the panel its rows before the first host is contacted.
        const CardSteps steps = BuildCardSteps(*m_lists.card(), m_lists.authorised(), m_lists.withdrawn());
        m_panel->begin(steps.adds + steps.deletes);
        m_succ->setText(QStringLiteral("0"));
        m_fail->setText(QStringLiteral("0"));
        m_stop->setEnabled(true);
        CountingObserver adds(*m_panel, m_succ, m_fail);
        // Deletions report to the panel but get no labels, so the success and failure figures
        // refer to authorised doors, like the total beside them.
        CountingObserver deletes(*m_panel, nullptr, nullptr);
        // The chosen-row case was handled above, so the filter is 0 or 1 here: 0 sends all records
        // and 1 the pending ones.
        result = DownloadCardLists(m_lists, run, filter == 0 ? DownloadFilter::All : DownloadFilter::Pending,
            static_cast<AfterDownload>(m_after->checkedId()), &adds, &deletes);
        m_stop->setEnabled(false);
    } else {
        // Without a loaded card nothing is sent; the text goes out through the same warning at the
        // end as other messages.
        result.message = kNoCardText;
    }
    m_panel->finish();
    // Read again so that the grids show the download flags as they are after the run.
    m_lists.reload();
    // Has to be cleared before updateButtons below, or the buttons would stay disabled. The claim
    // is released before the warning as well, so an open message box does not block other work.
    m_downloading = false;
    claim.end();
    fillLists();
    updateButtons();
    if (!result.message.isEmpty())
        m_context.prompt().warning(result.message);
}

} // namespace desk
