#include "TFormSearchUser.h"

#include "context/DeskContext.h"

#include "widgets/StationButton.h"
#include "widgets/WindowGeometry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(640, 520);
constexpr QSize kLeastSize(520, 400);

} // namespace

TFormSearchUser::TFormSearchUser(const DeskContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormSearchUser"));
    setWindowTitle(kCaption);
    auto* root = new QVBoxLayout(this);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* grid = new QGridLayout(box);
    const auto condition = [box, grid](const QString& edit, const QString& check, const QString& caption, int row,
                               int column, int maxLength) {
        Condition c;
        c.check = new QCheckBox(caption, box);
        c.check->setObjectName(check);
        c.edit = new QLineEdit(box);
        c.edit->setObjectName(edit);
        c.edit->setAccessibleName(caption.trimmed().remove(QLatin1Char(':')));
        if (maxLength > 0)
            c.edit->setMaxLength(maxLength);
        grid->addWidget(c.check, row, column);
        grid->addWidget(c.edit, row, column + 1);
        return c;
    };
    m_dongHao
        = condition(QStringLiteral("edtDongHao"), QStringLiteral("chkDongHao"), QStringLiteral("栋号: "), 0, 0, 0);
    m_danYuan
        = condition(QStringLiteral("edtDanYuan"), QStringLiteral("chkDanYuan"), QStringLiteral("单元: "), 0, 2, 0);
    m_fangHao
        = condition(QStringLiteral("edtFangHao"), QStringLiteral("chkFangHao"), QStringLiteral("房号: "), 0, 4, 0);
    m_cardId = condition(QStringLiteral("edtCardID"), QStringLiteral("chkCardID"), QStringLiteral("卡号: "), 1, 0, 10);
    m_name = condition(QStringLiteral("edtName"), QStringLiteral("chkName"), QStringLiteral("姓名: "), 1, 2, 0);
    m_cardId.edit->setToolTip(QStringLiteral("卡号中含有这些数字的卡"));
    m_name.edit->setToolTip(QStringLiteral("姓名中含有这些字的卡"));

    m_swipeInput = new QCheckBox(QStringLiteral("刷卡输入"), box);
    m_swipeInput->setObjectName(QStringLiteral("rzchckbx1"));
    m_swipeInput->setToolTip(QStringLiteral("用桌面读卡器刷卡输入卡号"));
    m_pnl1 = new QLabel(QStringLiteral("请输入卡号..."), box);
    m_pnl1->setObjectName(QStringLiteral("pnl1"));
    m_swipe = new QLineEdit(box);
    m_swipe->setObjectName(QStringLiteral("edtCardId1"));
    m_swipe->setAccessibleName(QStringLiteral("刷卡"));
    m_swipe->setMaxLength(10);
    m_swipe->setEnabled(false);
    m_swipe->setToolTip(QStringLiteral("读卡器在此输入10位卡号"));
    grid->addWidget(m_swipeInput, 2, 0);
    grid->addWidget(m_pnl1, 2, 1);
    grid->addWidget(m_swipe, 2, 2, 1, 2);
    root->addWidget(box);

    auto* buttons = new QHBoxLayout;
    auto* search = MakeButton(
        QStringLiteral("btnSearch"), QStringLiteral("查询"), QStringLiteral("按勾选的条件查询已登记的卡"), this);
    auto* back = MakeButton(QStringLiteral("btnReturn"), QStringLiteral("返回"),
        QStringLiteral("回到发卡窗口，显示查到的卡（点选了一行时只显示该卡）"), this);
    buttons->addWidget(search);
    buttons->addStretch(1);
    buttons->addWidget(back);
    root->addLayout(buttons);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("dbgrdResult"));
    m_grid->setAccessibleName(QStringLiteral("查询结果"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("栋号"), QStringLiteral("单元"), QStringLiteral("房号"),
        QStringLiteral("卡号"), QStringLiteral("姓名") });
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnWidth(column, 64);
    m_grid->setColumnWidth(3, 110);
    root->addWidget(m_grid, 1);

    connect(m_swipeInput, &QCheckBox::toggled, this, &TFormSearchUser::onSwipeInputToggled);
    connect(m_swipe, &QLineEdit::returnPressed, this, &TFormSearchUser::onSwiped);
    connect(search, &QPushButton::clicked, this, &TFormSearchUser::onSearch);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    // The selected row (by click or keys) narrows the choice; the grid
    // taking the focus moves its current cell without selecting, and that
    // narrows nothing.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        m_pick.clicked(rows.isEmpty() ? -1 : rows.front().row());
    });

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);
    m_dongHao.edit->setFocus(Qt::OtherFocusReason);
}

TFormSearchUser::~TFormSearchUser() = default;

void TFormSearchUser::onSwipeInputToggled(bool on)
{
    m_pnl1->setText(on ? QStringLiteral("等待刷卡...") : QStringLiteral("请输入卡号..."));
    m_swipe->setEnabled(on);
    QLineEdit* box = on ? m_swipe : m_cardId.edit;
    box->clear();
    box->setFocus(Qt::OtherFocusReason);
}

void TFormSearchUser::onSwiped()
{
    const SwipedCard read = ReadSwipedCard(m_swipe->text());
    if (!read.card) {
        m_context.prompt().warning(read.message);
        return;
    }
    m_cardId.edit->setText(read.card->text());
    // A swiped card is what the operator searches by.
    m_cardId.check->setChecked(true);
    m_swipe->clear();
    m_swipe->setFocus(Qt::OtherFocusReason);
}

CardSearch TFormSearchUser::conditions() const
{
    const auto value = [](const Condition& c) {
        return c.check->isChecked() ? std::optional<QString>(c.edit->text().trimmed()) : std::nullopt;
    };
    CardSearch s;
    s.DongHao = value(m_dongHao);
    s.DanYuanHao = value(m_danYuan);
    s.FangHao = value(m_fangHao);
    s.CardID = value(m_cardId);
    // A name is matched as typed.
    if (m_name.check->isChecked())
        s.XinMing = m_name.edit->text();
    return s;
}

void TFormSearchUser::onSearch()
{
    const CardSearch search = conditions();
    const CardSearchResult found = SearchCardHolders(m_context.data, search);
    if (!found.ok) {
        m_context.prompt().warning(found.message);
        return;
    }
    m_pick.searched(search, found.rows);
    const QSignalBlocker blocker(m_grid);
    m_grid->clearSelection();
    m_grid->setRowCount(static_cast<int>(found.rows.size()));
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const CardRow& row = found.rows.at(r);
        const QStringList cells { QString::number(row.DongHao), QString::number(row.DanYuanHao),
            QString::number(row.FangHao), row.CardID, row.XinMing };
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    m_grid->setCurrentCell(-1, -1);
}

void TFormSearchUser::done(int result)
{
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
