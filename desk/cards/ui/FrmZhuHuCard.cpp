/*
 * Shows registered cards in a grid beside two stacked panels, one with search conditions and one
 * with the boxes of a single card. search() turns the ticked conditions into a query and refills
 * the grid; selecting a row reads that card from the database into the edit boxes and keeps it in
 * m_loaded. Edit and single delete hand that copy to the register functions along with the row's
 * idx, which is stored unseen in the first cell. The constructor leaves the grid empty, so enter()
 * has to be called when the frame is shown.
 */
#include "FrmZhuHuCard.h"

#include "cards/Cards.h"
#include "context/DeskContext.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {

namespace {

// Lies in the range Qt leaves to applications, so the idx sits beside the cell's text without
// being displayed.
constexpr int kIdxRole = Qt::UserRole + 1;
// The numeric search boxes take at most this many characters.
constexpr int kNumberBoxLength = 10;
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Enter in a box moves on or does the box's work; no button may take it as
// well, so none is a default button.
QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Inside a QDialog a push button is auto-default from the start, so the flag has to be cleared
    // explicitly.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* box(const char* name, const QString& accessibleName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(accessibleName);
    return e;
}

// Keeps "not asked" apart from "asked with empty text": an unticked box gives nullopt whatever was
// typed, a ticked one gives its text even when that is empty.
std::optional<QString> ticked(const QCheckBox* check, const QLineEdit* edit)
{
    if (!check->isChecked())
        return std::nullopt;
    return edit->text();
}

} // namespace

