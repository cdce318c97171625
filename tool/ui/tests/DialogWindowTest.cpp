// How the dialog behaves as a window: Escape and closing while a transfer
// runs, the reset gate whichever way its box is checked, the target and the
// device list's current row, its size on a small screen and across runs, and
// what assistive technology announces.
#include "SimDialogFixture.h"

#include "DeviceListModel.h"

#ifdef BRINDLE_HAVE_MAKER
#include "CMakeAddressListDlg.h"
#include "WorkbookReader.h"
#endif

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace brindle::test {
namespace {

using Fault = ConverterSetup::TransferFault;

class WindowTest : public SimDialogTest {
protected:
    // A firmware transfer that stays open after its end message.
    void startHangingUpgrade()
    {
        ConverterSetup s = QuickConverter();
        s.transferFault = Fault::Silent;
        startSim({ s });
        target();
        ASSERT_TRUE(dir.isValid());
        const QString pack = dir.filePath(QStringLiteral("pack.bin"));
        QFile f(pack);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        f.close();
        prompt.setNextFileName(pack);
        click(1014);
        click(1010);
        ASSERT_TRUE(dlg->flows().upgradeRunning());
        prompt.clear();
    }
    void showDialog()
    {
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    QTemporaryDir dir;
};

TEST_F(WindowTest, EscapeClosesTheIdleDialogWithoutAQuestion)
{
    showDialog();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// Escape does nothing during an upgrade; closing asks, No by default, and
// only a Yes stops the transfer and closes.
TEST_F(WindowTest, DuringAnUpgradeEscapeWaitsAndClosingAsks)
{
    startHangingUpgrade();
    showDialog();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_TRUE(dlg->flows().upgradeRunning());

    prompt.setNextAnswer(BoxAnswer::No);
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompt.shown().size(), 1);
    const BoxRequest& asked = prompt.shown().at(0);
    EXPECT_EQ(asked.buttons, BoxButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, BoxAnswer::No);
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("固件升级正在进行中！")));
    EXPECT_TRUE(dlg->flows().upgradeRunning());

    prompt.setNextAnswer(BoxAnswer::Yes);
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->flows().upgradeRunning());
    EXPECT_TRUE(control(1010)->isEnabled());
}

// Every question whose Yes acts on a converter defaults to No.
TEST_F(WindowTest, QuestionsThatActOnConvertersDefaultToNo)
{
    startSim({ QuickConverter() });
    target();
    prompt.setNextAnswer(BoxAnswer::No);
    click(1017); // network settings
    control<QCheckBox>(1029)->click(); // two questions, both answered Yes
    click(1028); // the reset's own question
    ASSERT_EQ(prompt.shown().size(), 5) << prompt.texts().join(u'|').toStdString();
    for (const BoxRequest& r : prompt.shown()) {
        if (r.buttons != BoxButtons::Ok) {
            EXPECT_EQ(r.defaultButton, BoxAnswer::No) << r.text.toStdString();
        }
    }
}

enum class ArmWay { Click, Space, SetChecked, AccessibleToggle };
struct ArmRow {
    const char* name;
    ArmWay way;
};
void PrintTo(const ArmRow& r, std::ostream* os)
{
    *os << r.name;
}

class ResetGate : public WindowTest, public ::testing::WithParamInterface<ArmRow> {
protected:
    void check(QCheckBox* box)
    {
        switch (GetParam().way) {
        case ArmWay::Click:
            box->click();
            break;
        case ArmWay::Space:
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            break;
        case ArmWay::SetChecked:
            box->setChecked(true);
            break;
        case ArmWay::AccessibleToggle: {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(a->actionInterface(), nullptr);
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            break;
        }
        }
    }
};

// However the box is checked, the two questions come first; a No leaves the
// box clear and the reset button disabled, and the flows refuse the reset.
TEST_P(ResetGate, ArmsOnlyAfterTwoYes)
{
    showDialog();
    auto* arm = control<QCheckBox>(1029);
    auto* reset = control<QPushButton>(1028);
    EXPECT_FALSE(arm->toolTip().isEmpty());
    prompt.setNextAnswer(BoxAnswer::Yes);
    prompt.setNextAnswer(BoxAnswer::No);
    check(arm);
    EXPECT_EQ(prompt.shown().size(), 2);
    EXPECT_FALSE(arm->isChecked());
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(dlg->flows().factoryResetArmed());
    prompt.clear();
    dlg->flows().factoryReset();
    EXPECT_TRUE(prompt.shown().isEmpty()) << "a disarmed reset asks and sends nothing";

    check(arm); // Yes, Yes
    EXPECT_EQ(prompt.shown().size(), 2);
    EXPECT_TRUE(arm->isChecked());
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(dlg->flows().factoryResetArmed());
    arm->setChecked(false);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(dlg->flows().factoryResetArmed());
}

