/*
 * Shows a database migration to the operator, first as a progress box while tables are imported,
 * then as a report of how it ended. The report window is built completely in its constructor from
 * a finished report and keeps no reference to it. The progress box is driven by the observer
 * calls: the start of a table creates or resets it, and the row counts that follow move its bar.
 */
#include "MigrationWindow.h"

#include "widgets/WindowGeometry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

TfrmMigrationReport::TfrmMigrationReport(const MigrationReport& report, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMigrationReport"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);

    auto* files = new QLabel(this);
    files->setObjectName(QStringLiteral("lblFiles"));
    QStringList fileLines { QStringLiteral("旧数据库：%1").arg(report.source) };
    // The copy and the new database are listed only where they exist, so a failed run that kept no
    // copy shows the source line alone.
    if (!report.keptAs.isEmpty())
        fileLines << QStringLiteral("原样保存为：%1").arg(report.keptAs);
    if (report.ok)
        fileLines << QStringLiteral("新数据库：%1").arg(report.target);
    files->setText(fileLines.join(u'\n'));
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(files);

    auto* grid = new QTableWidget(static_cast<int>(report.tables.size()), 5, this);
    grid->setObjectName(QStringLiteral("grdTables"));
    grid->setAccessibleName(QStringLiteral("各表行数"));
    grid->setHorizontalHeaderLabels({ QStringLiteral("表"), QStringLiteral("应有行数"), QStringLiteral("读出行数"),
        QStringLiteral("写入行数"), QStringLiteral("说明") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    for (int r = 0; r < report.tables.size(); ++r) {
        const MigratedTable& t = report.tables[r];
        // The order must follow the header labels above; columns 1 to 3 are the counts, which are
        // right-aligned below.
        const QStringList cells { t.name, QString::number(t.expected), QString::number(t.read),
            QString::number(t.written), t.note };
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 1 && c <= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A table whose counts do not match is red across the whole row, not just in the
            // differing cell.
            if (!t.matches())
                item->setForeground(Qt::red);
            grid->setItem(r, c, item);
        }
    }
    // Widths are measured from the cells, so this has to come after the rows are filled.
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);

    if (!report.notes.isEmpty()) {
        auto* notes = new QListWidget(this);
        notes->setObjectName(QStringLiteral("lstNotes"));
        notes->setAccessibleName(QStringLiteral("说明"));
        // Column and text are filled in by one call, so a cell text that itself contains something
        // like "%4" is shown as it is.
        for (const JetCellNote& n : report.notes)
            notes->addItem(QStringLiteral("表 %1 第 %2 行 %3：%4").arg(n.table).arg(n.row).arg(n.column, n.text));
        notes->setFixedHeight(notes->fontMetrics().height() * 3 + 12);
        layout->addWidget(notes);
    }

    auto* verdict = new QLabel(this);
    verdict->setObjectName(QStringLiteral("lblVerdict"));
    verdict->setWordWrap(true);
    verdict->setText(report.ok ? QStringLiteral("迁移完成：所有表的行数一致。")
                               : QStringLiteral("迁移失败：%1\n当前数据库未作任何改动。").arg(report.error));
    verdict->setStyleSheet(report.ok ? QStringLiteral("color: #006400; font-weight: bold;")
                                     : QStringLiteral("color: #b00000; font-weight: bold;"));
    layout->addWidget(verdict);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(FitClientSize({ 720, 460 }, { 480, 320 }, AvailableArea(parent)));
}

TfrmMigrationReport::~TfrmMigrationReport() = default;

MigrationProgressBox::MigrationProgressBox(QWidget* parent)
    : m_parent(parent)
{
}

// Defined here because the unique_ptr needs the complete QProgressDialog to delete it; the header
// only declares that class.
MigrationProgressBox::~MigrationProgressBox() = default;

void MigrationProgressBox::tableStarted(const QString& table, int rows)
{
    // The box appears with the first table and is reused for the later ones; a migration that
    // never starts a table shows none.
    if (!m_box) {
        m_box = std::make_unique<QProgressDialog>(m_parent);
        m_box->setWindowTitle(QStringLiteral("导入旧数据库"));
        m_box->setCancelButton(nullptr);
        m_box->setMinimumDuration(0);
        m_box->setWindowModality(Qt::ApplicationModal);
        m_box->setMinimumWidth(360);
    }
    m_box->setLabelText(QStringLiteral("正在导入表 %1（%2 行）…").arg(table).arg(rows));
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty table gets 0 to 1.
    m_box->setRange(0, qMax(rows, 1));
    m_box->setValue(0);
    // QProgressDialog by default hides itself on reaching its maximum, so each further table has
    // to show it again.
    m_box->show();
    // Lets the box repaint between steps of the import, while clicks and keys are held back so
    // that no other command can start in the middle of it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MigrationProgressBox::rowsDone(int done, int rows)
{
    if (!m_box)
        return;
    m_box->setRange(0, qMax(rows, 1));
    // The value is held within the range: 120 done of 100 rows shows as 100.
    m_box->setValue(qMin(done, qMax(rows, 1)));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace desk
