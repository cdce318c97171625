/*
 * Drives the address list dialog through its real buttons, with a scripted prompt in place of file
 * dialogs and message boxes. A typical test queues a file name, clicks open (1033) and import
 * (1034), then checks the recorded boxes and the rows in the list; export (1037) and clear (1036)
 * work on those same rows. Imports append, so the expected counts build on what was loaded before.
 * The controls are found by object names of the form IDC_number, which the dialog must keep. Some
 * tests swap in a reader that returns fixed rows, so no workbook is needed.
 */
#include "CMakeAddressListDlg.h"
#include "Prompt.h"
#include "WorkbookReader.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindle;
using namespace Qt::StringLiterals;

namespace {

// BRINDLE_FIXTURES must be defined by the build as a string literal, because it is joined to "/"
// at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(BRINDLE_FIXTURES "/") + QString::fromUtf8(name);
}

class MakerDialog : public ::testing::Test {
protected:
    // Must happen before any click: a real modal box would wait for a user and block the test.
    void SetUp() override { dialog.setPrompt(&prompt); }

    // Looks a button up by its control number, so 1033 finds "IDC_1033". The number is printed
    // when nothing is found.
    QPushButton* button(int id) const
    {
        auto* b = dialog.findChild<QPushButton*>(u"IDC_%1"_s.arg(id));
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    QLineEdit* pathEdit() const { return dialog.findChild<QLineEdit*>(u"IDC_1013"_s); }
    QTableWidget* list() const { return dialog.findChild<QTableWidget*>(u"IDC_1035"_s); }

    void importFile(const char* name)
    {
        // The name has to be queued before the open button is clicked, because the click asks the
        // prompt for it at once. Import then uses the path left in the edit field.
        prompt.setNextFileName(fixture(name));
        button(1033)->click();
        button(1034)->click();
    }

    // A file that cannot be opened gives empty bytes, so a comparison with expected content fails.
    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before the dialog and therefore destroyed after it, so the pointer given to
    // setPrompt stays valid for the dialog's whole life.
    ScriptedPrompt prompt;
    CMakeAddressListDlg dialog;
    QTemporaryDir dir;
};

TEST_F(MakerDialog, HasTheControlsWithTheirCaptions)
{
    EXPECT_EQ(dialog.windowTitle(), u"制作地址表"_s);
    ASSERT_NE(pathEdit(), nullptr);
    EXPECT_TRUE(pathEdit()->isReadOnly());
    EXPECT_EQ(pathEdit()->accessibleName(), u"地址表EXCEL文件:"_s);
    // The letter after "&" is the button's Alt shortcut, so changing a caption here also affects
    // the accelerator tests below.
    EXPECT_EQ(button(1033)->text(), u"&O.打开..."_s);
    EXPECT_EQ(button(1034)->text(), u"&I.导入"_s);
    EXPECT_EQ(button(1037)->text(), u"&E.导出..."_s);
    EXPECT_EQ(button(1036)->text(), u"&C.清空"_s);
    ASSERT_NE(list(), nullptr);
    ASSERT_EQ(list()->columnCount(), 2);
    EXPECT_EQ(list()->horizontalHeaderItem(0)->text(), u"主机号"_s);
    EXPECT_EQ(list()->horizontalHeaderItem(1)->text(), u"IP地址"_s);
    EXPECT_EQ(list()->columnWidth(0), 120);
    EXPECT_EQ(list()->columnWidth(1), 240);
    EXPECT_EQ(list()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list()->showGrid());
}

TEST_F(MakerDialog, OpenFillsThePathAndCancelKeepsIt)
{
    prompt.setNextFileName(u"/tmp/a.xls"_s);
    button(1033)->click();
    EXPECT_EQ(pathEdit()->text(), u"/tmp/a.xls"_s);
    // A queued name serves one dialog. None is queued now, which the prompt answers as a cancel.
    button(1033)->click(); // cancelled
    EXPECT_EQ(pathEdit()->text(), u"/tmp/a.xls"_s);
    EXPECT_EQ(prompt.fileDialogs(), 2);
}

// An import says how many rows came in and warns of each repeated host
// number; the second import of the same sheet still lists every row twice.
TEST_F(MakerDialog, ImportingTwiceListsEveryRowTwiceAndWarns)
{
    importFile("good.xlsx");
    ASSERT_EQ(prompt.shown().size(), 1);
    // 0102 and 01020 encode alike: the converter sees one host number.
    EXPECT_EQ(prompt.shown().at(0).icon, BoxIcon::Warning);
    // Rows are numbered from 1 as they stand in the list, not as in the worksheet. Rows 3 and 4
    // are "0102" and "01020"; the group is shown under its first spelling.
    EXPECT_EQ(
        prompt.shown().at(0).text, u"已导入 4 行地址（列表共 4 行）。\r\n注意：以下主机号重复：0102（第 3、4 行）"_s);
    // The .xls fixture holds the same four rows, so this also shows that both formats give equal
    // lists.
    importFile("good.xls");
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown().at(1).icon, BoxIcon::Warning);
    const QStringList lines = prompt.shown().at(1).text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), u"已导入 4 行地址（列表共 8 行）。"_s);
    // Repeats are looked for in the whole list, not just in the new rows: 0305 is at 1 and, after
    // four more rows, at 5. The groups follow the order in which their host numbers first appear.
    EXPECT_EQ(lines.at(1), u"注意：以下主机号重复：0305（第 1、5 行），0A1b（第 2、6 行），0102（第 3、4、7、8 行）"_s);
    const auto rows = dialog.rows();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.mid(0, 4), rows.mid(4, 4));
    EXPECT_EQ(rows.at(0), (AddressRow { u"0305"_s, u"192.168.3.5"_s }));
    EXPECT_EQ(list()->item(1, 0)->text(), u"0A1b"_s);
}