TfrmZhuHuCard::TfrmZhuHuCard(const DeskContext& context, QWidget* parent)
    : QFrame(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmZhuHuCard"));
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    buildGrid();
    left->addWidget(m_grid, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblSearchCount"));
    left->addWidget(m_count);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* switches = new QHBoxLayout;
    QPushButton* toSearch = button("btnSearch", QStringLiteral("筛选"), this);
    QPushButton* toEdit = button("btn2", QStringLiteral("编辑"), this);
    switches->addWidget(toSearch);
    switches->addWidget(toEdit);
    right->addLayout(switches);
    m_panels = new QStackedWidget(this);
    m_searchPanel = buildSearchPanel();
    m_editPanel = buildEditPanel();
    m_panels->addWidget(m_searchPanel);
    m_panels->addWidget(m_editPanel);
    right->addWidget(m_panels, 1);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    rightBox->setFixedWidth(330);
    layout->addWidget(rightBox);

    connect(toSearch, &QPushButton::clicked, this, [this] { m_panels->setCurrentWidget(m_searchPanel); });
    connect(toEdit, &QPushButton::clicked, this, [this] {
        m_panels->setCurrentWidget(m_editPanel);
        m_edtDongHao->setFocus();
    });
    // These come last because they write to the model, the count label and the edit boxes, which
    // must all exist by now. The count then reads 0.
    showRows({});
    onClear();
}

TfrmZhuHuCard::~TfrmZhuHuCard() = default;

void TfrmZhuHuCard::buildGrid()
{
    m_model = new QStandardItemModel(this);
    // The order of these eight labels is the order in which showRows() fills the cells; change
    // both together.
    m_model->setHorizontalHeaderLabels(
        { QStringLiteral("栋号"), QStringLiteral("单元"), QStringLiteral("房号"), QStringLiteral("业  主"),
            QStringLiteral("联系电话"), QStringLiteral("有效期"), QStringLiteral("卡  号"), QStringLiteral("备  注") });
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgrd1"));
    m_grid->setAccessibleName(QStringLiteral("登记卡列表"));
    // setModel() also gives the view a new selection model, so the connection to selectionModel()
    // has to be made after it.
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next widget instead of walking from cell to cell.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Seven widths for eight columns: the last one, the remark, stretches over what is left.
    const int widths[] = { 44, 44, 54, 90, 110, 84, 92 };
    for (int c = 0; c < 7; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    connect(
        m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmZhuHuCard::onCurrentRowChanged);
}

QWidget* TfrmZhuHuCard::buildSearchPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("rzpnlSearch"));
    auto* grid = new QGridLayout(panel);
    int row = 0;
    // Takes the member pointers by reference, so that it creates the widgets and fills the members
    // in one go. The number flag only limits the length; it does not keep letters out.
    const auto add = [&](QCheckBox*& check, const char* checkName, QLineEdit*& edit, const char* editName,
                         const QString& caption, bool number) {
        check = new QCheckBox(caption, panel);
        check->setObjectName(QLatin1String(checkName));
        edit = box(editName, caption, panel);
        if (number)
            edit->setMaxLength(kNumberBoxLength);
        grid->addWidget(check, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    };
    add(m_chkDongHao2, "chkDongHao2", m_edtDongHao2, "edtDongHao2", QStringLiteral("栋  号"), true);
    add(m_chkDanYuan2, "chkDanYuan2", m_edtDanYuan2, "edtDanYuan2", QStringLiteral("单元号"), true);
    add(m_chkFangHao2, "chkFangHao2", m_edtFangHao2, "edtFangHao2", QStringLiteral("房  号"), true);
    add(m_chkCardID2, "chkCardID2", m_edtCardID2, "edtCardID2", QStringLiteral("卡  号"), false);
    add(m_chkName2, "chkName2", m_edtName2, "edtName2", QStringLiteral("业  主"), false);
    add(m_chkDianHua2, "chkDianHua2", m_edtDianHua2, "edtDianHua2", QStringLiteral("联系电话"), false);
    m_edtCardID2->setToolTip(QStringLiteral("刷卡或输入卡号后回车，卡号转为10位"));

    auto* buttons = new QHBoxLayout;
    QPushButton* find = button("btn1", QStringLiteral("查找"), panel);
    QPushButton* empty = button("BitBtn8", QStringLiteral("清空"), panel);
    empty->setToolTip(QStringLiteral("清空六个查询条件"));
    buttons->addWidget(find);
    buttons->addWidget(empty);
    // The six conditions take rows 0 to 5, so the buttons span both columns of row 6, and the
    // stretch on row 7 pushes everything to the top.
    grid->addLayout(buttons, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    connect(find, &QPushButton::clicked, this, [this] { search(); });
    // Empties the texts only. The ticks stay, and a condition still ticked goes into the next
    // search with empty text.
    connect(empty, &QPushButton::clicked, this, [this] {
        for (QLineEdit* e : { m_edtDongHao2, m_edtDanYuan2, m_edtFangHao2, m_edtCardID2, m_edtName2, m_edtDianHua2 })
            e->clear();
    });
    // Without a next widget the focus stays in the box. Enter only normalises the number here; it
    // does not start the search.
    connect(m_edtCardID2, &QLineEdit::returnPressed, this, [this] { onCardEnter(m_edtCardID2, nullptr); });
    return panel;
}

QWidget* TfrmZhuHuCard::buildEditPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("rzpnlEdit"));
    auto* outer = new QVBoxLayout(panel);
    auto* form = new QFormLayout;
    const auto add = [&](QLineEdit*& edit, const char* name, const QString& caption) {
        edit = box(name, caption, panel);
        auto* label = new QLabel(caption + QStringLiteral("："), panel);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    add(m_edtDongHao, "edtDongHao", QStringLiteral("栋  号"));
    add(m_edtDanYuanHao, "edtDanYuanHao", QStringLiteral("单元号"));
    add(m_edtFangHao, "edtFangHao", QStringLiteral("房  号"));
    add(m_edtName, "edtName", QStringLiteral("业  主"));
    add(m_edtDianHua, "edtDianHua", QStringLiteral("联系电话"));
    add(m_edtCardID, "edtCardID", QStringLiteral("卡  号"));
    add(m_edtBeiZhu, "edtBeiZhu", QStringLiteral("备  注"));
    m_edtCardID->setToolTip(QStringLiteral("刷卡或输入卡号后回车，卡号转为10位"));

    m_dtp1 = new QDateEdit(panel);
    m_dtp1->setObjectName(QStringLiteral("dtp1"));
    m_dtp1->setAccessibleName(QStringLiteral("有效期"));
    m_dtp1->setDisplayFormat(kDateFormat);
    m_dtp1->setCalendarPopup(true);
    m_chkNoExpiry = new QCheckBox(QStringLiteral("长期有效"), panel);
    m_chkNoExpiry->setObjectName(QStringLiteral("chkNoExpiry"));
    m_chkNoExpiry->setToolTip(QStringLiteral("不设有效期：此卡不过期"));
    auto* expiry = new QHBoxLayout;
    expiry->addWidget(m_dtp1, 1);
    expiry->addWidget(m_chkNoExpiry);
    auto* expiryLabel = new QLabel(QStringLiteral("有效期："), panel);
    expiryLabel->setBuddy(m_dtp1);
    form->addRow(expiryLabel, expiry);
    outer->addLayout(form);
    // While "no expiry" is ticked the date cannot be changed, and readEntry() ignores it.
    connect(m_chkNoExpiry, &QCheckBox::toggled, m_dtp1, &QWidget::setDisabled);

    auto* buttons = new QGridLayout;
    QPushButton* add2 = button("BitBtn2", QStringLiteral("增加"), panel);
    QPushButton* edit = button("BitBtn3", QStringLiteral("修改"), panel);
    QPushButton* remove = button("BitBtn4", QStringLiteral("删除"), panel);
    QPushButton* clear = button("btnClear", QStringLiteral("清空"), panel);
    buttons->addWidget(add2, 0, 0);
    buttons->addWidget(edit, 0, 1);
    buttons->addWidget(remove, 1, 0);
    buttons->addWidget(clear, 1, 1);
    outer->addLayout(buttons);

    m_chkDelSearch = new QCheckBox(QStringLiteral("批量删除查询的记录"), panel);
    m_chkDelSearch->setObjectName(QStringLiteral("chkDelSearch"));
    m_chkDelSearch->setToolTip(QStringLiteral("“删除”将删除按查询条件找到的全部记录"));
    m_lbl10 = new QLabel(QStringLiteral("请输入“yes”确认码"), panel);
    m_lbl10->setObjectName(QStringLiteral("lbl10"));
    m_edtConfim = box("edtConfim", QStringLiteral("确认码"), panel);
    m_lbl10->setBuddy(m_edtConfim);
    outer->addWidget(m_chkDelSearch);
    outer->addWidget(m_lbl10);
    outer->addWidget(m_edtConfim);
    outer->addStretch(1);
    // The check box starts unticked and so sends no toggled signal. This call hides the
    // confirmation label and box from the start, and needs both to exist.
    onDelSearchToggled(false);

    connect(add2, &QPushButton::clicked, this, &TfrmZhuHuCard::onAdd);
    connect(edit, &QPushButton::clicked, this, &TfrmZhuHuCard::onEdit);
    connect(remove, &QPushButton::clicked, this, &TfrmZhuHuCard::onDelete);
    connect(clear, &QPushButton::clicked, this, &TfrmZhuHuCard::onClear);
    connect(m_chkDelSearch, &QCheckBox::toggled, this, &TfrmZhuHuCard::onDelSearchToggled);

    // Enter moves through the boxes in the order a form is filled in; the
    // card box first puts the number in its 10-digit form.
    const QList<QLineEdit*> chain
        = { m_edtDongHao, m_edtDanYuanHao, m_edtFangHao, m_edtName, m_edtDianHua, m_edtCardID, m_edtBeiZhu };
    // The modulo closes the ring: from the remark, index 6, (6 + 1) % 7 gives 0, the building box.
    // The card box at index 5 hands the remark box to onCardEnter(), which moves there only if the
    // number is valid.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QLineEdit* from = chain.at(i);
        QLineEdit* next = chain.at((i + 1) % chain.size());
        if (from == m_edtCardID)
            connect(from, &QLineEdit::returnPressed, this, [this, next] { onCardEnter(m_edtCardID, next); });
        else
            connect(from, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    return panel;
}

// The search runs before the grid gets the focus, because a grid that gains the focus may make a
// row current, and that loads the card into the edit boxes.
void TfrmZhuHuCard::enter()
{
    m_panels->setCurrentWidget(m_searchPanel);
    search();
    m_grid->setFocus();
}

// Reads the boxes as they stand at the moment of the call. Both search() and the mass deletion
// take their conditions from here.
CardSearch TfrmZhuHuCard::readSearch() const
{
    CardSearch s;
    s.DongHao = ticked(m_chkDongHao2, m_edtDongHao2);
    s.DanYuanHao = ticked(m_chkDanYuan2, m_edtDanYuan2);
    s.FangHao = ticked(m_chkFangHao2, m_edtFangHao2);
    s.CardID = ticked(m_chkCardID2, m_edtCardID2);
    s.XinMing = ticked(m_chkName2, m_edtName2);
    s.DianHua = ticked(m_chkDianHua2, m_edtDianHua2);
    return s;
}

// Hands over the texts as typed, without trimming or checking. ExpDate stays unset when "no
// expiry" is ticked.
CardEntry TfrmZhuHuCard::readEntry() const
{
    CardEntry e;
    e.DongHao = m_edtDongHao->text();
    e.DanYuanHao = m_edtDanYuanHao->text();
    e.FangHao = m_edtFangHao->text();
    e.CardID = m_edtCardID->text();
    e.XinMing = m_edtName->text();
    e.DianHua = m_edtDianHua->text();
    e.BeiZhu = m_edtBeiZhu->text();
    // The frame has no relation box: GuanXi stays as stored.
    if (!m_chkNoExpiry->isChecked())
        e.ExpDate = m_dtp1->date();
    return e;
}

// On failure the grid keeps the rows it had and the result is false, so that callers do not go on
// to select in a list that was not refreshed. A failure without a message shows no warning.
bool TfrmZhuHuCard::search()
{
    const CardSearchResult found = SearchCards(m_context.data, readSearch());
    if (!found.ok) {
        if (!found.message.isEmpty())
            m_context.prompt().warning(found.message);
        return false;
    }
    showRows(found.rows);
    return true;
}

void TfrmZhuHuCard::showRows(const QList<CardRow>& rows)
{
    // Removes the rows but keeps the header labels, which clear() on the model would drop as well.
    // With the rows goes the current index, so currentIdx() gives 0 until a row is selected again.
    m_model->removeRows(0, m_model->rowCount());
    for (const CardRow& r : rows) {
        QList<QStandardItem*> items;
        for (const QString& text :
            { QString::number(r.DongHao), QString::number(r.DanYuanHao), QString::number(r.FangHao), r.XinMing,
                r.DianHua, r.ExpDate ? r.ExpDate->toString(kDateFormat) : QString(), r.CardID, r.BeiZhu })
            items.append(new QStandardItem(text));
        // Only column 0 carries the idx, so lookups go to that column whichever cell is current. A
        // card without an expiry date shows an empty cell in its column.
        items.first()->setData(r.idx, kIdxRole);
        m_model->appendRow(items);
    }
    m_count->setText(QStringLiteral("找到符合条件的记录：%1条").arg(rows.size()));
}

// Returns the copy read on selection only if it belongs to idx, otherwise null. The pointer leads
// into m_loaded and so should not be kept beyond the next change of selection.
const CardRow* TfrmZhuHuCard::loadedFor(int idx) const
{
    return m_loaded && m_loaded->idx == idx ? &*m_loaded : nullptr;
}

// 0 stands for "no row selected"; callers test for it before they act.
int TfrmZhuHuCard::currentIdx() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return 0;
    return m_model->index(current.row(), 0).data(kIdxRole).toInt();
}

// Making the row current fires onCurrentRowChanged(), which reads the card again and refills the
// boxes. If idx is not in the grid, for instance because an edit moved the card out of the search
// conditions, nothing is selected.
void TfrmZhuHuCard::selectIdx(int idx)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row, 0).data(kIdxRole).toInt() == idx) {
            m_grid->setCurrentIndex(m_model->index(row, 0));
            m_grid->scrollTo(m_model->index(row, 0));
            return;
        }
    }
}

