// Runs only inside an isolated network namespace (see CMakeLists.txt): the
// real broadcast address and ports, converters on 127.0.0.x taking broadcasts.
#include "HostRecorder.h"
#include "core/Commands.h"
#include "core/Discovery.h"
#include "core/Seal.h"
#include "sim/SimEstate.h"

#include <QCoreApplication>
#include <QThread>

#include "WaitFor.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

class BrindleBroadcast : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_sim.run([&](SimEstate& estate) {
            for (int i = 2; i <= 3; ++i) {
                ConverterSetup s;
                s.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(i));
                s.hostid = QString::number(i);
                if (!estate.add(s, &error))
                    return false;
            }
            // The listener takes the default command port on every IPv4 address, because the tests
            // send to the real broadcast address and not to a port chosen at run time.
            return estate.listenForDiscovery(QHostAddress(QHostAddress::AnyIPv4), Endpoints().commandPort, &error);
        })) << error.toStdString();
    }
    QList<quint8> requestsOf(int index)
    {
        QList<quint8> r;
        m_sim.run([&](SimEstate& e) {
            r = e.converters().at(index)->observed().requestTypes;
            return true;
        });
        return r;
    }
    // The list is copied out inside run(), so the caller compares its own copy while the simulated
    // converters carry on.
    QList<QByteArray> commandsOf(int index)
    {
        QList<QByteArray> c;
        m_sim.run([&](SimEstate& e) {
            c = e.converters().at(index)->observed().commands;
            return true;
        });
        return c;
    }

    SimThread m_sim;
};

} // namespace

TEST_F(BrindleBroadcast, DiscoveryFindsEveryConverter)
{
    Discovery discovery; // 255.255.255.255, port 34000
    discovery.start();
    ASSERT_TRUE(waitFor([&] { return discovery.isOpen(); }));
    // Nothing has been gathered yet, so this tick only sends the request. The replies arrive
    // afterwards, and the next tick turns them into list changes.
    discovery.tick({});
    ASSERT_TRUE(waitFor([&] { return discovery.gathered().size() == 2; }));
    EXPECT_EQ(discovery.tick({}).appended.size(), 2);
}

TEST_F(BrindleBroadcast, FactoryResetReachesEveryConverter)
{
    test::HostRecorder host;
    Commands commands(host.host());
    EXPECT_TRUE(commands.factoryReset());
    // Both converters must have recorded something before the lists are compared, as the datagrams
    // arrive some time after factoryReset() returns.
    ASSERT_TRUE(waitFor([&] { return !commandsOf(0).isEmpty() && !commandsOf(1).isEmpty(); }));
    // Comparing the whole list also catches a command that is delivered twice.
    EXPECT_EQ(commandsOf(0), QList<QByteArray>({ FactoryResetCommandText() }));
    EXPECT_EQ(commandsOf(1), QList<QByteArray>({ FactoryResetCommandText() }));
    // Per-converter commands still go to one converter only.
    EXPECT_TRUE(commands.sendTest(QStringLiteral("127.0.0.2")));
}

// The broadcast listener sees unicasts to addresses where no converter lives;
// none may answer them, or a mistyped target would look reachable.
TEST_F(BrindleBroadcast, UnicastToAnAddressWithoutConverterIsNotAnswered)
{
    test::HostRecorder host;
    Commands commands(host.host(), {}, host.grant(2));
    commands.test(QStringLiteral("127.0.0.9"));
    EXPECT_EQ(host.boxTexts(), QStringList { QStringLiteral("目标地址没响应！") });
    commands.test(QStringLiteral("127.0.0.3"));
    EXPECT_EQ(host.boxTexts().last(), QStringLiteral("测试成功！"));
    // Neither converter may have recorded the request to 127.0.0.9. Converter 0 stays empty, and
    // converter 1 holds one entry, from the test sent to its own address; a stray delivery would
    // add another.
    EXPECT_TRUE(requestsOf(0).isEmpty());
    EXPECT_EQ(requestsOf(1), QList<quint8> { FrameType::Test });
}
