/*
 * Covers the way of a frame from its addressed door host to converter addresses, and then the UDP
 * forwarder on real loopback sockets. The routing cases fill an in-memory route table and compare
 * the resolved list, order included. The forwarder tests bind to port 0, so the system picks a
 * free port and they ask boundPort() for it. Received datagrams are queued by a receiving thread
 * and handed to the callback by the event loop of the thread that started the service, so these
 * tests must run that loop before they look at what was delivered.
 */
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "testkit/EventLoop.h"
#include "testkit/ScriptedPrompt.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace desk {
namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

struct RouteCase {
    const char* name;
    QList<std::tuple<quint8, quint8, const char*>> hosts; // building, unit, converter
    quint8 building;
    quint8 unit;
    const char* fallback;
    QList<const char*> expected;
};

class Routing : public testing::TestWithParam<RouteCase> { };

TEST_P(Routing, PicksTheConvertersOfTheAddressedHost)
{
    InMemoryRoutes routes;
    for (const auto& [b, u, c] : GetParam().hosts)
        routes.add(b, u, ip(c));
    // The address is read from the outer frame, which repeats bytes 3 and 4 of the inner one, so
    // building and unit reach the resolver without any decoding of the payload.
    const QByteArray frame
        = BuildOuterFrame(BuildInnerFrame(0x70, GetParam().building, GetParam().unit, QByteArray(4, '\0')));
    QList<QHostAddress> expected;
    for (const char* a : GetParam().expected)
        expected << ip(a);
    EXPECT_EQ(ResolveDestinations(frame, &routes, ip(GetParam().fallback)), expected);
}

const QList<std::tuple<quint8, quint8, const char*>> kEstate { { 0x01, 0x01, "127.0.0.2" }, { 0x01, 0x02, "127.0.0.2" },
    { 0x02, 0x01, "127.0.0.3" }, { 0x03, 0x01, "0.0.0.0" } };