// Every box shows the selected row, an empty one where the row holds nothing,
// so no value of an earlier row is left behind to be written into this one.
void TfrmZhuHuCard::onCurrentRowChanged()
{
    const int idx = currentIdx();
    // Happens when showRows() empties the grid. The boxes and m_loaded are left alone then.
    if (idx == 0)
        return;
    // The row the edit and delete act on is the one the operator sees marked,
    // also when the grid took it by gaining the focus.
    m_grid->selectRow(m_grid->currentIndex().row());
    // Read from the database and not from the cells, so the boxes and the copy kept for edit and
    // delete hold what is stored now, which may be newer than the last search.
    const auto row = CardRowByIdx(m_context.data, idx);
    // Assigned before the test, so a card deleted meanwhile empties m_loaded and loadedFor() gives
    // null for it.
    m_loaded = row;
    if (!row)
        return;
    m_edtDongHao->setText(QString::number(row->DongHao));
    m_edtDanYuanHao->setText(QString::number(row->DanYuanHao));
    m_edtFangHao->setText(QString::number(row->FangHao));
    m_edtName->setText(row->XinMing);
    m_edtDianHua->setText(row->DianHua);
    m_edtCardID->setText(row->CardID);
    m_edtBeiZhu->setText(row->BeiZhu);
    m_chkNoExpiry->setChecked(!row->ExpDate);
    // A date box cannot be empty, so a card without expiry gets kClearedExpiry as a filler; the
    // tick set just before keeps readEntry() from taking it as a date.
    m_dtp1->setDate(row->ExpDate.value_or(kClearedExpiry));
}

