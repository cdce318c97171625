// Firmware and upload transfers against simulated converters on loopback.
#include "core/Transfer.h"
#include "HostRecorder.h"
#include "sim/SimEstate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace brindle;

namespace {

bool isSending(int code)
{
    return code == TransferCode::FirmwareSending || code == TransferCode::UploadSending;
}

class BrindleTransfers : public testing::Test {
protected:
    void startConverter(ConverterSetup::TransferFault fault = ConverterSetup::TransferFault::None, bool store = true)
    {
        ASSERT_TRUE(m_dir.isValid());
        ConverterSetup s;
        s.ports = { {}, 0, 0, 0 };
        s.stageDelayMs = 1;
        s.transferFault = fault;
        if (store)
            s.storeDir = m_dir.filePath(QStringLiteral("store"));
        QString error;
        ASSERT_TRUE(m_sim.add({ s }, &error)) << error.toStdString();
        m_sim.run([this](SimEstate& e) {
            m_ports = e.converters().first()->ports();
            return true;
        });
    }
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    TransferRequest request(TransferKind kind, const QString& path)
    {
        TransferRequest r;
        r.kind = kind;
        r.targetIp = QStringLiteral("127.0.0.1");
        r.localPath = path;
        r.endpoints = m_ports;
        return r;
    }
    TransferResult run(const TransferRequest& r)
    {
        m_events.clear();
        return RunTransfer(
            r, [this](const TransferEvent& e) { m_events.append(e); }, m_host.grant());
    }
    // The codes of the events that are more than a progress step.
    QList<int> codes() const
    {
        QList<int> c;
        for (const TransferEvent& e : m_events) {
            if (!isSending(e.code))
                c.append(e.code);
        }
        return c;
    }
    // The positions the bar is moved to, in order.
    QList<int> progress() const
    {
        QList<int> p;
        for (const TransferEvent& e : m_events) {
            if (e.progress >= 0)
                p.append(e.progress);
        }
        return p;
    }
    QStringList lines() const
    {
        QStringList l;
        for (const TransferEvent& e : m_events)
            l += e.logLines;
        return l;
    }
    TransferSeen seen()
    {
        TransferSeen t;
        m_sim.run([&](SimEstate& e) {
            t = e.converters().first()->observed().transfers.value(0);
            return true;
        });
        return t;
    }

    QTemporaryDir m_dir;
    SimThread m_sim;
    Endpoints m_ports;
    test::HostRecorder m_host;
    QList<TransferEvent> m_events;
};

QByteArray content(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + 7) & 0xFF);
    return b;
}

} // namespace

TEST_F(BrindleTransfers, FirmwareEndToEnd)
{
    startConverter();
    const QByteArray data = content(2500);
    EXPECT_EQ(run(request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), data))), TransferResult::Done);
    EXPECT_EQ(codes(), QList<int>({ 0x401, 0x403, 0x482, 0x483, 0x484, 0x485, 0x486 }));
    EXPECT_EQ(progress(), QList<int>({ 10, 20, 30, 40, 70, 80, 100 }));
    EXPECT_EQ(lines().mid(0, 2),
        QStringList({ QStringLiteral("开始传输文件"), QStringLiteral("传输文件完成，共传输 2500 字节") }));
    EXPECT_EQ(lines().last(), QStringLiteral("升级成功！将在下次启动设备时生效！"));
    const TransferSeen t = seen();
    EXPECT_TRUE(t.digestOk);
    EXPECT_EQ(t.announcedLength, 2500u);
    EXPECT_EQ(t.blockSizes, QList<int>({ 1024, 1024, 452 }));
    QFile stored(t.storedPath);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), data);
    EXPECT_EQ(m_host.waits().mid(0, 1), QList<int>({ TransferConnectMs }));
    // The socket is given up to 1 s to take the data, and each wait for the
    // converter's reports lasts up to 10 s.
    EXPECT_TRUE(m_host.waits().contains(TransferSendWaitMs));
    EXPECT_TRUE(m_host.waits().contains(TransferReceiveWaitMs));
}

TEST_F(BrindleTransfers, UploadEndToEndWithAnEmptyFile)
{
    startConverter();
    EXPECT_EQ(
        run(request(TransferKind::Upload, writeFile(QStringLiteral("table"), QByteArray()))), TransferResult::Done);
    EXPECT_EQ(codes(), QList<int>({ 0x411, 0x413, 0x491, 0x492, 0x493 }));
    EXPECT_EQ(lines(),
        QStringList({ QStringLiteral("开始上传文件"), QStringLiteral("上传文件完成，共传输 0 字节"),
            QStringLiteral("检查文件正确性"), QStringLiteral("储存文件"), QStringLiteral("上传文件成功"),
            QStringLiteral("目标设备正在加载地址表，请稍候...") }));
    const TransferSeen t = seen();
    EXPECT_TRUE(t.digestOk); // the digest of zero bytes
    EXPECT_TRUE(t.blockSizes.isEmpty());
    EXPECT_EQ(t.destination, QByteArray(AddressTablePath));
    EXPECT_TRUE(t.storedPath.endsWith(QStringLiteral("/UserAddrInfo")));
}

