/*
 * Compares the cards one unit is authorised for on this station with the table its door host
 * holds, and shows the differences in two grids. The constructor builds the window without reading
 * anything; onRead fetches the host's table through ReadUnitTable and hands it to showComparison,
 * which a caller can also feed directly. showComparison keeps its result in m_comparison, and the
 * grids and the summary line are filled from that. Window geometry is restored at the end of
 * construction and saved in done.
 */
#include "TfrmCardCompare.h"

#include "ReadBackRun.h"
#include "context/DeskContext.h"
#include "widgets/WindowGeometry.h"

#include <QBrush>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(860, 520);
constexpr QSize kLeastSize(640, 400);
const QColor kFaultColour(0xC8, 0x00, 0x00);

// Both grids have the same three columns: card, holder and note. They are read-only and select
// whole rows, and with Tab navigation off the Tab key leaves the grid instead of stepping through
// its cells.
QTableWidget* makeGrid(const QString& name, const QString& caption, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 3, parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    grid->setHorizontalHeaderLabels({ QStringLiteral("卡  号"), QStringLiteral("业  主"), QStringLiteral("说  明") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 96);
    grid->setColumnWidth(1, 80);
    return grid;
}

// Refills the grid from scratch. The table owns its items, and setItem deletes the one it
// replaces, so repeated fills do not leak; an empty list sets zero rows and clears the grid.
void fill(QTableWidget* grid, const QList<CompareRow>& rows)
{
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(rows[i].cardId));
        grid->setItem(i, 1, new QTableWidgetItem(rows[i].holder));
        auto* note = new QTableWidgetItem(rows[i].note);
        note->setForeground(QBrush(kFaultColour));
        grid->setItem(i, 2, note);
    }
}

// Adding the grid to the box's layout makes the box its parent, whatever parent makeGrid gave it.
QWidget* framed(const QString& title, QTableWidget* grid, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(grid);
    return box;
}

} // namespace

// The context is kept by reference and must outlive the dialog. The building and unit are fixed
// here, so one window compares one unit.
TfrmCardCompare::TfrmCardCompare(const DeskContext& context, int building, int unit, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_building(building)
    , m_unit(unit)
{
    setObjectName(QStringLiteral("TfrmCardCompare"));
    setWindowTitle(QStringLiteral("对帐：栋号 %1  单元号 %2").arg(building).arg(unit));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_read = new QPushButton(QStringLiteral("读取终端卡表"), this);
    m_read->setObjectName(QStringLiteral("btnRead"));
    m_read->setToolTip(QStringLiteral("从门口主机读回卡表并与本机的授权比较，不改动本机数据"));
    // Without this, a QDialog button is auto-default and Enter could start a read from the host.
    // With the Tab-only focus policy, clicking it does not move the focus either.
    m_read->setAutoDefault(false);
    m_read->setFocusPolicy(Qt::TabFocus);
    m_read->setMinimumWidth(m_read->sizeHint().width() + 24);
    top->addWidget(m_read);
    m_summary = new QLabel(QStringLiteral("尚未读取终端卡表"), this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setWordWrap(true);
    top->addWidget(m_summary, 1);
    layout->addLayout(top);

    auto* lists = new QHBoxLayout;
    m_stationOnly = makeGrid(QStringLiteral("grdStationOnly"), QStringLiteral("本机授权、终端没有的卡"), this);
    m_hostOnly = makeGrid(QStringLiteral("grdHostOnly"), QStringLiteral("终端有、本机没有授权的卡"), this);
    lists->addWidget(framed(QStringLiteral("本机授权、终端没有的卡"), m_stationOnly, this));
    lists->addWidget(framed(QStringLiteral("终端有、本机没有授权的卡"), m_hostOnly, this));
    layout->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(m_read, &QPushButton::clicked, this, &TfrmCardCompare::onRead);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The fitted size comes first and serves as the default; RestoreWindowGeometry runs last so
    // that a saved geometry can replace it.
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(parent)));
    setMinimumSize(kLeastSize);
    RestoreWindowGeometry(this);
}

// Replaces the previous comparison and refills both grids before looking at the outcome, so rows
// of an earlier read do not stay beside a new summary.
void TfrmCardCompare::showComparison(const ReadBackResult& read)
{
    m_comparison = CompareUnit(m_context.data, read);
    fill(m_stationOnly, m_comparison.stationOnly);
    fill(m_hostOnly, m_comparison.hostOnly);
    if (!m_comparison.ok) {
        m_summary->setText(QStringLiteral("本机授权读取失败"));
        return;
    }
    QString text = QStringLiteral("终端读取 %1 张卡，双方一致 %2 张；本机有终端没有 %3 张，终端有本机没有 %4 张")
                       .arg(read.cards.size())
                       .arg(m_comparison.matched)
                       .arg(m_comparison.stationOnly.size())
                       .arg(m_comparison.hostOnly.size());
    // An incomplete table cannot prove that a card is missing on the host, so the summary says the
    // left list is not comparable. Just the first line of the read message is quoted: "A\nB" gives
    // "A".
    if (!m_comparison.complete)
        text += QStringLiteral("\n终端卡表没有读完整（%1），左栏无法比较")
                    .arg(read.message.section(QLatin1Char('\n'), 0, 0));
    m_summary->setText(text);
    m_summary->setStyleSheet(m_comparison.complete ? QString() : QStringLiteral("color: #C80000;"));
}

void TfrmCardCompare::onRead()
{
    // Disabled for the length of the read, so that a second one cannot be started from this
    // button.
    m_read->setEnabled(false);
    const ReadBackResult read = ReadUnitTable(m_context, m_building, m_unit, this);
    m_read->setEnabled(true);
    // A negative count means there is no table to compare, and the earlier comparison stays on
    // show. Zero is a valid, empty table and is compared.
    if (read.count >= 0)
        showComparison(read);
}

// QDialog sends accept, reject and the title bar's close through done, so the geometry is saved
// here once for all of them.
void TfrmCardCompare::done(int result)
{
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
