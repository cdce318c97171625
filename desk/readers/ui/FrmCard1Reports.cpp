// The card panel's reports of its search: the found swipes as a CSV file or
// a workbook, and their counts as charts.
#include "FrmCard1.h"

#include "readers/SwipeExport.h"
#include "readers/SwipeStats.h"
#include "readers/ui/TFormSwipeChart.h"

#include "context/DeskContext.h"
#include "data/DataModule.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace desk {

namespace {

// The button belongs to parent, so nothing here deletes it. With auto-default off, Enter pressed
// elsewhere in a surrounding dialog cannot start a report.
QPushButton* reportButton(const QString& name, const QString& caption, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setToolTip(tip);
    return button;
}

} // namespace

// The grid must already be set on a widget, because parentWidget() supplies the parent of the
// buttons. They take column 3: the two exports share row 0 and the chart button sits in row 1, so
// the search fields have to leave those cells free.
void TFrmCard1::addReportButtons(QGridLayout* grid)
{
    QWidget* panel = grid->parentWidget();
    auto* csv = reportButton(QStringLiteral("btnExportCsv"), QStringLiteral("导出CSV"),
        QStringLiteral("把按勾选条件查到的全部刷卡记录导出为CSV文件（GBK编码）"), panel);
    auto* excel = reportButton(QStringLiteral("btnExportExcel"), QStringLiteral("导出Excel"),
        QStringLiteral("把按勾选条件查到的全部刷卡记录导出为Excel工作簿（.xlsx）"), panel);
    auto* chart = reportButton(QStringLiteral("btnChart"), QStringLiteral("统计图表"),
        QStringLiteral("按勾选条件统计每天和每个门口主机的刷卡次数"), panel);
    connect(csv, &QPushButton::clicked, this, [this] { exportSwipes(false); });
    connect(excel, &QPushButton::clicked, this, [this] { exportSwipes(true); });
    connect(chart, &QPushButton::clicked, this, &TFrmCard1::openSwipeChart);
    // Created without a parent; addLayout() below hands it to the grid, which then owns it.
    auto* files = new QHBoxLayout;
    files->addWidget(csv);
    files->addWidget(excel);
    grid->addLayout(files, 0, 3);
    grid->addWidget(chart, 1, 3, Qt::AlignTop);
}

