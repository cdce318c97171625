#include "DialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace brindle::test {
namespace {

struct ControlRow {
    const char* name;
    int id;
    const char16_t* caption; // button / check box caption, or the initial text of an edit
    const char16_t* accessible; // accessible name of an input; null for captioned buttons
    bool enabled;
};

void PrintTo(const ControlRow& r, std::ostream* os)
{
    *os << r.name;
}

class DialogControls : public DialogTest, public ::testing::WithParamInterface<ControlRow> { };

TEST_P(DialogControls, CaptionDefaultAndName)
{
    const ControlRow& r = GetParam();
    QWidget* w = control(r.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->isEnabled(), r.enabled);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        EXPECT_EQ(b->text(), QString::fromUtf16(r.caption));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        EXPECT_EQ(e->text(), QString::fromUtf16(r.caption));
    }
    if (r.accessible) {
        EXPECT_EQ(w->accessibleName(), QString::fromUtf16(r.accessible));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog102, DialogControls,
    ::testing::Values(ControlRow { "target", 1001, u"192.168.1.99", u"目标IP地址:", true },
        ControlRow { "test", 1018, u"&T.测试", nullptr, true },
        ControlRow { "arm", 1029, u"", u"激活【全局恢复出厂设置】", true },
        ControlRow { "reset", 1028, u"全局恢复出厂设置", nullptr, false },
        ControlRow { "mac", 1004, u"00:12:34:56:78:90", u"MAC地址:", true },
        ControlRow { "ip", 1003, u"192.168.1.99", u"IP地址:", true },
        ControlRow { "mask", 1006, u"255.255.0.0", u"子网掩码:", true },
        ControlRow { "gateway", 1008, u"192.168.1.1", u"网关:", true },
        ControlRow { "alias", 1020, u"未命名", u"别名:", true },
        ControlRow { "autoScroll", 1016, u"自动滚动", nullptr, true },
        ControlRow { "autoIncrement", 1019, u"自动递增", nullptr, true },
        ControlRow { "rebootAfterSet", 1022, u"设置后重启设备", nullptr, true },
        ControlRow { "set", 1017, u"&S.设置", nullptr, true }, ControlRow { "baud", 1030, u"", u"485波特率:", true },
        ControlRow { "setBaud", 1031, u"设置", nullptr, true },
        ControlRow { "tableFile", 1024, u"", u"地址表文件:", true },
        ControlRow { "chooseTable", 1025, u"S.选择...", nullptr, true },
        ControlRow { "upload", 1026, u"&L.上传", nullptr, true },
        ControlRow { "deleteTable", 1027, u"删除地址表", nullptr, true },
        ControlRow { "makeTable", 1032, u"制作地址表", nullptr, true },
        ControlRow { "firmwareFile", 1013, u"", u"文件:", true },
        ControlRow { "openFirmware", 1014, u"&O.打开...", nullptr, true },
        ControlRow { "progress", 1012, u"", u"进度:", true },
        ControlRow { "rebootAfterUpgrade", 1021, u"升级后重启设备", nullptr, true },
        ControlRow { "upgrade", 1010, u"&U.升级", nullptr, true }, ControlRow { "log", 1011, u"", u"日志", true },
        ControlRow { "list", 1000, u"", u"在线设备列表", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, StartsWithTheGivenStates)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("IP转换器网络调试工具 v1.0.16.0825"));
    EXPECT_TRUE(control<QCheckBox>(1016)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(1019)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(1022)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(1021)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(1029)->isChecked());
    EXPECT_TRUE(control<QLineEdit>(1024)->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(1013)->isReadOnly());
    EXPECT_TRUE(control<QPlainTextEdit>(1011)->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(1020)->maxLength(), 127);

    auto* progress = control<QProgressBar>(1012);
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);

    auto* baud = control<QComboBox>(1030);
    EXPECT_TRUE(baud->isEditable());
    QStringList items;
    for (int i = 0; i < baud->count(); ++i)
        items << baud->itemText(i);
    EXPECT_EQ(items.join(u','), QStringLiteral("1200,2400,4800,9600,14400,19200,38400,56000,57600,115200"));
    EXPECT_EQ(baud->currentText(), QStringLiteral("1200"));