TEST_F(BrindleTransfers, ConverterReportsFailure)
{
    startConverter(ConverterSetup::TransferFault::Fail);
    EXPECT_EQ(run(request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), content(3000)))),
        TransferResult::Refused);
    EXPECT_EQ(codes().mid(2), QList<int>({ 0x482, 0x483, 0x481, 0x487 }));
    EXPECT_EQ(m_events.last().progress, 0);
    EXPECT_EQ(progress(), QList<int>({ 10, 20, 30, 40, 0 })); // "无法解压升级包文件" leaves the bar
    EXPECT_EQ(
        run(request(TransferKind::Upload, writeFile(QStringLiteral("table"), content(80)))), TransferResult::Refused);
    EXPECT_EQ(codes().mid(2), QList<int>({ 0x491, 0x494 }));
    EXPECT_EQ(progress(), QList<int>({ 0, 100, 0 }));
}

TEST_F(BrindleTransfers, NoiseAroundReportsYieldsTheSameEvents)
{
    startConverter(ConverterSetup::TransferFault::Garbage);
    run(request(TransferKind::Upload, writeFile(QStringLiteral("table"), content(100))));
    EXPECT_EQ(codes(), QList<int>({ 0x411, 0x413, 0x491, 0x492, 0x493 }));
}

TEST_F(BrindleTransfers, DroppedConnectionIsAFailureNotACompletion)
{
    startConverter(ConverterSetup::TransferFault::CloseEarly);
    // Large enough that the sender is still writing when the converter drops.
    const TransferResult result
        = run(request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), content(8 << 20))));
    EXPECT_EQ(result, TransferResult::SendFailed);
    EXPECT_FALSE(codes().contains(TransferCode::FirmwareEndSent));
    EXPECT_EQ(codes().last(), TransferCode::SendFailed);
    EXPECT_TRUE(lines().last().startsWith(QStringLiteral("传输文件失败")));
}

TEST_F(BrindleTransfers, UnreadableFileIsNamed)
{
    startConverter();
    const QString missing = m_dir.filePath(QStringLiteral("no such.pkg"));
    EXPECT_EQ(run(request(TransferKind::Upload, missing)), TransferResult::FileOpenFailed);
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_TRUE(m_events[0].logLines.value(0).contains(missing));
    EXPECT_TRUE(seen().destination.isEmpty()); // nothing reached the converter
}

TEST_F(BrindleTransfers, UnreachableConverterShowsTheBox)
{
    startConverter();
    TransferRequest r = request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), content(10)));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    r.endpoints.transferPort = closed.serverPort();
    closed.close(); // the port is now refused
    EXPECT_EQ(run(r), TransferResult::ConnectFailed);
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].boxText, QStringLiteral("无法连接目标地址，请检查网络！"));
    EXPECT_EQ(m_events[0].boxTitle, QStringLiteral("信息"));
}

TEST_F(BrindleTransfers, SilentConverterIsGivenUpAfterTheBound)
{
    startConverter(ConverterSetup::TransferFault::Silent);
    TransferRequest r = request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), content(10)));
    r.silenceMs = 3000; // granted as 300 ms
    EXPECT_EQ(run(r), TransferResult::Silence);
    // The converter took the file but never said so: no completion line.
    EXPECT_EQ(codes(), QList<int>({ 0x401, TransferCode::Silence }));
    EXPECT_EQ(lines().last(), QStringLiteral("升级失败！目标设备【127.0.0.1】0.05 分钟没有回应，不再等待"));
    EXPECT_TRUE(m_host.waits().contains(3000));
    EXPECT_TRUE(m_host.waits().contains(TransferReceiveWaitMs));
    EXPECT_EQ(TransferRequest().silenceMs, 10 * 60 * 1000);
}