// Exports what the search fields say at the moment of the click, not the rows the table happens to
// show. The order is: check the input, count, ask for a path, write, report the outcome.
void TFrmCard1::exportSwipes(bool excel)
{
    const SwipeSearchQuery query = BuildSwipeSearch(searchInput());
    if (!query.ok) {
        m_context.prompt().warning(kSearchInputError);
        return;
    }
    // Nothing found: say so before the operator picks a file for nothing.
    if (CountFoundSwipes(m_context.data, query) == 0) {
        m_context.prompt().information(kNoSwipesText);
        return;
    }
    // The dates only form the suggested file name. With the date box ticked, 1 to 31 March 2024
    // gives 20240301-20240331; without it the name carries today's date from the context's clock.
    const QString span = m_chkOccur->isChecked() ? m_edtOccur1->date().toString(QStringLiteral("yyyyMMdd"))
            + QLatin1Char('-') + m_edtOccur2->date().toString(QStringLiteral("yyyyMMdd"))
                                                 : m_context.clock().now().date().toString(QStringLiteral("yyyyMMdd"));
    const QString name
        = QStringLiteral("刷卡记录_") + span + (excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
    // Qt may return an empty location; the dialog is then offered the bare file name instead of a
    // full path.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path
        = m_context.prompt().chooseFile({ excel ? QStringLiteral("导出Excel") : QStringLiteral("导出CSV"),
            folder.isEmpty() ? name : QDir(folder).filePath(name),
            excel ? QStringLiteral("Excel 工作簿 (*.xlsx)") : QStringLiteral("CSV 文件 (*.csv)") });
    // No path means no file was chosen, and the export ends without a message.
    if (path.isEmpty())
        return;

    // The export reads row by row; the dialog paints between blocks of rows
    // and its button stops the export (no file is left then).
    QProgressDialog progress(QStringLiteral("正在导出刷卡记录..."), QStringLiteral("停止"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("dlgExportProgress"));
    progress.setWindowTitle(excel ? QStringLiteral("导出Excel") : QStringLiteral("导出CSV"));
    progress.setWindowModality(Qt::WindowModal);
    // An export that is done within half a second ends without the dialog flashing up.
    progress.setMinimumDuration(500);
    // Without this the dialog would reset and hide itself on reaching 1000, before the export has
    // returned.
    progress.setAutoReset(false);
    const SwipeExportResult result = ExportSwipes(m_context.data, query,
        excel ? SwipeExportFormat::Xlsx : SwipeExportFormat::Csv, path, [&progress](qint64 done, qint64 total) {
            progress.setLabelText(QStringLiteral("正在导出刷卡记录：%1 / %2 条").arg(done).arg(total));
            // Progress is scaled to thousandths so that a 64-bit row count fits the int range of
            // the bar: 250 of 2000 rows gives 125. A total of 0 gives 0 instead of a division by
            // zero.
            progress.setValue(static_cast<int>(total > 0 ? done * 1000 / total : 0));
            // The export runs in this thread, so the click on the stop button is only delivered
            // when events are processed here.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    // Closing a QProgressDialog also marks it as cancelled, so the outcome below is read from
    // result and not from wasCanceled().
    progress.close();

    const QString file = QDir::toNativeSeparators(path);
    if (result.ok) {
        QString text = QStringLiteral("导出完成：%1 条刷卡记录\n文件：%2").arg(result.rows).arg(file);
        if (result.unencodable > 0)
            text += QStringLiteral("\n有 %1 个字符（如表情符号）GBK 无法表示，已写为“?”；Excel 文件可保留原样")
                        .arg(result.unencodable);
        if (result.sheets > 1)
            text += QStringLiteral("\n记录超过一张工作表的行数，分在 %1 张工作表中").arg(result.sheets);
        m_context.prompt().information(text);
    } else if (result.empty) {
        // The count above was a separate call made before the file was chosen, so the export can
        // still report that it found nothing.
        m_context.prompt().information(kNoSwipesText);
    } else if (result.stopped) {
        m_context.prompt().information(kExportStoppedText);
    } else {
        // The two-argument arg() fills both places in one pass; a "%2" inside the file name is not
        // taken for a placeholder.
        m_context.prompt().error(QStringLiteral("导出失败，未生成文件\n文件：%1\n%2").arg(file, result.error));
    }
}

// Uses the same search fields and the same input check as the export, so both reports cover the
// same conditions.
void TFrmCard1::openSwipeChart()
{
    const SwipeSearchQuery query = BuildSwipeSearch(searchInput());
    if (!query.ok) {
        m_context.prompt().warning(kSearchInputError);
        return;
    }
    const SwipeStats stats = CountSwipes(m_context.data, query);
    if (!stats.ok) {
        m_context.prompt().error(QStringLiteral("统计失败\n") + stats.error);
        return;
    }
    // A count that succeeded with no swipes gets a message instead of an empty chart window.
    if (stats.total() == 0) {
        m_context.prompt().information(QStringLiteral("没有符合查询条件的刷卡记录，没有可统计的内容"));
        return;
    }
    // Only the text for the chart window; the counting above already used the dates from the
    // query.
    const QString period = m_chkOccur->isChecked() ? m_edtOccur1->date().toString(QStringLiteral("yyyy/MM/dd"))
            + QStringLiteral(" 到 ") + m_edtOccur2->date().toString(QStringLiteral("yyyy/MM/dd"))
                                                   : QStringLiteral("全部记录");
    // stats is declared before the window and therefore outlives it; exec() holds this function
    // until the window is closed.
    TFormSwipeChart window(m_context, stats, period, this);
    window.exec();
}

} // namespace desk
