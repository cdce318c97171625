#include "DialogFlows.h"
#include "LogBook.h"
#include "Seams.h"

#include "sim/SimEstate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brindle {
namespace {

// The dialog's controls as the flows see them, with a record of what the
// flows did to them.
class FakeHost final : public DialogHost {
public:
    DialogFields fields() const override { return f; }
    void setIpField(const QString& text) override { f.network.ip = text; }
    void appendLog(const QString& message) override { log << message; }
    void clearLog() override { log.clear(); }
    void setProgress(int position) override { progress << position; }
    void setUploadProgress(int position) override { uploadProgress << position; }
    void setUpgradeIdle(bool idle) override { upgradeIdle << idle; }
    void setUploadIdle(bool idle) override { uploadIdle << idle; }

    DialogFields f;
    QStringList log;
    QList<int> progress;
    QList<int> uploadProgress;
    QList<bool> upgradeIdle;
    QList<bool> uploadIdle;
};

class FlowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.f.target = QStringLiteral("127.0.0.1");
        host.f.rebootAfterUpgrade = true;
    }
    void startSim()
    {
        ConverterSetup s;
        s.finishDelayMs = 5;
        s.stageDelayMs = 5;
        QString error;
        ASSERT_TRUE(sim.add({ s }, &error)) << error.toStdString();
    }
    QString file(qsizetype size)
    {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    }

    QTemporaryDir dir;
    FakeHost host;
    ScriptedPrompt prompt;
    TestPacer pacer { 5, 20 };
    DialogFlows flows { host, prompt, pacer };
    SimThread sim;
};

// What stops an upgrade before anything is sent, in the order it is checked;
// the controls come back whenever the flow stops.
TEST_F(FlowsTest, UpgradeStopsBeforeSending)
{
    host.f.target = QStringLiteral("127.0.0.1.1");
    flows.upgrade();
    EXPECT_EQ(prompt.texts(), QStringList { QStringLiteral("请输入正确的【目标IP地址】！") });
    EXPECT_TRUE(host.upgradeIdle.isEmpty());

    prompt.clear();
    host.f.target = QStringLiteral("127.0.0.1");
    flows.upgrade();
    EXPECT_EQ(prompt.texts(), QStringList { QStringLiteral("请选择升级包文件！") });
    EXPECT_EQ(prompt.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(host.upgradeIdle, (QList<bool> { false, true }));

    prompt.clear();
    host.upgradeIdle.clear();
    host.f.firmwareFile = file(4);
    host.log << QStringLiteral("kept");
    prompt.setNextAnswer(BoxAnswer::No);
    flows.upgrade();
    EXPECT_EQ(prompt.shown().at(0).buttons, BoxButtons::YesNo);
    EXPECT_EQ(host.upgradeIdle, (QList<bool> { false, true }));
    EXPECT_EQ(host.log, QStringList { QStringLiteral("kept") });
    EXPECT_FALSE(flows.upgradeRunning());

    // An upload checks the target the same way.
    prompt.clear();
    host.f.target = QStringLiteral("x");
    flows.upload();
    EXPECT_EQ(prompt.texts(), QStringList { QStringLiteral("请输入正确的【目标IP地址】！") });
    EXPECT_TRUE(host.uploadIdle.isEmpty());
}

// The progress bar follows the stages; the controls are released only once
// the worker has ended, after the reboot that success asks for.
TEST_F(FlowsTest, UpgradeMovesTheProgressThroughItsStages)
{
    startSim();
    host.f.firmwareFile = file(2500);
    flows.upgrade();
    EXPECT_TRUE(flows.upgradeRunning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !flows.upgradeRunning() && host.upgradeIdle.size() == 2; }, 10000));
    EXPECT_EQ(host.upgradeIdle, (QList<bool> { false, true }));
    EXPECT_EQ(host.progress, (QList<int> { 10, 20, 30, 40, 70, 80, 100 }));
    EXPECT_EQ(host.log.mid(host.log.size() - 3),
        (QStringList { QStringLiteral("发出重启指令"), QStringLiteral("目标设备已接收到重启指令"),
            QStringLiteral("目标设备即将重启！") }));
    EXPECT_TRUE(pacer.requested().contains(1000));
}

// Nothing listens on the transfer port: one box, and the button comes back.
TEST_F(FlowsTest, UploadWithoutConverterSaysSo)
{
    host.f.tableFile = file(8);
    host.log << QStringLiteral("old");
    flows.upload();
    EXPECT_EQ(host.uploadIdle, QList<bool> { false });
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.uploadIdle.size() == 2; }, 10000));
    EXPECT_TRUE(host.log.isEmpty());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().at(0).title, QStringLiteral("信息"));
    EXPECT_EQ(prompt.shown().at(0).text, QStringLiteral("无法连接目标地址，请检查网络！"));
}

} // namespace
} // namespace brindle
