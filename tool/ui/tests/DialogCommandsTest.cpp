#include "SimDialogFixture.h"

#include "core/Fields.h"

#include <QComboBox>

namespace brindle::test {
namespace {

using Mode = ConverterSetup::Mode;

// ---------------------------------------------------------------- test button

struct TestRow {
    const char* name;
    Mode mode;
    const char* target;
    const char16_t* title;
    const char16_t* text;
    bool sent;
};
void PrintTo(const TestRow& r, std::ostream* os)
{
    *os << r.name;
}

class TestButton : public SimDialogTest, public ::testing::WithParamInterface<TestRow> { };

TEST_P(TestButton, ShowsTheOutcome)
{
    const TestRow& r = GetParam();
    ConverterSetup s = QuickConverter();
    s.mode = r.mode;
    startSim({ s });
    target(QString::fromLatin1(r.target));
    click(1018);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().at(0).title, QString::fromUtf16(r.title));
    EXPECT_EQ(prompt.shown().at(0).text, QString::fromUtf16(r.text));
    EXPECT_EQ(prompt.shown().at(0).icon, BoxIcon::Information);
    EXPECT_EQ(converter().observed().requestTypes.contains(FrameType::Test), r.sent);
    if (r.sent) {
        EXPECT_TRUE(pacer.requested().contains(1000));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, TestButton,
    ::testing::Values(TestRow { "answers", Mode::Normal, "127.0.0.1", u"成功", u"测试成功！", true },
        TestRow { "silent", Mode::Silent, "127.0.0.1", u"失败", u"目标地址没响应！", true },
        TestRow { "foreignReply", Mode::ForeignType, "127.0.0.1", u"失败", u"目标地址没响应！", true },
        TestRow {
            "badTarget", Mode::Normal, "127.0.0", u"信息", u"请输入正确的【目标IP地址】！如：192.168.3.100", false }),
    [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------- network settings

struct SettingsRow {
    const char* name;
    Mode mode;
    int status;
    const char16_t* title;
    const char16_t* text;
    const char* ipAfter;
    QStringList log;
};
void PrintTo(const SettingsRow& r, std::ostream* os)
{
    *os << r.name;
}

class SettingsButton : public SimDialogTest, public ::testing::WithParamInterface<SettingsRow> { };

// Reboot and auto-increment both checked: only a written configuration
// reboots the device and advances the IP field, the reboot lines first.
TEST_P(SettingsButton, RebootsAndAdvancesOnlyAfterSuccess)
{
    const SettingsRow& r = GetParam();
    ConverterSetup s = QuickConverter();
    s.mode = r.mode;
    s.configStatus = r.status;
    startSim({ s });
    target();
    check(1016, false);
    check(1019, true);
    setText(1003, QStringLiteral("127.0.1.254"));
    setText(1020, QStringLiteral("一号楼"));
    dlg->AppendLog(QStringLiteral("old"));
    click(1017);

    ASSERT_EQ(prompt.shown().size(), 2) << prompt.texts().join(u'|').toStdString();
    EXPECT_EQ(prompt.shown().at(0).text, QStringLiteral("即将变更目标设备【127.0.0.1】的配置信息。请问是否继续？"));
    EXPECT_EQ(prompt.shown().at(0).buttons, BoxButtons::YesNo);
    EXPECT_EQ(prompt.shown().at(1).title, QString::fromUtf16(r.title));
    EXPECT_EQ(prompt.shown().at(1).text, QString::fromUtf16(r.text));
    EXPECT_EQ(text(1003), QString::fromLatin1(r.ipAfter));
    EXPECT_EQ(logMessages(), r.log);
    if (r.mode == Mode::Normal) {
        const Observed seen = converter().observed();
        ASSERT_EQ(seen.configTexts.size(), 1);
        EXPECT_EQ(seen.configTexts.at(0),
            ToGbk(QStringLiteral("NICKNAME=一号楼\r\nMAC=00:12:34:56:78:90\r\nIPADDR=127.0.1.254\r\n"
                                 "NETMASK=255.255.0.0\r\nGATEWAY=192.168.1.1\r\n")));
    }
}

const QStringList RebootLines { QStringLiteral("发出重启指令"), QStringLiteral("目标设备已接收到重启指令"),
    QStringLiteral("目标设备即将重启！") };

INSTANTIATE_TEST_SUITE_P(Dialog, SettingsButton,
    ::testing::Values(SettingsRow { "written", Mode::Normal, 1, u"设置成功", u"设置成功！将在下次重启设备时生效。",
                          "127.0.2.1", RebootLines },
        SettingsRow { "badSeal", Mode::Normal, 2, u"设置失败", u"数据包检验错误！", "127.0.1.254", {} },
        SettingsRow { "readBackFailed", Mode::Normal, 3, u"设置失败", u"配置信息写入校验错误！", "127.0.1.254", {} },
        SettingsRow { "noChallenge", Mode::Silent, 0, u"信息：", u"目标地址没响应！", "127.0.1.254", {} }),
    [](const auto& info) { return std::string(info.param.name); });

// The fields are checked in order and the first failure stops the flow
// before anything is sent; declining the question also sends nothing.
TEST_F(SimDialogTest, SettingsStopBeforeSending)
{
    startSim({ QuickConverter() });
    target();
    check(1016, false);
    struct {
        int id;
        const char* value;
        const char16_t* text;
    } const rows[] = {
        { 1004, "02:12:34:56:78:90",
            u"请输入正确的【MAC地址】！如：00:12:34:56:78:90，且第一个16进制值必须是4的整数倍" },
        { 1003, "127.0.0.256", u"请输入正确的【IP地址】！如：192.168.3.100" },
        { 1006, "255.255.0", u"请输入正确的【子网掩码】！如：255.255.0.0" },
        { 1008, "gateway", u"请输入正确的【网关】！如：192.168.1.1" },
    };
    for (const auto& row : rows) {
        const QString before = text(row.id);
        setText(row.id, QString::fromLatin1(row.value));
        prompt.clear();
        click(1017);
        ASSERT_EQ(prompt.shown().size(), 1);
        EXPECT_EQ(prompt.shown().at(0).title, QStringLiteral("信息："));
        EXPECT_EQ(prompt.shown().at(0).text, QString::fromUtf16(row.text));
        setText(row.id, before);
    }
    prompt.clear();
    prompt.setNextAnswer(BoxAnswer::No);
    click(1017);
    EXPECT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(converter().observed().requestTypes.isEmpty());
}

// -------------------------------------------------------- delete address table

struct DeleteRow {
    const char* name;
    Mode mode;
    bool finish;
    QStringList log;
    QStringList boxes;
};
void PrintTo(const DeleteRow& r, std::ostream* os)
{
    *os << r.name;
}

class DeleteButton : public SimDialogTest, public ::testing::WithParamInterface<DeleteRow> { };

TEST_P(DeleteButton, LogsTheStepsAndLoadsTheTable)
{
    const DeleteRow& r = GetParam();
    ConverterSetup s = QuickConverter();
    s.mode = r.mode;
    s.finishCommands = r.finish;
    startSim({ s });
    target();
    dlg->AppendLog(QStringLiteral("old"));
    click(1027);
    EXPECT_EQ(logMessages(), r.log);
    EXPECT_EQ(prompt.texts(), r.boxes);
    const Observed seen = converter().observed();
    if (r.mode == Mode::Normal) {
        EXPECT_EQ(seen.commands, QList<QByteArray> { QByteArrayLiteral("rm -f /mnt/nand1-1/UserAddrInfo") });
    }
    ASSERT_EQ(seen.ndbg.size(), 1);
    EXPECT_EQ(seen.ndbg.at(0).command, 10u);
    EXPECT_TRUE(pacer.requested().contains(5000));
}

INSTANTIATE_TEST_SUITE_P(Dialog, DeleteButton,
    ::testing::Values(
        DeleteRow { "finished", Mode::Normal, true,
            { QStringLiteral("发出指令"), QStringLiteral("目标设备已接收到指令"), QStringLiteral("执行指令完毕") },
            {} },
        DeleteRow { "noFinish", Mode::Normal, false,
            { QStringLiteral("发出指令"), QStringLiteral("目标设备已接收到指令"), QStringLiteral("执行指令超时") },
            {} },
        DeleteRow { "silent", Mode::Silent, true,
            { QStringLiteral("无法发送指令，可能目标地址设备发生异常！"), QStringLiteral("目标设备加载地址表失败！") },
            { QStringLiteral("目标设备没响应！") } }),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ baud rate

struct BaudRow {
    const char* name;
    Mode mode;
    quint32 fixedRate;
    const char* combo;
    quint32 sent;
    QStringList boxes;
};
void PrintTo(const BaudRow& r, std::ostream* os)
{
    *os << r.name;
}

class BaudButton : public SimDialogTest, public ::testing::WithParamInterface<BaudRow> { };

TEST_P(BaudButton, ComparesTheRateInForce)
{
    const BaudRow& r = GetParam();
    ConverterSetup s = QuickConverter();
    s.mode = r.mode;
    s.fixedBaudRate = r.fixedRate;
    startSim({ s });
    target();
    control<QComboBox>(1030)->setCurrentText(QString::fromLatin1(r.combo));
    click(1031);
    EXPECT_EQ(prompt.texts(), r.boxes);
    for (const auto& box : prompt.shown())
        EXPECT_EQ(box.title, QStringLiteral("信息："));
    const Observed seen = converter().observed();
    ASSERT_EQ(seen.ndbg.size(), 1);
    EXPECT_EQ(seen.ndbg.at(0).command, 20u);
    EXPECT_EQ(seen.ndbg.at(0).value, r.sent);
}

const QString BaudFailed = QStringLiteral("设置波特率失败！目标没响应。");

INSTANTIATE_TEST_SUITE_P(Dialog, BaudButton,
    ::testing::Values(BaudRow { "accepted", Mode::Normal, 0, "9600", 9600, { QStringLiteral("设置波特率成功！") } },
        BaudRow { "typedRate", Mode::Normal, 0, "250000 bd", 250000, { QStringLiteral("设置波特率成功！") } },
        BaudRow { "otherRate", Mode::Normal, 1200, "9600", 9600, { QStringLiteral("波特率不正确！"), BaudFailed } },
        BaudRow { "silent", Mode::Silent, 0, "115200", 115200, { BaudFailed } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace brindle::test