INSTANTIATE_TEST_SUITE_P(Dialog, ResetGate,
    ::testing::Values(ArmRow { "Click", ArmWay::Click }, ArmRow { "Space", ArmWay::Space },
        ArmRow { "SetChecked", ArmWay::SetChecked }, ArmRow { "AccessibleToggle", ArmWay::AccessibleToggle }),
    [](const auto& info) { return std::string(info.param.name); });

DEVINFO Device(quint8 last)
{
    DEVINFO d;
    d.ip = { 127, 0, 0, last };
    d.mac = { 0, 1, 2, 3, 4, last };
    return d;
}

// The arrow keys move the target with the current row; when the selected
// converter leaves the list the selection goes with it and the target stays.
TEST_F(WindowTest, TargetFollowsTheCurrentRow)
{
    showDialog();
    auto* list = control<QTableView>(1000);
    DeviceListModel* model = dlg->deviceModel();
    model->reconcile({ Device(11), Device(12), Device(13) });
    list->setFocus();
    list->selectRow(0);
    EXPECT_EQ(text(1001), QStringLiteral("127.0.0.11"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(text(1001), QStringLiteral("127.0.0.12"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(text(1001), QStringLiteral("127.0.0.13"));
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(text(1001), QStringLiteral("127.0.0.12"));

    model->reconcile({ Device(11), Device(13) }); // 12 went silent
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    EXPECT_FALSE(list->selectionModel()->currentIndex().isValid());
    EXPECT_EQ(text(1001), QStringLiteral("127.0.0.12"));
}

// Everything down to the upgrade group fits a 1366x768 desk, and the window
// comes back at the size and place it was closed at.
TEST_F(WindowTest, FitsASmallScreenAndRemembersItsGeometry)
{
    EXPECT_LE(dlg->minimumSizeHint().height(), 768 - 80);
    EXPECT_LE(dlg->minimumSizeHint().width(), 1366);
    EXPECT_FALSE(dlg->windowIcon().isNull());
    EXPECT_NE(dlg->findChild<QSplitter*>(), nullptr);

    showDialog();
    dlg->setGeometry(40, 30, 760, 560);
    dlg->accept();
    EXPECT_TRUE(settings.contains(QStringLiteral("brindle/geometry")));

    CBrindleDlg again(services());
    EXPECT_EQ(again.size(), QSize(760, 560));
    EXPECT_EQ(again.geometry().topLeft(), dlg->geometry().topLeft());
}

// The baud combo is announced by its label, not by its value; the two
// "设置" buttons by what they set.
TEST_F(WindowTest, AssistiveTechnologyHearsTheLabels)
{
    QAccessibleInterface* baud = QAccessible::queryAccessibleInterface(control(1030));
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(baud->role(), QAccessible::ComboBox);
    EXPECT_EQ(baud->text(QAccessible::Name), QStringLiteral("485波特率:"));
    EXPECT_EQ(baud->text(QAccessible::Value), QStringLiteral("1200"));
    const QString setNetwork = QAccessible::queryAccessibleInterface(control(1017))->text(QAccessible::Name);
    const QString setBaud = QAccessible::queryAccessibleInterface(control(1031))->text(QAccessible::Name);
    EXPECT_EQ(setNetwork, QStringLiteral("设置网络参数"));
    EXPECT_EQ(setBaud, QStringLiteral("设置485波特率"));
}

#ifdef BRINDLE_HAVE_MAKER
class OneRowReader final : public AddressSheetReader {
public:
    SheetImport read(const QString&) override
    {
        SheetImport r;
        r.rows = { { QStringLiteral("0305"), QStringLiteral("192.168.3.5") } };
        r.ok = true;
        return r;
    }
};

// The table the maker exports is the one "地址表文件:" then names.
TEST_F(WindowTest, TheExportedTableBecomesTheFileToUpload)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("UserAddrInfo"));
    OneRowReader reader;
    QTimer::singleShot(0, dlg.get(), [&] {
        auto* maker = qobject_cast<CMakeAddressListDlg*>(QApplication::activeModalWidget());
        if (!maker)
            return;
        maker->setReader(&reader);
        maker->OnImport();
        prompt.setNextSaveFileName(path);
        maker->OnExport();
        maker->setReader(nullptr);
        maker->reject();
    });
    click(1032);
    EXPECT_EQ(text(1024), path);
    EXPECT_EQ(QFileInfo(path).size(), 8);
}
#endif

} // namespace
} // namespace brindle::test