    auto* list = control<QTableView>(1000);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->columnWidth(0), 120);
    EXPECT_EQ(list->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("别名"));

    // Every label names its input.
    for (auto* label : dlg->findChildren<QLabel*>()) {
        ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
        EXPECT_EQ(label->buddy()->accessibleName(), label->text());
    }
}

// The alias takes 127 characters and no more.
TEST_F(DialogTest, AliasStopsAt127Characters)
{
    auto* alias = control<QLineEdit>(1020);
    alias->clear();
    QTest::keyClicks(alias, QString(130, u'a'));
    EXPECT_EQ(alias->text().size(), 127);
}

// The time-derived MAC follows the clock while 1016 is checked and keeps its
// last value once it is unchecked.
TEST_F(DialogTest, TickRollsTheMacWhileAutoScrollIsChecked)
{
    clock.set(QDateTime(QDate(2026, 12, 27), QTime(20, 22, 13)));
    dlg->OnTimer();
    EXPECT_EQ(text(1004), QStringLiteral("04:0C:1B:14:16:0D"));
    control<QCheckBox>(1016)->click();
    clock.advanceSecs(5);
    dlg->OnTimer();
    EXPECT_EQ(text(1004), QStringLiteral("04:0C:1B:14:16:0D"));
}

TEST_F(DialogTest, LogPaneShowsNumberedStampedLines)
{
    dlg->AppendLog(QStringLiteral("发出指令"));
    dlg->AppendLog(QStringLiteral("执行指令完毕"));
    EXPECT_EQ(control<QPlainTextEdit>(1011)->toPlainText(),
        QStringLiteral("1. 发出指令   2026-12-27 20:22:12\n2. 执行指令完毕   2026-12-27 20:22:12\n"));
    dlg->ClearLog();
    EXPECT_TRUE(control<QPlainTextEdit>(1011)->toPlainText().isEmpty());
}

// Both open-file dialogs write the chosen path into their read-only edit; a
// cancelled dialog leaves it as it was.
TEST_F(DialogTest, OpenFileButtonsFillTheirFields)
{
    prompt.setNextFileName(QStringLiteral("/tmp/table.bin"));
    click(1025);
    EXPECT_EQ(text(1024), QStringLiteral("/tmp/table.bin"));
    prompt.setNextFileName(QStringLiteral("/tmp/pack.bin"));
    click(1014);
    EXPECT_EQ(text(1013), QStringLiteral("/tmp/pack.bin"));
    click(1014);
    EXPECT_EQ(text(1013), QStringLiteral("/tmp/pack.bin"));
    EXPECT_EQ(prompt.fileDialogs(), 3);
}

// Checking 1029 asks twice; Yes to both arms 1028, anything else unchecks
// 1029 again. Unchecking disarms.
TEST_F(DialogTest, ArmingTheGlobalResetTakesTwoYes)
{
    auto* arm = control<QCheckBox>(1029);
    auto* reset = control<QPushButton>(1028);
    const BoxAnswer refusals[] = { BoxAnswer::No, BoxAnswer::Cancel };
    for (BoxAnswer second : refusals) {
        prompt.clear();
        prompt.setNextAnswer(BoxAnswer::Yes);
        prompt.setNextAnswer(second);
        arm->click();
        EXPECT_FALSE(arm->isChecked());
        EXPECT_FALSE(reset->isEnabled());
        ASSERT_EQ(prompt.shown().size(), 2);
        EXPECT_EQ(prompt.shown().at(0).title, QStringLiteral("是否继续？"));
        EXPECT_EQ(prompt.shown().at(1).title, QStringLiteral("请仔细阅读："));
        EXPECT_EQ(prompt.shown().at(1).icon, BoxIcon::Warning);
        EXPECT_EQ(prompt.shown().at(1).buttons, BoxButtons::YesNoCancel);
    }
    prompt.clear();
    arm->click();
    EXPECT_TRUE(arm->isChecked());
    EXPECT_TRUE(reset->isEnabled());
    arm->click();
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_EQ(prompt.shown().size(), 2);
}

} // namespace
} // namespace brindle::test