// A workbook that fails to import and what the user sees. rowsKept counts the rows that were read
// before the fault and still join the list.
struct FailureCase {
    const char* name;
    const char* file;
    int rowsKept;
    const char16_t* second; // the message's second line
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// MakerDialog already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ImportFailure : public MakerDialog, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(ImportFailure, ShowsTheImportMessageAndKeepsEarlierRows)
{
    importFile("good.xlsx");
    // Drops the duplicate warning of the first import, so the single box expected below belongs to
    // the failing one.
    prompt.clear();
    importFile(GetParam().file);
    ASSERT_EQ(prompt.shown().size(), 1);
    const auto& box = prompt.shown().first();
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.title, u"错误"_s);
    const QStringList lines = box.text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 2) << box.text.toStdString();
    EXPECT_EQ(lines.at(0), u"导入失败！请检查地址表格式是否正确。"_s);
    // Only the beginning is compared, because the rest may hold a full path or the reason given by
    // a library.
    EXPECT_TRUE(lines.at(1).startsWith(QString::fromUtf16(GetParam().second))) << lines.at(1).toStdString();
    // The four earlier rows stay in place. With EmptyCell two new ones join them and the list has
    // 6.
    EXPECT_EQ(dialog.rows().size(), 4 + GetParam().rowsKept);
}

// In EmptyCell, row 1 of the sheet is the title and rows 2 and 3 are complete, so the blank in row
// 4 leaves two rows kept. The messages name the file without its folder.
INSTANTIATE_TEST_SUITE_P(Workbooks, ImportFailure,
    ::testing::Values(FailureCase { "MissingColumn", "missing_column.xlsx", 0,
                          u"文件 missing_column.xlsx 的工作表“Sheet1”第一行没有“主机号”列。" },
        FailureCase { "EmptyCell", "empty_cell.xls", 2,
            u"文件 empty_cell.xls 的工作表“Sheet1”第 4 行的“IP地址”为空；之前的行已导入。" },
        FailureCase { "Corrupt", "corrupt.xlsx", 0, u"文件 corrupt.xlsx 已损坏或无法读取（" },
        FailureCase { "NoSuchFile", "missing.xls", 0, u"无法打开文件 " },
        FailureCase { "NotAWorkbook", "noise.bin", 0, u"文件 noise.bin 不是Excel工作簿" },
        // FreeXL frees an invalid pointer on this one; its reading process
        // dies, the tool reports it.
        FailureCase { "ReaderCrashes", "sheets_crash.xls", 0, u"读取文件 sheets_crash.xls 时出错，文件可能已损坏（" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakerDialog, ImportWithoutAPathFails)
{
    button(1034)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"错误"_s);
    EXPECT_EQ(prompt.shown().first().text,
        u"导入失败！请检查地址表格式是否正确。\r\n还没有选择地址表EXCEL文件，请先点击“打开...”选择。"_s);
}

TEST_F(MakerDialog, OpenOffersExcelFilesBesideAllFiles)
{
    // No name is queued, so the dialog is cancelled, yet the prompt still records the filter it
    // was given. ";;" separates the entries of a Qt file filter.
    button(1033)->click();
    EXPECT_EQ(prompt.lastFilter(), u"Excel (*.xls *.xlsx);;所有文件 (*)"_s);
}

TEST_F(MakerDialog, ExportOfAnEmptyListAsksForNoFile)
{
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"信息："_s);
    EXPECT_EQ(prompt.shown().first().text, u"列表为空！"_s);
    // The empty list must be noticed before the save dialog opens, so the user is not asked for a
    // name in vain.
    EXPECT_EQ(prompt.fileDialogs(), 0);
}