// The fallback address differs from the converters in the table, so a case that took it by mistake
// would fail. It is expected only where the host list is empty.
INSTANTIATE_TEST_SUITE_P(Cases, Routing,
    testing::Values(RouteCase { "KnownHostGoesToItsConverter", kEstate, 0x02, 0x01, "127.0.0.9", { "127.0.0.3" } },
        RouteCase {
            "EveryHostFansOutToDistinctConverters", kEstate, 0xFF, 0xFF, "127.0.0.9", { "127.0.0.2", "127.0.0.3" } },
        RouteCase { "UnknownHostFansOut", kEstate, 0x09, 0x09, "127.0.0.9", { "127.0.0.2", "127.0.0.3" } },
        RouteCase {
            "HostWithoutConverterAddressFansOut", kEstate, 0x03, 0x01, "127.0.0.9", { "127.0.0.2", "127.0.0.3" } },
        RouteCase { "NoHostsUseConverterIp", {}, 0x01, 0x01, "127.0.0.9", { "127.0.0.9" } },
        RouteCase { "NoHostsAndNoConverterIpGoNowhere", {}, 0xFF, 0xFF, "0.0.0.0", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routing, ShortFrameOrNoRoutesFallsBack)
{
    InMemoryRoutes routes;
    routes.add(1, 1, ip("127.0.0.2"));
    // Two bytes are too few to hold an address, so the frame is treated like one for an unknown
    // host and goes to the known converters, not to the fallback.
    EXPECT_EQ(ResolveDestinations(QByteArray("\x5A\xA0", 2), &routes, ip("127.0.0.9")), QList { ip("127.0.0.2") });
    EXPECT_EQ(ResolveDestinations(BuildOuterFrame({}), nullptr, ip("127.0.0.9")), QList { ip("127.0.0.9") });
    EXPECT_TRUE(ResolveDestinations(BuildOuterFrame({}), nullptr, QHostAddress()).isEmpty());
    EXPECT_EQ(AddressFromOctets(127, 0, 0, 2), ip("127.0.0.2"));
    // An octet above 255 gives a null address instead of wrapping round to 0.
    EXPECT_TRUE(AddressFromOctets(127, 0, 0, 256).isNull());
    EXPECT_TRUE(ResolveDestinations(BuildOuterFrame({}), nullptr, AddressFromOctets(0, 0, 0, 0)).isEmpty());
}

// Puts a scripted prompt in place of a real dialog, so that warnings are recorded and the tests do
// not wait for an operator.
class UdpForwarderTest : public testing::Test {
protected:
    void SetUp() override { installPrompt(&m_prompt); }
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    void TearDown() override { installPrompt(nullptr); }
    ScriptedPrompt m_prompt;
};

TEST_F(UdpForwarderTest, SendWithNoDestinationFailsAndWarns)
{
    UdpForwarder forwarder({ 0, 10001, ip("0.0.0.0"), ip("127.0.0.1") }, nullptr);
    DeviceLink link(&forwarder, nullptr);
    EXPECT_FALSE(link.SendFrame(CheckModePayload(0))) << "not started";
    // Starting succeeds without a destination; the lack of one shows only when a frame is sent.
    ASSERT_TRUE(link.start()) << forwarder.errorText().toStdString();
    EXPECT_FALSE(link.SendFrame(CheckModePayload(0)));
    // Stops the test if a prompt is missing, since the lines below index the list. Entry 1 belongs
    // to the send after the start.
    ASSERT_EQ(m_prompt.shown().size(), 2);
    EXPECT_EQ(m_prompt.shown()[1].text, QStringLiteral("错误：网络连接失败，请稍候操作"));
    EXPECT_EQ(m_prompt.shown()[1].buttons, PromptButtons::Abort);
    EXPECT_EQ(m_prompt.shown()[1].icon, PromptIcon::Warning);
}

TEST_F(UdpForwarderTest, FramesReachTheConverterAndItsAnswersComeBack)
{
    QUdpSocket converter;
    ASSERT_TRUE(converter.bind(ip("127.0.0.21"), 0));
    InMemoryRoutes routes;
    routes.add(0x01, 0x01, ip("127.0.0.21"));
    // The second field is the port frames are sent to, so it takes the one the system gave the
    // converter socket. With no fallback address, only the route can lead the frame there.
    UdpForwarder forwarder({ 0, converter.localPort(), QHostAddress(), ip("127.0.0.1") }, &routes);
    QList<QByteArray> delivered;
    ASSERT_TRUE(forwarder.StartService([&](const QByteArray& d) { delivered.append(d); }));

    const QByteArray frame = BuildOuterFrame(BuildInnerFrame(0x70, 0x01, 0x01, QByteArray(4, '\x07')));
    ASSERT_TRUE(forwarder.BroadcastData(frame));
    ASSERT_TRUE(converter.waitForReadyRead(2000));
    const QNetworkDatagram got = converter.receiveDatagram();
    EXPECT_EQ(got.data(), frame);
    EXPECT_EQ(got.senderPort(), forwarder.boundPort()) << "frames leave from the listening port";

    // Any length, the empty datagram too, is delivered as it came.
    for (const QByteArray& reply : { QByteArray(), QByteArray(300, '\x5A'), BuildOuterFrame(BuildAckReport(1, 1, 1)) })
        converter.writeDatagram(reply, ip("127.0.0.1"), forwarder.boundPort());
    // The callback runs from this thread's event loop, which waitUntil keeps going until all three
    // replies are in.
    ASSERT_TRUE(testkit::waitUntil([&] { return delivered.size() == 3; }));
    EXPECT_TRUE(delivered[0].isEmpty());
    EXPECT_EQ(delivered[1].size(), 300);
    forwarder.StopService();
    EXPECT_FALSE(forwarder.BroadcastData(frame));
}

TEST_F(UdpForwarderTest, SocketIsReadWhileTheStartingThreadIsBusy)
{
    // The desktop's cap, so that the socket buffer alone could not hold them.
    UdpForwarderConfig config { 0, 9, QHostAddress(), ip("127.0.0.1") };
    // 208 × 1024 is the 212992 that the log line below must name.
    config.receiveBufferBytes = 208 * 1024;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The log is declared before the forwarder that keeps a pointer to it, so it is destroyed
    // after it. It is set before the start because the start writes the buffer sizes.
    TssnRWLogFile log(dir.filePath(QStringLiteral("Debug")));
    UdpForwarder forwarder(config, nullptr);
    forwarder.setDebugLog(&log);
    QList<QByteArray> delivered;
    ASSERT_TRUE(forwarder.StartService([&](const QByteArray& d) { delivered.append(d); }));
    // The system may grant another size than was asked, so the test requires just a positive one
    // and takes the number for the log line from the forwarder.
    EXPECT_GT(forwarder.grantedReceiveBuffer(), 0);
    QFile logFile(log.currentFile());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains(
        QStringLiteral("asked 212992 bytes, granted %1 bytes").arg(forwarder.grantedReceiveBuffer()).toLatin1()));

    // This thread runs no event loop while 20,000 datagrams come: far more
    // than the socket buffer holds, so only the receiving thread keeps them.
    QUdpSocket device;
    ASSERT_TRUE(device.bind(ip("127.0.0.1"), 0));
    constexpr int kChunk = 200;
    // The datagrams go out in 100 chunks of 200. Waiting for the queue after each chunk means the
    // socket buffer never has to hold more than one chunk, so a slow machine does not lose any.
    constexpr int kTotal = 20000;
    for (int sent = 0; sent < kTotal;) {
        for (int i = 0; i < kChunk; ++i, ++sent) {
            // The running count travels as the card number, which lets the loop at the end prove
            // the order.
            const QByteArray d = BuildOuterFrame(BuildSwipeReport(1, 1, static_cast<quint32>(sent), 1));
            ASSERT_EQ(device.writeDatagram(d, ip("127.0.0.1"), forwarder.boundPort()), d.size());
        }
        const QDeadlineTimer deadline(5000);
        // Sleeping here does not process events, so nothing leaves the queue and its size must
        // reach the full count sent so far.
        while (forwarder.queuedDatagrams() < sent && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_EQ(forwarder.queuedDatagrams(), sent);
    }
    EXPECT_TRUE(delivered.isEmpty()) << "delivery waits for the starting thread's event loop";
    ASSERT_TRUE(testkit::waitUntil([&] { return delivered.size() == kTotal; }));
    for (int i = 0; i < kTotal; ++i) {
        SwipeReport swipe;
        // Cutting off the outer header leaves the swipe report followed by the outer check byte;
        // the parser accepts the extra byte.
        ASSERT_TRUE(ParseSwipeReport(delivered[i].mid(kOuterHeaderSize), &swipe));
        ASSERT_EQ(swipe.card, static_cast<quint32>(i)) << "in arrival order";
    }
    forwarder.StopService();
    EXPECT_EQ(forwarder.grantedReceiveBuffer(), 0);
}

} // namespace
} // namespace desk