TEST_F(BrindleTransfers, ThreadDeliversEventsOnTheOwnersThreadOneAtATime)
{
    startConverter();
    TransferThread worker;
    worker.setWaitGrant(m_host.grant());
    QList<int> seenCodes;
    bool onOwnerThread = true;
    const TransferRequest r = request(TransferKind::Upload, writeFile(QStringLiteral("table"), content(5000)));
    ASSERT_TRUE(worker.start(r, [&](const TransferEvent& e) {
        onOwnerThread = onOwnerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (!isSending(e.code))
            seenCodes.append(e.code);
    }));
    EXPECT_TRUE(worker.isRunning());
    EXPECT_FALSE(worker.start(r, {}));
    bool finished = false;
    QObject::connect(&worker, &TransferThread::finished, &worker, [&](TransferResult) { finished = true; });
    QElapsedTimer t;
    t.start();
    while (!finished && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(worker.isRunning());
    EXPECT_TRUE(onOwnerThread);
    EXPECT_EQ(seenCodes, QList<int>({ 0x411, 0x413, 0x491, 0x492, 0x493 }));
}

TEST_F(BrindleTransfers, ClosingTheOwnerStopsASilentTransfer)
{
    startConverter(ConverterSetup::TransferFault::Silent);
    QElapsedTimer t;
    t.start();
    {
        TransferThread worker;
        ASSERT_TRUE(
            worker.start(request(TransferKind::Firmware, writeFile(QStringLiteral("fw.pkg"), content(10))), {}));
        QThread::msleep(100);
    }
    EXPECT_LT(t.elapsed(), 5000); // not the ten-minute silence bound
}

namespace {

using Fault = ConverterSetup::TransferFault;

struct FaultCase {
    const char* name;
    Fault fault;
    bool confirmed; // the converter reports its result
};
const FaultCase Faults[] = {
    { "none", Fault::None, true },
    { "closeAfterEnd", Fault::CloseAfterEnd, false },
    { "resetMidway", Fault::ResetMidway, false },
    { "neverRead", Fault::NeverRead, false },
    { "answerTwice", Fault::AnswerTwice, true },
};
struct SizeCase {
    const char* name;
    int bytes;
};
const SizeCase Sizes[] = {
    { "empty", 0 },
    { "1B", 1 },
    { "1KiB", 1024 },
    { "100KiB", 100 * 1024 },
    { "8MiB", 8 << 20 },
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

using OutcomeParam = std::tuple<TransferKind, SizeCase, FaultCase>;

class TransferOutcomes : public BrindleTransfers, public testing::WithParamInterface<OutcomeParam> { };

} // namespace

// Whatever the file's size, and so whether the socket took it whole before
// the converter read any of it: only the converter's result ends a transfer
// as done, once; a close, a reset or silence is a failure that says so and
// never shows a completion line.
TEST_P(TransferOutcomes, OnlyTheResultCompletes)
{
    const auto& [kind, size, fault] = GetParam();
    const bool firmware = kind == TransferKind::Firmware;
    startConverter(fault.fault, false);
    TransferRequest r = request(kind, writeFile(QStringLiteral("file"), content(size.bytes)));
    r.silenceMs = 10000; // granted as 1 s
    const TransferResult result = run(r);
    const int doneCode = firmware ? TransferCode::FirmwareDone : TransferCode::UploadDone;
    const int endCode = firmware ? TransferCode::FirmwareEndSent : TransferCode::UploadEndSent;
    const QList<int> c = codes();
    const QStringList l = lines();
    ASSERT_FALSE(l.isEmpty());
    if (fault.confirmed) {
        EXPECT_EQ(result, TransferResult::Done);
        EXPECT_EQ(c.count(doneCode), 1);
        EXPECT_EQ(c.last(), doneCode);
        EXPECT_EQ(c.count(endCode), 1);
        EXPECT_TRUE(l.contains(
            (firmware ? QStringLiteral("传输文件完成，共传输 %1 字节") : QStringLiteral("上传文件完成，共传输 %1 字节"))
                .arg(size.bytes)));
        EXPECT_EQ(progress().last(), 100);
    } else {
        EXPECT_TRUE(
            result == TransferResult::Lost || result == TransferResult::SendFailed || result == TransferResult::Silence)
            << int(result);
        for (const QString& line : l)
            EXPECT_FALSE(line.contains(QStringLiteral("完成"))) << line.toStdString();
        EXPECT_FALSE(c.contains(endCode));
        EXPECT_FALSE(c.contains(doneCode));
        // The failure is the last line, names the target and says why.
        EXPECT_TRUE(l.last().startsWith(firmware ? QStringLiteral("传") : QStringLiteral("上传文件失败！"))
            || l.last().startsWith(QStringLiteral("升级失败！")))
            << l.last().toStdString();
        EXPECT_TRUE(l.last().contains(QStringLiteral("【127.0.0.1】"))) << l.last().toStdString();
        EXPECT_EQ(progress().last(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BrindleTransfers, TransferOutcomes,
    testing::Combine(testing::Values(TransferKind::Firmware, TransferKind::Upload), testing::ValuesIn(Sizes),
        testing::ValuesIn(Faults)),
    [](const testing::TestParamInfo<OutcomeParam>& info) {
        return std::string(std::get<0>(info.param) == TransferKind::Firmware ? "firmware_" : "upload_")
            + std::get<1>(info.param).name + "_" + std::get<2>(info.param).name;
    });

// The bar moves while a large file's bytes leave: firmware from 10 to 20,
// the upload from 0 to 100, never backwards before the result.
TEST_F(BrindleTransfers, ProgressFollowsTheBytes)
{
    startConverter(Fault::None, false);
    for (const TransferKind kind : { TransferKind::Firmware, TransferKind::Upload }) {
        const bool firmware = kind == TransferKind::Firmware;
        ASSERT_EQ(run(request(kind, writeFile(QStringLiteral("big"), content(8 << 20)))), TransferResult::Done);
        const QList<int> p = progress();
        ASSERT_GE(p.size(), 3);
        EXPECT_EQ(p.first(), firmware ? 10 : 0);
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
        const int low = firmware ? 10 : 0;
        const int high = firmware ? 20 : 100;
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](int v) { return v > low && v < high; }));
        EXPECT_TRUE(p.contains(high));
        EXPECT_EQ(p.last(), 100);
        for (const TransferEvent& e : m_events)
            EXPECT_EQ(e.kind, kind);
    }
}
