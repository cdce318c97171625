#include "DialogFixture.h"

#ifdef BRINDLE_HAVE_MAKER
#include "CMakeAddressListDlg.h"
#endif

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace brindle::test {
namespace {

struct KeyRow {
    const char* name;
    Qt::Key key;
    const char16_t* box; // the first box the accelerator's button shows; null: an open-file dialog
};
void PrintTo(const KeyRow& r, std::ostream* os)
{
    *os << r.name;
}

class Accelerators : public DialogTest, public ::testing::WithParamInterface<KeyRow> { };

// Alt + the underlined letter presses the button. Nothing listens on
// loopback here (the upload cannot connect), and the settings question is
// declined.
TEST_P(Accelerators, PressTheirButtons)
{
    const KeyRow& r = GetParam();
    target();
    // A readable table file, so that the upload gets as far as its connection.
    setText(1024, QCoreApplication::applicationFilePath());
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    prompt.setNextAnswer(BoxAnswer::No);
    // Shortcuts are looked up for key events that reach the window.
    QTest::keyClick(dlg->windowHandle(), r.key, Qt::AltModifier);
    // The button answers its shortcut with an animated click.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !prompt.shown().isEmpty() || prompt.fileDialogs() > 0; }, 2000));
    if (r.box) {
        ASSERT_FALSE(prompt.shown().isEmpty());
        EXPECT_EQ(prompt.shown().at(0).text, QString::fromUtf16(r.box));
    } else {
        EXPECT_EQ(prompt.fileDialogs(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, Accelerators,
    ::testing::Values(KeyRow { "test", Qt::Key_T, u"目标地址没响应！" },
        KeyRow { "settings", Qt::Key_S, u"即将变更目标设备【127.0.0.1】的配置信息。请问是否继续？" },
        KeyRow { "upgrade", Qt::Key_U, u"请选择升级包文件！" }, KeyRow { "openFirmware", Qt::Key_O, nullptr },
        KeyRow { "upload", Qt::Key_L, u"无法连接目标地址，请检查网络！" }),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef BRINDLE_HAVE_MAKER
// "制作地址表" opens the address-table maker modally over the dialog.
TEST_F(DialogTest, MakeAddressTableOpensTheMaker)
{
    QString caption;
    bool modal = false;
    QTimer::singleShot(0, dlg.get(), [&] {
        if (auto* maker = qobject_cast<CMakeAddressListDlg*>(QApplication::activeModalWidget())) {
            caption = maker->windowTitle();
            modal = maker->isModal() && maker->parentWidget() == dlg.get();
            maker->reject();
        }
    });
    click(1032);
    EXPECT_EQ(caption, QStringLiteral("制作地址表"));
    EXPECT_TRUE(modal);
}
#endif

} // namespace
} // namespace brindle::test
