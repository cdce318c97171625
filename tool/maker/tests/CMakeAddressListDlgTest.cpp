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

QString fixture(const char* name)
{
    return QStringLiteral(BRINDLE_FIXTURES "/") + QString::fromUtf8(name);
}

class MakerDialog : public ::testing::Test {
protected:
    void SetUp() override { dialog.setPrompt(&prompt); }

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
        prompt.setNextFileName(fixture(name));
        button(1033)->click();
        button(1034)->click();
    }

    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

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
    button(1033)->click(); // cancelled
    EXPECT_EQ(pathEdit()->text(), u"/tmp/a.xls"_s);
    EXPECT_EQ(prompt.fileDialogs(), 2);
}

TEST_F(MakerDialog, ImportingTwiceListsEveryRowTwice)
{
    importFile("good.xls");
    importFile("good.xls");
    EXPECT_TRUE(prompt.shown().isEmpty());
    const auto rows = dialog.rows();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.mid(0, 4), rows.mid(4, 4));
    EXPECT_EQ(rows.at(0), (AddressRow { u"0305"_s, u"192.168.3.5"_s }));
    EXPECT_EQ(list()->item(1, 0)->text(), u"0A1b"_s);
}

struct FailureCase {
    const char* name;
    const char* file;
    int rowsKept;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportFailure : public MakerDialog, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(ImportFailure, ShowsTheImportMessageAndKeepsEarlierRows)
{
    importFile("good.xlsx");
    importFile(GetParam().file);
    ASSERT_EQ(prompt.shown().size(), 1);
    const auto& box = prompt.shown().first();
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.title, u"错误"_s);
    EXPECT_EQ(box.text, u"导入失败！请检查地址表格式是否正确。"_s);
    EXPECT_EQ(dialog.rows().size(), 4 + GetParam().rowsKept);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ImportFailure,
    ::testing::Values(FailureCase { "MissingColumn", "missing_column.xlsx", 0 },
        FailureCase { "EmptyCell", "empty_cell.xls", 2 }, FailureCase { "Corrupt", "corrupt.xlsx", 0 },
        FailureCase { "NoSuchFile", "missing.xls", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakerDialog, ImportWithoutAPathFails)
{
    button(1034)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"错误"_s);
}

TEST_F(MakerDialog, ExportOfAnEmptyListAsksForNoFile)
{
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"信息："_s);
    EXPECT_EQ(prompt.shown().first().text, u"列表为空！"_s);
    EXPECT_EQ(prompt.fileDialogs(), 0);
}

TEST_F(MakerDialog, ExportWritesTheEncodedList)
{
    importFile("good.xlsx");
    const QString path = dir.filePath(u"UserAddrInfo"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(64, 'x'));
    }
    prompt.setNextSaveFileName(path);
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().title, u"信息："_s);
    EXPECT_EQ(prompt.shown().first().text, u"地址列表导出成功！"_s);
    EXPECT_EQ(prompt.shown().first().icon, BoxIcon::Information);
    EXPECT_EQ(prompt.shown().first().buttons, BoxButtons::Ok);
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
    button(1037)->click();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(prompt.fileDialogs(), 2); // the open dialog and the save dialog
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(MakerDialog, ExportToAnUnwritablePlaceFails)
{
    importFile("good.xls");
    prompt.setNextSaveFileName(dir.path()); // a folder
    button(1037)->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().icon, BoxIcon::Error);
    EXPECT_EQ(prompt.shown().first().title, u"错误："_s);
    EXPECT_EQ(prompt.shown().first().text, u"地址列表导出失败！"_s);
}

TEST_F(MakerDialog, ClearDeletesAllRows)
{
    importFile("good.xls");
    ASSERT_EQ(list()->rowCount(), 4);
    button(1036)->click();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_TRUE(dialog.rows().isEmpty());
}

// The reader seam: any source of two-text rows feeds the list as it is.
class FixedReader final : public AddressSheetReader {
public:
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
    if (c.key == Qt::Key_C) {
        dialog.setReader(&reader);
        button(1034)->click();
        ASSERT_EQ(list()->rowCount(), 1);
    }
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.windowHandle(), c.key, Qt::AltModifier);
    // A button answers its shortcut with an animated click.
    if (c.box) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !prompt.shown().isEmpty(); }, 2000));
        EXPECT_EQ(prompt.shown().first().text, QString::fromUtf16(c.box));
    } else if (c.key == Qt::Key_O) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return prompt.fileDialogs() == 1; }, 2000));
    } else {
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