TEST_F(MakerDialog, ExportWritesTheEncodedList)
{
    importFile("good.xlsx");
    const QString path = dir.filePath(u"UserAddrInfo"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 64 old bytes are longer than the 32 of the export, so leftovers would show in the final
        // comparison.
        old.write(QByteArray(64, 'x'));
    }
    prompt.clear();
    QString exported;
    // Connected before the click, because the signal is emitted while the click is being handled.
    QObject::connect(&dialog, &CMakeAddressListDlg::tableExported, &dialog, [&](const QString& p) { exported = p; });
    prompt.setNextSaveFileName(path);
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"信息："_s);
    EXPECT_EQ(prompt.shown().first().text, u"地址列表导出成功！\r\n4 行已写入 "_s + path);
    EXPECT_EQ(exported, path);
    EXPECT_EQ(prompt.shown().first().icon, BoxIcon::Information);
    EXPECT_EQ(prompt.shown().first().buttons, BoxButtons::Ok);
    // Four rows of eight bytes in list order. Duplicate host numbers are warned about on import
    // but are still both written.
    EXPECT_EQ(readFile(path).toHex(' '),
        QByteArray("03 05 00 00 c0 a8 03 05 "
                   "0a 1b 00 00 0a 00 00 01 "
                   // A short form such as "1.2.3" is no address the installer
                   // may type: all ones, as for any text that is no address.
                   "01 02 00 00 ff ff ff ff "
                   "01 02 00 00 ff ff ff ff"));
}

TEST_F(MakerDialog, CancelledExportWritesNothing)
{
    importFile("good.xls");
    prompt.clear();
    // Without a queued save name the dialog counts as cancelled, which must leave no box and no
    // file.
    button(1037)->click();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(prompt.fileDialogs(), 1); // the open dialog and the save dialog
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(MakerDialog, ExportToAnUnwritablePlaceFails)
{
    importFile("good.xls");
    prompt.clear();
    // The folder exists but cannot be opened as a file, so the failure comes from the write itself
    // and its message must name the path.
    prompt.setNextSaveFileName(dir.path()); // a folder
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().icon, BoxIcon::Error);
    EXPECT_EQ(prompt.shown().first().title, u"错误："_s);
    EXPECT_TRUE(prompt.shown().first().text.startsWith(u"地址列表导出失败！\r\n无法写入 "_s + dir.path()));
}

TEST_F(MakerDialog, ClearDeletesAllRows)
{
    importFile("good.xls");
    ASSERT_EQ(list()->rowCount(), 4);
    // The visible table and dialog.rows() must empty together, since export works from the list.
    button(1036)->click();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_TRUE(dialog.rows().isEmpty());
}

// The reader seam: any source of two-text rows feeds the list as it is.
class FixedReader final : public AddressSheetReader {
public:
    // Ignores the file and reports success with one row that is neither a host number nor an
    // address; the path is kept so a test can see what the dialog passed on.
    SheetImport read(const QString& path) override
    {
        lastPath = path;
        return { { { u"中文"_s, u"任何文字"_s } }, true, {} };
    }
    QString lastPath;
};

TEST_F(MakerDialog, ListsAnyTextTheReaderGives)
{
    FixedReader reader;
    // The dialog only borrows the reader. This one lives on the test's stack and dies before the
    // dialog does, so it is taken out again at the end.
    dialog.setReader(&reader);
    prompt.setNextFileName(u"/x/y.xls"_s);
    button(1033)->click();
    button(1034)->click();
    EXPECT_EQ(reader.lastPath, u"/x/y.xls"_s);
    EXPECT_EQ(dialog.rows(), (QList<AddressRow> { { u"中文"_s, u"任何文字"_s } }));
    dialog.setReader(nullptr);
}

// Alt + the underlined letter of each caption presses its button.
struct KeyCase {
    const char* name;
    Qt::Key key;
    const char16_t* box; // the box the button shows; null: its effect is checked below
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakerAccelerators : public MakerDialog, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(MakerAccelerators, PressTheirButtons)
{
    const KeyCase& c = GetParam();
    FixedReader reader;
    // Clear can only be seen to work on a list that has a row. The fixed reader supplies one
    // although no path was chosen.
    if (c.key == Qt::Key_C) {
        dialog.setReader(&reader);
        button(1034)->click();
        ASSERT_EQ(list()->rowCount(), 1);
    }
    dialog.show();
    dialog.activateWindow();
    // Qt delivers shortcuts only to the active window, so the key must wait until the window
    // system has activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Sent to the window rather than to a widget, so that it passes through Qt's shortcut handling
    // like a real key press.
    QTest::keyClick(dialog.windowHandle(), c.key, Qt::AltModifier);
    // A button answers its shortcut with an animated click.
    if (c.box) {
        // The animated click ends after the key event returns, so the result is polled for up to
        // two seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !prompt.shown().isEmpty(); }, 2000));
        EXPECT_EQ(prompt.shown().first().text.split(u"\r\n"_s).first(), QString::fromUtf16(c.box));
    } else if (c.key == Qt::Key_O) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return prompt.fileDialogs() == 1; }, 2000));
    } else {
        // Clear shows no box; the row imported above must disappear.
        EXPECT_TRUE(QTest::qWaitFor([this] { return list()->rowCount() == 0; }, 2000));
    }
    dialog.setReader(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, MakerAccelerators,
    ::testing::Values(KeyCase { "Open", Qt::Key_O, nullptr },
        KeyCase { "Import", Qt::Key_I, u"导入失败！请检查地址表格式是否正确。" },
        KeyCase { "Export", Qt::Key_E, u"列表为空！" }, KeyCase { "Clear", Qt::Key_C, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