// A refused number stays in the box for correction and the focus returns to it. A valid one is
// replaced by its normalised form before the focus moves on.
void TfrmZhuHuCard::onCardEnter(QLineEdit* box, QWidget* next)
{
    const auto normalised = NormaliseCardID(box->text());
    if (!normalised) {
        m_context.prompt().warning(kBadCardEntryText);
        box->setFocus();
        return;
    }
    box->setText(*normalised);
    if (next)
        next->setFocus();
}

// Does nothing for a success, nor for a refusal that carries no text, so it can be called after
// every operation.
void TfrmZhuHuCard::showRefusal(const CardRegisterResult& result)
{
    if (!result.ok && !result.message.isEmpty())
        m_context.prompt().warning(result.message);
}

void TfrmZhuHuCard::onAdd()
{
    const CardRegisterResult added = AddCard(m_context.data, readEntry());
    showRefusal(added);
    // A refused entry stays in the boxes to be corrected; once written (or
    // failed in the database) the panel is emptied for the next card.
    if (!added.ok && added.message != kWriteErrorText)
        return;
    onClear();
    // Uses the conditions currently ticked, so the new card is listed only if it matches them.
    search();
}

void TfrmZhuHuCard::onEdit()
{
    // Taken before the search, which rebuilds the grid and loses the selection.
    const int idx = currentIdx();
    if (idx == 0)
        return;
    if (!m_context.prompt().confirm(kConfirmEditText))
        return;
    const CardRegisterResult edited = EditCard(m_context.data, idx, readEntry(), loadedFor(idx));
    showRefusal(edited);
    // The search also runs after a refusal, so a change made elsewhere becomes visible. Selecting
    // the row again then replaces the typed values with the stored ones.
    if (search())
        selectIdx(idx);
}

