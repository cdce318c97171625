/*
 * Runs the address-table window: the workbook path chosen with Open goes to the reader on Import,
 * the rows it returns are appended to the table widget, and Export encodes what the widget holds
 * and writes it out. Because rows() reads the widget back each time, successive imports add up
 * until Clear. Messages and file dialogs go through m_prompt and reading through m_reader, which
 * point at the dialog's own objects unless a caller substitutes others.
 */
#include "CMakeAddressListDlg.h"

#include "BoxPrompt.h"
#include "ImportReport.h"
#include "SheetGrid.h"
#include "WindowLook.h"
#include "WorkbookReader.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brindle {

namespace {

// Used for both restoring and saving; the two calls must keep sharing it or a saved geometry is
// not found again.
const QString geometryKey = QStringLiteral("maker/geometry");

QPushButton* makeButton(QWidget* parent, int id, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("IDC_%1").arg(id));
    // Buttons inside a QDialog are auto-default unless told otherwise, which would let Enter press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CMakeAddressListDlg::CMakeAddressListDlg(QWidget* parent)
    : QDialog(parent)
    , m_ownPrompt(std::make_unique<BoxPrompt>(this))
    , m_ownReader(std::make_unique<WorkbookAddressReader>())
{
    m_prompt = m_ownPrompt.get();
    m_reader = m_ownReader.get();
    buildControls();
}

// Defaulted here because the header only forward-declares Prompt and AddressSheetReader, and
// unique_ptr needs the complete types to delete them.
CMakeAddressListDlg::~CMakeAddressListDlg() = default;

// A prompt passed in must stay alive until it is replaced or the dialog is destroyed. Null falls
// back to the owned one, so the handlers use m_prompt without a check.
void CMakeAddressListDlg::setPrompt(Prompt* prompt)
{
    m_prompt = prompt ? prompt : m_ownPrompt.get();
}

void CMakeAddressListDlg::setReader(AddressSheetReader* reader)
{
    m_reader = reader ? reader : m_ownReader.get();
}

void CMakeAddressListDlg::setSettings(QSettings* settings)
{
    m_settings = settings;
    RestoreWindow(*this, m_settings, geometryKey, size());
}

// accept(), reject() and closing the visible window all arrive here, so the geometry is saved in
// one place, before the base class hides the dialog.
void CMakeAddressListDlg::done(int result)
{
    SaveWindow(*this, m_settings, geometryKey);
    QDialog::done(result);
}

void CMakeAddressListDlg::buildControls()
{
    setWindowTitle(QStringLiteral("制作地址表"));
    setWindowIcon(ProgramIcon());
    // Set before the children are made, since the row height below is computed from the font the
    // list inherits.
    setFont(QFont(QStringLiteral("宋体"), 9));
    // 398 x 257 dialog units at this font.
    resize(600, 390);

    auto* label = new QLabel(QStringLiteral("地址表EXCEL文件:"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("IDC_1013"));
    m_path->setReadOnly(true);
    label->setBuddy(m_path);
    m_path->setAccessibleName(label->text());

    m_open = makeButton(this, 1033, QStringLiteral("&O.打开..."));
    m_import = makeButton(this, 1034, QStringLiteral("&I.导入"));
    m_export = makeButton(this, 1037, QStringLiteral("&E.导出..."));
    m_clear = makeButton(this, 1036, QStringLiteral("&C.清空"));

    // Column 0 holds host numbers and column 1 addresses; appendRows and rows depend on that
    // order.
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("IDC_1035"));
    m_list->setAccessibleName(QStringLiteral("地址表"));
    m_list->setHorizontalHeaderLabels({ hostNumberTitle(), addressTitle() });
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 240);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->verticalHeader()->setVisible(false);
    // Compact rows, as a report-style list shows them.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(label);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_open);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_export);
    buttons->addWidget(m_clear);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, &CMakeAddressListDlg::OnOpen);
    connect(m_import, &QPushButton::clicked, this, &CMakeAddressListDlg::OnImport);
    connect(m_export, &QPushButton::clicked, this, &CMakeAddressListDlg::OnExport);
    connect(m_clear, &QPushButton::clicked, this, &CMakeAddressListDlg::OnClear);
}

