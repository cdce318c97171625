// Discovery end to end on loopback: the request goes to a listener that
// stands for the broadcast, every converter answers from its own address.
#include "core/Discovery.h"
#include "sim/SimEstate.h"

#include <QCoreApplication>
#include <QThread>
#include <QUdpSocket>

#include "WaitFor.h"

#include <gtest/gtest.h>

using namespace brindle;

TEST(BrindleDiscovery, TicksBuildAndKeepTheList)
{
    SimThread sim;
    quint16 listenPort = 0;
    QString error;
    ASSERT_TRUE(sim.run([&](SimEstate& estate) {
        for (int i = 2; i <= 4; ++i) {
            ConverterSetup s;
            s.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(i));
            s.ports = { {}, 0, 0, 0 };
            s.shortReply = i == 4;
            s.hostid = QString::number(i);
            if (!estate.add(s, &error))
                return false;
        }
        if (!estate.listenForDiscovery(QHostAddress::LocalHost, 0, &error))
            return false;
        listenPort = estate.discoveryPort();
        return true;
    })) << error.toStdString();

    Endpoints endpoints;
    endpoints.broadcast = QHostAddress(QHostAddress::LocalHost);
    endpoints.commandPort = listenPort;
    Discovery discovery(endpoints, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(discovery.tick({}).appended.isEmpty()); // not open: nothing, nothing sent
    discovery.start();
    ASSERT_TRUE(waitFor([&] { return discovery.isOpen(); }));

    EXPECT_TRUE(discovery.tick({}).appended.isEmpty()); // first request leaves
    ASSERT_TRUE(waitFor([&] { return discovery.gathered().size() == 3; }));
    const ListChanges first = discovery.tick({});
    ASSERT_EQ(first.appended.size(), 3);
    QStringList hostIds;
    for (const DEVINFO& d : first.appended)
        hostIds.append(DeviceRowTexts(d).at(7));
    hostIds.sort();
    EXPECT_EQ(hostIds, QStringList({ QString(), QStringLiteral("2"), QStringLiteral("3") }));

    // The same replies again: every row stays, nothing is added.
    ASSERT_TRUE(waitFor([&] { return discovery.gathered().size() == 3; }));
    const ListChanges second = discovery.tick(first.appended);
    EXPECT_TRUE(second.removedRows.isEmpty());
    EXPECT_TRUE(second.appended.isEmpty());
}

// A discovery socket that cannot be bound says so, naming address and port,
// and the ticks send nothing.
TEST(BrindleDiscovery, UnboundSocketIsReported)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), 0, QUdpSocket::DontShareAddress));
    Endpoints endpoints;
    endpoints.broadcast = QHostAddress(QHostAddress::LocalHost);
    Discovery discovery(endpoints, QHostAddress(QHostAddress::LocalHost));
    discovery.setBindPort(holder.localPort());
    QStringList messages;
    QObject::connect(
        &discovery, &Discovery::openFailed, &discovery, [&](const QString& message) { messages.append(message); });
    discovery.start();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(
        messages.first().startsWith(QStringLiteral("无法打开设备发现端口 127.0.0.1:%1：").arg(holder.localPort())))
        << messages.first().toStdString();
    EXPECT_FALSE(discovery.isOpen());
    EXPECT_TRUE(discovery.tick({}).appended.isEmpty());
}
