/*
 * Lists the buildings' names in a grid and sets or deletes the name of the building typed beside
 * it. Picking a row only copies its name and building into the two fields; both changes act on
 * what the fields hold, not on the selection. A successful change clears the fields and reads the
 * whole list again, while a refused one leaves the typed text in place for correcting.
 */
#include "FormXiaoQuMing.h"

#include "directory/CommunityNames.h"

#include "context/DeskContext.h"
#include "widgets/StationButton.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(620, 420);
constexpr QSize kLeastSize(480, 300);

} // namespace

// The context is kept by reference and must outlive the dialog. The list is read in here, so a
// failed read warns before the window is shown.
TFormXiaoQuMing::TFormXiaoQuMing(const DeskContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormXiaoQuMing"));
    setWindowTitle(kCaption);
    auto* root = new QHBoxLayout(this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgrdXiaoQu"));
    m_grid->setAccessibleName(QStringLiteral("小区名称列表"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next control instead of stepping through its cells.
    m_grid->setTabKeyNavigation(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // showRow relies on this column order: it takes the name from column 1 and the building from
    // column 2.
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("序号"), QStringLiteral("小区名称"), QStringLiteral("栋号") });
    // Has to precede the header settings and the connection to the selection model: the header has
    // no sections to size before the model brings its columns, and setModel gives the view a new
    // selection model.
    m_grid->setModel(m_model);
    // The name takes the room the numbers leave.
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setColumnWidth(0, 56);
    m_grid->setColumnWidth(2, 64);
    root->addWidget(m_grid, 3);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_edt1 = new QLineEdit(this);
    m_edt1->setObjectName(QStringLiteral("edt1"));
    m_edt1->setAccessibleName(QStringLiteral("小区名称"));
    m_edt2 = new QLineEdit(this);
    m_edt2->setObjectName(QStringLiteral("edt2"));
    m_edt2->setAccessibleName(QStringLiteral("栋号"));
    m_edt2->setToolTip(QStringLiteral("栋号是一个整数；每栋楼只有一个小区名称"));
    form->addRow(QStringLiteral("小区名称："), m_edt1);
    form->addRow(QStringLiteral("栋号："), m_edt2);
    right->addLayout(form);

    m_delete = MakeButton(
        QStringLiteral("btnDelete"), QStringLiteral("删除"), QStringLiteral("删除“栋号”框中这栋楼的小区名称"), this);
    auto* update = MakeButton(QStringLiteral("btnUpdate"), QStringLiteral("更新"),
        QStringLiteral("把“栋号”框中这栋楼的小区名称设为“小区名称”框中的名称（新增或改名）"), this);
    auto* exit = MakeButton(QStringLiteral("btnExit"), QStringLiteral("退出"), {}, this);
    for (QPushButton* b : { m_delete, update, exit })
        right->addWidget(b);
    right->addStretch(1);
    root->addLayout(right, 2);

    // The selected row (click or keys) fills the fields; the grid taking the
    // focus moves its current cell without selecting and leaves what was typed.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            showRow(rows.front().row());
    });
    // Needed beside selectionChanged: clicking the row that is already selected changes no
    // selection, yet should bring its values back over typed text.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) { showRow(index.row()); });
    connect(update, &QPushButton::clicked, this, &TFormXiaoQuMing::onUpdate);
    connect(m_delete, &QPushButton::clicked, this, &TFormXiaoQuMing::onDelete);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves from the name to the building, and there does "更新".
    connect(m_edt1, &QLineEdit::returnPressed, m_edt2, [this] { m_edt2->setFocus(Qt::OtherFocusReason); });
    connect(m_edt2, &QLineEdit::returnPressed, this, &TFormXiaoQuMing::onUpdate);

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    // Comes after resize so that a stored geometry replaces the default size.
    RestoreWindowGeometry(this);

    m_edt1->clear();
    m_edt2->clear();
    fill();
    m_edt1->setFocus(Qt::OtherFocusReason);
}

TFormXiaoQuMing::~TFormXiaoQuMing() = default;

void TFormXiaoQuMing::fill()
{
    const CommunityNameList list = ListCommunityNames(m_context.data);
    // Filling the grid moves its current row: that is not the operator's pick.
    const QSignalBlocker blocker(m_grid->selectionModel());
    // Dropping the rows also deletes their items, which the model owns. A failed read therefore
    // leaves an empty grid rather than names that may be out of date.
    m_model->setRowCount(0);
    if (!list.ok) {
        m_context.prompt().warning(QStringLiteral("执行错误：") + list.error, PromptButtons::Ok);
        return;
    }
    for (const CommunityName& row : list.rows) {
        QList<QStandardItem*> items { new QStandardItem(QString::number(row.idx)), new QStandardItem(row.XiaoQuMing),
            new QStandardItem(QString::number(row.DongHao)) };
        m_model->appendRow(items);
    }
    // Leaves no row selected or current, so whichever row the operator picks next counts as a
    // change and fills the fields.
    m_grid->selectionModel()->clear();
    m_delete->setEnabled(m_model->rowCount() > 0);
}

// A row outside the model is ignored, because item() returns null there and would be dereferenced.
void TFormXiaoQuMing::showRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_edt1->setText(m_model->item(row, 1)->text());
    m_edt2->setText(m_model->item(row, 2)->text());
}

void TFormXiaoQuMing::afterChange()
{
    m_edt1->clear();
    m_edt2->clear();
    fill();
    m_edt1->setFocus(Qt::OtherFocusReason);
}

// The raw text goes to UpdateCommunityName, whose result decides. A failure without a message ends
// quietly, with the fields and the grid untouched.
void TFormXiaoQuMing::onUpdate()
{
    const RegisterResult result = UpdateCommunityName(m_context.data, m_edt1->text(), m_edt2->text());
    if (!result.ok) {
        if (!result.message.isEmpty())
            m_context.prompt().warning(result.message);
        return;
    }
    afterChange();
}

void TFormXiaoQuMing::onDelete()
{
    // Checked here as well as by the button's state, since fill returns before setting that state
    // when the list cannot be read.
    if (m_model->rowCount() == 0)
        return;
    // A building that is no number is refused before the question.
    if (!ParseCommunityBuilding(m_edt2->text())) {
        m_context.prompt().warning(BadCommunityBuildingText(m_edt2->text()));
        return;
    }
    if (!m_context.prompt().confirm(kConfirmDeleteCommunityText, PromptIcon::Warning))
        return;
    // The building is taken from the field, so the typed one loses its name even when another row
    // is selected.
    const RegisterResult result = DeleteCommunityName(m_context.data, m_edt2->text());
    if (!result.ok) {
        if (!result.message.isEmpty())
            m_context.prompt().warning(result.message);
        return;
    }
    afterChange();
}

// QDialog's accept and reject both end here, so the geometry is stored either way; it is taken
// before the base class closes the window.
void TFormXiaoQuMing::done(int result)
{
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