QList<AddressRow> CMakeAddressListDlg::rows() const
{
    QList<AddressRow> out;
    out.reserve(m_list->rowCount());
    for (int r = 0; r < m_list->rowCount(); ++r) {
        const auto* host = m_list->item(r, 0);
        const auto* address = m_list->item(r, 1);
        // A cell without an item gives an empty string, so the result has one entry for each table
        // row.
        out.append({ host ? host->text() : QString(), address ? address->text() : QString() });
    }
    return out;
}

void CMakeAddressListDlg::appendRows(const QList<AddressRow>& rows)
{
    if (rows.isEmpty())
        return;
    m_list->setUpdatesEnabled(false);
    int r = m_list->rowCount();
    // setItem ignores rows beyond the current count, so the table grows first: with 3 rows present
    // and 2 to add, the count becomes 5 and indices 3 and 4 are filled.
    m_list->setRowCount(r + static_cast<int>(rows.size()));
    for (const auto& row : rows) {
        m_list->setItem(r, 0, new QTableWidgetItem(row.hostNumber));
        m_list->setItem(r, 1, new QTableWidgetItem(row.address));
        ++r;
    }
    m_list->setUpdatesEnabled(true);
}

void CMakeAddressListDlg::OnOpen()
{
    const QString path = m_prompt->openFileName(QStringLiteral("Excel (*.xls *.xlsx);;所有文件 (*)"));
    if (!path.isEmpty())
        m_path->setText(path);
}

void CMakeAddressListDlg::OnImport()
{
    const QString path = m_path->text();
    SheetImport result;
    {
        // An .xls is read by a process of its own, which may take a moment.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = m_reader->read(path);
        QApplication::restoreOverrideCursor();
    }
    // Rows read before a failure stay in the list.
    appendRows(result.rows);
    if (!result.ok) {
        m_prompt->fail(QStringLiteral("错误"),
            importFailedFirstLine() + QStringLiteral("\r\n") + importFailureDetail(result, path));
        return;
    }
    // A second import of the same sheet, or a sheet that names a host twice,
    // would give the converter two addresses for one host.
    const QList<AddressRow> all = rows();
    const QList<DuplicateHost> duplicates = duplicateHosts(all);
    // Importing a 10-row sheet twice reports 10 imported and 20 in total the second time.
    const QString text = importDoneText(static_cast<int>(result.rows.size()), static_cast<int>(all.size()), duplicates);
    if (duplicates.isEmpty())
        m_prompt->inform(QStringLiteral("信息："), text);
    else
        m_prompt->ask({ BoxIcon::Warning, BoxButtons::Ok, QStringLiteral("警告："), text });
}

void CMakeAddressListDlg::OnExport()
{
    const QList<AddressRow> list = rows();
    if (list.isEmpty()) {
        m_prompt->inform(QStringLiteral("信息："), QStringLiteral("列表为空！"));
        return;
    }
    const QByteArray table = encodeAddressTable(list);
    const QString path = m_prompt->saveFileName();
    if (path.isEmpty())
        return;
    const WriteResult written = writeAddressTable(path, table);
    if (written.ok) {
        m_prompt->inform(QStringLiteral("信息："),
            QStringLiteral("地址列表导出成功！\r\n%1 行已写入 %2")
                .arg(list.size())
                .arg(QDir::toNativeSeparators(path)));
        // Emitted only after a complete write, so a listener does not get the path of a failed
        // export.
        emit tableExported(path);
    } else {
        // One arg call with both strings replaces the markers in a single pass, so a path that
        // contains "%2" is left alone.
        m_prompt->fail(QStringLiteral("错误："),
            QStringLiteral("地址列表导出失败！\r\n无法写入 %1：%2").arg(QDir::toNativeSeparators(path), written.error));
    }
}

void CMakeAddressListDlg::OnClear()
{
    // The workbook path stays, so the same file can be imported again at once.
    m_list->setRowCount(0);
}

} // namespace brindle