void TfrmZhuHuCard::onDelete()
{
    // A row must be selected for the mass deletion too, although that goes by the search
    // conditions.
    if (currentIdx() == 0)
        return;
    CardRegisterResult result;
    if (m_chkDelSearch->isChecked()) {
        // The code must match exactly: "YES" or "yes " is refused. It is checked before the
        // confirmation prompt, and both early exits leave the tick and the code as they are.
        if (m_edtConfim->text() != QStringLiteral("yes")) {
            m_context.prompt().warning(kConfirmCodeText);
            return;
        }
        if (!m_context.prompt().confirm(kConfirmDeleteAllText, PromptIcon::Warning))
            return;
        // The conditions are read from the search panel now, so boxes changed since the last
        // search decide what is deleted, not the rows in the grid.
        result = DeleteSearchedCards(m_context.data, readSearch(), m_edtConfim->text());
    } else {
        if (!m_context.prompt().confirm(kConfirmDeleteOneText, PromptIcon::Warning))
            return;
        result = DeleteCard(m_context.data, currentIdx(), loadedFor(currentIdx()));
    }
    showRefusal(result);
    // Also runs after a refusal, so every attempt that reached the register ends with mass
    // deletion switched off and the code emptied.
    onClear();
    search();
}

// Resets the edit panel only: the grid keeps its selection and m_loaded its card.
void TfrmZhuHuCard::onClear()
{
    for (QLineEdit* e :
        { m_edtDongHao, m_edtDanYuanHao, m_edtFangHao, m_edtName, m_edtDianHua, m_edtCardID, m_edtBeiZhu })
        e->clear();
    // Unticking makes the date box usable again. A card added straight after clearing therefore
    // gets kClearedExpiry as its date, unless the date is changed or "no expiry" is ticked.
    m_chkNoExpiry->setChecked(false);
    m_dtp1->setDate(kClearedExpiry);
    // If the box was ticked, this also hides the confirmation label and box through
    // onDelSearchToggled().
    m_chkDelSearch->setChecked(false);
    // A "yes" left standing would arm the next mass deletion.
    m_edtConfim->clear();
}

// The confirmation code matters only for mass deletion, so its label and box are shown just while
// that is ticked.
void TfrmZhuHuCard::onDelSearchToggled(bool on)
{
    m_lbl10->setVisible(on);
    m_edtConfim->setVisible(on);
}

} // namespace desk
