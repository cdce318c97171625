#include "SimDialogFixture.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace brindle::test {
namespace {

using Fault = ConverterSetup::TransferFault;

class TransferTest : public SimDialogTest {
protected:
    void SetUp() override
    {
        SimDialogTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString writeFile(const QString& name, qsizetype size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char(i * 7);
        f.write(data);
        return path;
    }
    void chooseFirmware(qsizetype size)
    {
        prompt.setNextFileName(writeFile(QStringLiteral("pack.bin"), size));
        click(1014);
    }
    bool upgradeIdle() const { return control(1010)->isEnabled() && control(1000)->isEnabled(); }

    QTemporaryDir dir;
};

struct FirmwareRow {
    const char* name;
    Fault fault;
    bool reboot;
    int progress;
    QStringList log;
};
void PrintTo(const FirmwareRow& r, std::ostream* os)
{
    *os << r.name;
}

class FirmwareUpgrade : public TransferTest, public ::testing::WithParamInterface<FirmwareRow> { };

// A 2500-byte package goes in blocks of 1024, 1024 and 452; the stage reports
// become log lines and progress positions; success reboots only with 1021.
TEST_P(FirmwareUpgrade, ReportsTheStages)
{
    const FirmwareRow& r = GetParam();
    ConverterSetup s = QuickConverter();
    s.transferFault = r.fault;
    startSim({ s });
    target();
    check(1021, r.reboot);
    chooseFirmware(2500);
    dlg->AppendLog(QStringLiteral("old"));
    click(1010);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().at(0).text,
        QStringLiteral("即将升级目标设备【127.0.0.1】的固件程序！升级过程可能需要数十秒，请问是否继续？"));
    EXPECT_FALSE(control(1010)->isEnabled());
    EXPECT_FALSE(control(1000)->isEnabled());
    ASSERT_TRUE(waitFor([this] { return upgradeIdle(); }));

    EXPECT_EQ(logMessages(), r.log);
    EXPECT_EQ(control<QProgressBar>(1012)->value(), r.progress);
    const Observed seen = converter().observed();
    ASSERT_EQ(seen.transfers.size(), 1);
    EXPECT_EQ(seen.transfers.at(0).kind, TransferKind::Firmware);
    EXPECT_EQ(seen.transfers.at(0).blockSizes, (QList<int> { 1024, 1024, 452 }));
    EXPECT_TRUE(seen.transfers.at(0).digestOk);
    EXPECT_EQ(seen.commands.size(), r.reboot && r.progress == 100 ? 1 : 0);
}

const QStringList FirmwareStages { QStringLiteral("开始传输文件"), QStringLiteral("传输文件完成，共传输 2500 字节"),
    QStringLiteral("正在校验升级包文件"), QStringLiteral("正在解压升级包文件"), QStringLiteral("正在校验文件列表"),
    QStringLiteral("正在升级...") };

QStringList Concat(QStringList a, const QStringList& b)
{
    a += b;
    return a;
}

INSTANTIATE_TEST_SUITE_P(Dialog, FirmwareUpgrade,
    ::testing::Values(FirmwareRow { "rebootAfter", Fault::None, true, 100,
                          Concat(FirmwareStages,
                              { QStringLiteral("升级成功！将在下次启动设备时生效！"), QStringLiteral("发出重启指令"),
                                  QStringLiteral("目标设备已接收到重启指令"), QStringLiteral("目标设备即将重启！") }) },
        FirmwareRow { "noReboot", Fault::None, false, 100,
            Concat(FirmwareStages, { QStringLiteral("升级成功！将在下次启动设备时生效！") }) },
        FirmwareRow { "fails", Fault::Fail, true, 0,
            { QStringLiteral("开始传输文件"), QStringLiteral("传输文件完成，共传输 2500 字节"),
                QStringLiteral("正在校验升级包文件"), QStringLiteral("正在解压升级包文件"),
                QStringLiteral("无法解压升级包文件"), QStringLiteral("升级失败！") } }),
    [](const auto& info) { return std::string(info.param.name); });

// An upload stores the table under the converter's path and is followed by
// the load query with reporting.
TEST_F(TransferTest, UploadStoresAndLoadsTheTable)
{
    startSim({ QuickConverter() });
    target();
    prompt.setNextFileName(writeFile(QStringLiteral("UserAddrInfo"), 16));
    click(1025);
    click(1026);
    EXPECT_FALSE(control(1026)->isEnabled());
    ASSERT_TRUE(waitFor([this] { return control(1026)->isEnabled(); }));
    EXPECT_EQ(logMessages(),
        (QStringList { QStringLiteral("开始上传文件"), QStringLiteral("上传文件完成，共传输 16 字节"),
            QStringLiteral("检查文件正确性"), QStringLiteral("储存文件"), QStringLiteral("上传文件成功"),
            QStringLiteral("目标设备正在加载地址表，请稍候..."), QStringLiteral("目标设备加载地址表成功！") }));
    const Observed seen = converter().observed();
    ASSERT_EQ(seen.transfers.size(), 1);
    EXPECT_EQ(seen.transfers.at(0).destination, QByteArrayLiteral("/mnt/nand1-1/UserAddrInfo"));
    EXPECT_TRUE(seen.transfers.at(0).digestOk);
    ASSERT_EQ(seen.ndbg.size(), 1);
    EXPECT_EQ(seen.ndbg.at(0).command, 10u);
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// While an upgrade runs a second one is refused, an upload still starts, and
// a second upload is refused while the first runs.
TEST_F(TransferTest, OneTransferOfEachKind)
{
    ConverterSetup s = QuickConverter();
    s.stageDelayMs = 150;
    startSim({ s });
    target();
    check(1021, false);
    chooseFirmware(3000);
    prompt.setNextFileName(writeFile(QStringLiteral("table"), 8));
    click(1025);

    click(1010);
    ASSERT_TRUE(dlg->flows().upgradeRunning());
    dlg->flows().upgrade();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("升级进行中..."));
    EXPECT_EQ(prompt.shown().last().title, QStringLiteral("提示"));

    click(1026);
    EXPECT_TRUE(dlg->flows().uploadRunning());
    dlg->flows().upload();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("上传进行中..."));

    ASSERT_TRUE(waitFor([this] { return upgradeIdle() && control(1026)->isEnabled(); }));
    const Observed seen = converter().observed();
    EXPECT_EQ(seen.transfers.size(), 2);
}

// Closing the dialog while the converter keeps a transfer open after the
// end message neither hangs nor reaches the destroyed dialog.
TEST_F(TransferTest, ClosingDuringATransferEnds)
{
    ConverterSetup s = QuickConverter();
    s.transferFault = Fault::Silent;
    startSim({ s });
    target();
    chooseFirmware(100);
    click(1010);
    // The converter has the whole file but never reports: no completion line.
    ASSERT_TRUE(waitFor([this] { return converter().observed().transfers.size() == 1; }));
    EXPECT_EQ(logMessages(), QStringList { QStringLiteral("开始传输文件") });
    dlg.reset();
    SUCCEED();
}

} // namespace
} // namespace brindle::test
