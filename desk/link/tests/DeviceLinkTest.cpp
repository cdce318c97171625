#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "testkit/FakeService.h"
#include "testkit/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::FakeService;

QByteArray wrap(const QByteArray& inner)
{
    return BuildOuterFrame(inner);
}

struct CutCase {
    const char* name;
    QByteArray datagram;
    qsizetype headerSize;
    QByteArray inner;
};
class Cut : public testing::TestWithParam<CutCase> { };

TEST_P(Cut, TakesWhatIsThereAndZeroesTheRest)
{
    const CutDatagram cut = CutReport(GetParam().datagram);
    EXPECT_EQ(cut.header.size(), GetParam().headerSize);
    EXPECT_EQ(cut.inner.toHex(' '), GetParam().inner.toHex(' '));
    ASSERT_EQ(cut.report.size(), kReportSize);
    EXPECT_EQ(cut.report.left(cut.inner.size()), cut.inner);
    EXPECT_EQ(cut.report.mid(cut.inner.size()), QByteArray(kReportSize - cut.inner.size(), '\0'));
}

QByteArray longDatagram()
{
    QByteArray d(100, '\x33');
    d[9] = static_cast<char>(200); // declared length above 48
    return d;
}

INSTANTIATE_TEST_SUITE_P(Datagrams, Cut,
    testing::Values(CutCase { "Ack", wrap(BuildAckReport(1, 2, 1)), 7, BuildAckReport(1, 2, 1) },
        CutCase { "Empty", {}, 0, {} }, CutCase { "ShorterThanAHeader", QByteArray("\x5A\xA0\x10", 3), 3, {} },
        CutCase { "NoLengthByte", QByteArray("\x5A\xA0\x10\x01\x01\x00\x00\x5A\x73", 9), 7, {} },
        CutCase { "DeclaredLengthRunsPastTheEnd", QByteArray("\x5A\xA0\x10\x01\x01\x00\x00\x5A\x73\x30\x01", 11), 7,
            QByteArray("\x5A\x73\x30\x01", 4) },
        CutCase { "LongDatagramCutAt55AndInnerAt48", longDatagram(), 7, longDatagram().mid(7, 48) }),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        m_log.emplace(m_dir.filePath(QStringLiteral("Debug")));
        QDir().mkpath(m_log->directory());
        m_link.emplace(&m_service, &*m_log);
        QObject::connect(&*m_link, &DeviceLink::traceLine, &*m_link, [this](const QString& l) { m_traces.append(l); });
        QObject::connect(
            &*m_link, &DeviceLink::reportDispatched, &*m_link, [this](const QByteArray& r) { m_dispatched.append(r); });
        ASSERT_TRUE(m_link->start());
    }
    void TearDown() override { installPrompt(nullptr); }

    QString logText() const
    {
        QFile f(m_log->currentFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    std::optional<TssnRWLogFile> m_log;
    FakeService m_service;
    std::optional<DeviceLink> m_link;
    QStringList m_traces;
    QList<QByteArray> m_dispatched;
};

TEST_F(DeviceLinkTest, TwoReportsBeforeDispatchAreEachDispatchedOnceInOrder)
{
    QList<SwipeReport> swipes;
    int batches = 0;
    QObject::connect(&*m_link, &DeviceLink::swipesReported, &*m_link, [&](const QList<SwipeReport>& batch) {
        swipes.append(batch);
        ++batches;
    });
    m_service.deliver(wrap(BuildSwipeReport(1, 1, 111, 1)));
    m_service.deliver(wrap(BuildSwipeReport(2, 1, 222, 0)));
    EXPECT_EQ(m_link->pendingReports(), 2);
    EXPECT_TRUE(swipes.isEmpty()) << "dispatch waits for the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(swipes.size(), 2);
    EXPECT_EQ(batches, 1) << "arrived together, handed on together";
    EXPECT_EQ(swipes[0].card, 111u);
    EXPECT_EQ(swipes[1].card, 222u);
    EXPECT_EQ(m_link->newSwipeFlag(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dispatched.size(), 2);
}

TEST_F(DeviceLinkTest, AckFlagAndResult)
{
    m_service.deliver(wrap(BuildAckReport(1, 1, 0)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->ackFlag(), 1);
    EXPECT_EQ(m_link->ackResult(), 0) << "result 0 raises the flag but not the result";
    m_service.deliver(wrap(BuildAckReport(1, 1, 1)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->ackResult(), 1);
    m_service.deliver(wrap(BuildAckReport(1, 1, 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->ackResult(), 0) << "only 1 is a positive result";
    m_link->clearAckFlag();
    // An unknown report and a stray short datagram change nothing.
    m_service.deliver(wrap(BuildInnerFrame(0x55, 1, 1, QByteArray(1, '\x01'))));
    m_service.deliver(QByteArray("\x5A", 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->ackFlag(), 0);
    EXPECT_EQ(m_dispatched.size(), 5);
}

TEST_F(DeviceLinkTest, SendTracesToMemoAndDebugLogAndNeverDispatchesInside)
{
    m_service.answer = [](const QByteArray&) { return wrap(BuildAckReport(1, 1, 1)); };
    ASSERT_TRUE(m_link->SendFrame(CheckModePayload(0)));
    EXPECT_EQ(m_service.sent.value(0).toHex(), QByteArray("5aa00fffff0000990000ffff01006d"));
    EXPECT_EQ(m_link->ackFlag(), 0) << "the answer is dispatched after SendFrame returns";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_link->ackFlag(), 1);

    const QString sent
        = QStringLiteral("Snd data:  0x5A 0xA0 15 0xFF 0xFF 0x00 0x00 --  0x99 0x00 0 0xFF 0xFF 0x01 0x00 0x6D");
    const QString received
        = QStringLiteral("  Rec data:  0x5A 0xA0 17 0x01 0x01 0x00 0x00 --  0x5A 0x73 9 0x01 0x01 0x00 0x00 0x01 0x21");
    EXPECT_EQ(m_traces, (QStringList { sent, received }));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral(" --> ") + sent)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" --> ") + received));
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

TEST_F(DeviceLinkTest, FailedSendWarnsAndOversizedPayloadIsRefused)
{
    m_service.succeed = false;
    EXPECT_FALSE(m_link->SendFrame(NetworkResetFrame()));
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("错误：网络连接失败，请稍候操作") });
    m_service.succeed = true;
    EXPECT_FALSE(m_link->SendFrame(QByteArray(55, '\0')));
    EXPECT_EQ(m_service.sent.size(), 1) << "nothing is sent for a payload that does not fit";

    NoForwarder none;
    DeviceLink bare(&none, nullptr);
    EXPECT_FALSE(bare.start());
    EXPECT_FALSE(bare.SendFrame(CheckModePayload(0)));
    EXPECT_EQ(m_prompt.shown().size(), 2);
}

} // namespace
} // namespace desk
