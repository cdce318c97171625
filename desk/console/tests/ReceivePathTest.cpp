// The whole receive path on loopback: the UDP service's receiving thread,
// the dispatcher and the intake, under input a station meets on a bad day.
#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Clock.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "testkit/EventLoop.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace desk;

namespace {

const QHostAddress kStation(QStringLiteral("127.0.0.1"));

class ReceivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        UdpForwarderConfig config { 0, 9, QHostAddress(), kStation };
        config.receiveBufferBytes = 208 * 1024;
        m_forwarder = std::make_unique<UdpForwarder>(config, nullptr);
        m_link = std::make_unique<DeviceLink>(m_forwarder.get(), nullptr);
        m_intake = std::make_unique<SwipeIntake>(m_db, *m_link, nullptr);
        m_intake->attach();
        ASSERT_TRUE(m_link->start());
    }
    void TearDown() override
    {
        m_intake.reset();
        m_link->stop();
        m_link.reset();
        m_forwarder.reset();
        m_db.close();
        installPrompt(nullptr);
        installPacer(nullptr);
    }

    // Card numbers stored, in row order.
    QList<quint32> storedCards()
    {
        QList<quint32> cards;
        const SqlRows rows = m_db.Query(QStringLiteral("select CardID from HistReadCard order by idx"));
        for (qsizetype i = 0; i < rows.size(); ++i)
            cards.append(rows.value(i, QStringLiteral("CardID")).toString().toUInt());
        return cards;
    }
    qsizetype storedCount()
    {
        return m_db.Query(QStringLiteral("select count(*) as n from HistReadCard"))
            .value(0, QStringLiteral("n"))
            .toLongLong();
    }

    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    std::unique_ptr<UdpForwarder> m_forwarder;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<SwipeIntake> m_intake;
};

TEST_F(ReceivePathTest, DatagramsOfAnyLengthAmongSwipesLoseAndDoubleNone)
{
    QUdpSocket device;
    ASSERT_TRUE(device.bind(kStation, 0));
    QRandomGenerator random(74);
    quint32 card = 1;
    QList<quint32> sent;
    // Every length up to a frame's and well past it, then a stride up to the
    // largest datagram; each with a random check byte and a swipe after it.
    QList<int> lengths;
    for (int n = 0; n <= 300; ++n)
        lengths.append(n);
    for (int n = 301; n < 65507; n += 4099)
        lengths.append(n);
    lengths.append(65507);
    for (const int n : std::as_const(lengths)) {
        QByteArray junk(n, '\0');
        for (char& b : junk)
            b = static_cast<char>(random.bounded(256));
        // Some look like swipe reports, cut anywhere.
        if (n > 9 && n % 3 == 0) {
            junk[7] = '\x5A';
            junk[8] = '\x74';
        }
        while (device.writeDatagram(junk, kStation, m_forwarder->boundPort()) != junk.size())
            QThread::yieldCurrentThread();
        QByteArray swipe = BuildOuterFrame(BuildSwipeReport(0x01, 0x01, 0x40000000u + card, 1));
        swipe[swipe.size() - 1] = static_cast<char>(random.bounded(256)); // the check byte is not read
        ASSERT_EQ(device.writeDatagram(swipe, kStation, m_forwarder->boundPort()), swipe.size());
        sent.append(0x40000000u + card++);
        // Paced so that what is in flight fits the desktop's socket buffer
        // even when the receiving thread is not scheduled for a while.
        if (n > 300 || sent.size() % 25 == 0) {
            ASSERT_TRUE(testkit::waitUntil([&] { return storedCount() >= sent.size(); }, 10000));
        }
    }
    ASSERT_TRUE(testkit::waitUntil(
        [&] {
            return m_forwarder->queuedDatagrams() == 0 && m_link->pendingReports() == 0 && storedCount() >= sent.size();
        },
        20000));
    QList<quint32> swipes;
    for (const quint32 c : storedCards()) {
        // Junk that happens to be a whole swipe report is a swipe too; ours
        // are the numbers sent.
        if (c > 0x40000000u && c < 0x40000000u + card)
            swipes.append(c);
    }
    EXPECT_EQ(swipes, sent);
}

TEST_F(ReceivePathTest, FiftyDoorHostsAtOnceWhileTheStoreStopsAndComesBack)
{
    constexpr int kHosts = 50;
    constexpr int kEach = 40;
    std::vector<std::unique_ptr<QUdpSocket>> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.push_back(std::make_unique<QUdpSocket>());
        ASSERT_TRUE(hosts.back()->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(h + 10)), 0));
    }
    const auto sendRound = [&](int round) {
        for (int h = 0; h < kHosts; ++h) {
            const QByteArray d = BuildOuterFrame(
                BuildSwipeReport(static_cast<quint8>(h), 0x01, static_cast<quint32>(100000 * (h + 1) + round), 1));
            ASSERT_EQ(hosts[static_cast<size_t>(h)]->writeDatagram(d, kStation, m_forwarder->boundPort()), d.size());
        }
    };
    // Each round of 50 fits the desktop's socket buffer; a busy test machine
    // may leave the receiving thread unscheduled for longer than a whole
    // burst takes to send, which only the buffer could bridge.
    for (int round = 0; round < kEach / 2; ++round) {
        sendRound(round);
        ASSERT_TRUE(testkit::waitUntil([&] { return storedCount() == kHosts * (round + 1); }, 10000));
    }

    // The database stops taking rows: the swipes are kept, none lost.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCard rename to HistReadCardAway"), {}));
    for (int round = kEach / 2; round < kEach * 3 / 4; ++round) {
        sendRound(round);
        ASSERT_TRUE(
            testkit::waitUntil([&] { return m_intake->unstoredSwipes() == kHosts * (round + 1 - kEach / 2); }, 10000));
    }
    EXPECT_FALSE(m_prompt.shown().isEmpty());
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCardAway rename to HistReadCard"), {}));
    for (int round = kEach * 3 / 4; round < kEach; ++round) {
        sendRound(round);
        ASSERT_TRUE(testkit::waitUntil([&] { return storedCount() == kHosts * (round + 1); }, 10000));
    }
    EXPECT_EQ(m_intake->unstoredSwipes(), 0);

    // Each host's swipes once each, in the order it sent them.
    const QList<quint32> cards = storedCards();
    ASSERT_EQ(cards.size(), kHosts * kEach);
    for (int h = 0; h < kHosts; ++h) {
        QList<quint32> mine;
        for (const quint32 c : cards) {
            if (c / 100000 == static_cast<quint32>(h + 1))
                mine.append(c % 100000);
        }
        ASSERT_EQ(mine.size(), kEach) << "host " << h;
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(mine[i], static_cast<quint32>(i)) << "host " << h;
    }
}

} // namespace
