/*
 * Runs the station's link and wait code against a DoorSim over loopback UDP, and separately checks
 * the console lines, the command line and the built program. In the Estate tests a command goes
 * from AckWait through the link and forwarder to a converter's address, and the host's answer
 * raises the link's acknowledgement flag. That flag outlives a wait, so the tests clear it between
 * acknowledged sendAndWait calls. Faults are set through SimConsole or directly on a SimHost, and
 * effects are read back from the host's fields. DoorSimProgram instead starts a child process and
 * talks to it by datagrams and standard input.
 */
#include "sim/DoorSim.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "sim/SimConsole.h"
#include "testkit/EventLoop.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace desk::sim {
namespace {

using testkit::waitUntil;

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

// Packs the card number lowest byte first, whatever the byte order of the machine: 123456 is
// 0x0001E240 and goes out as 40 E2 01 00. The view points into a local array, so it is good only
// for the duration of the BuildInnerFrame call.
QByteArray cardCommand(quint8 code, quint8 building, quint8 unit, quint32 card)
{
    const char le[4] = { static_cast<char>(card), static_cast<char>(card >> 8), static_cast<char>(card >> 16),
        static_cast<char>(card >> 24) };
    return BuildInnerFrame(code, building, unit, QByteArrayView(le, 4));
}

// The station (forwarder, link, acknowledged wait) against the simulator,
// each estate on its own loopback addresses.
class Estate : public testing::Test {
protected:
    void SetUp() override
    {
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        // Port 0 lets the system pick a free port, so the real number is known only after start()
        // has bound the socket.
        const int a = m_sim.addConverter({ ip("127.0.31.2"), 0 });
        ASSERT_TRUE(m_sim.addHost(a, 0x01, 0x01));
        ASSERT_TRUE(m_sim.addHost(a, 0x01, 0x02));
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        const quint16 port = m_sim.converterEndpoint(a).port;
        // The second converter listens on the same port at its own address.
        QUdpSocket probe;
        // The forwarder is configured with one port, so the second converter needs the number the
        // first one got. Binding a probe there first makes a taken port fail with a clear message;
        // it is closed again because the simulator has to bind the same address and port.
        ASSERT_TRUE(probe.bind(ip("127.0.31.3"), port)) << "port taken on the second address";
        probe.close();
        const int b = m_sim.addConverter({ ip("127.0.31.3"), port });
        ASSERT_TRUE(m_sim.addHost(b, 0x02, 0x01));
        // The second start() brings up the converter added since the first one, which is already
        // listening.
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();

        m_routes.add(0x01, 0x01, ip("127.0.31.2"));
        m_routes.add(0x01, 0x02, ip("127.0.31.2"));
        m_routes.add(0x02, 0x01, ip("127.0.31.3"));
        m_forwarder.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });
        ASSERT_TRUE(m_link.start()) << m_forwarder.errorText().toStdString();
    }
    void TearDown() override
    {
        // The installed pacer and prompt are members of this fixture, so the global pointers must
        // be reset before the fixture is destroyed, or the next user would reach dead objects.
        m_link.stop();
        installPacer(nullptr);
        installPrompt(nullptr);
    }

    // 3 s time-outs become 300 ms: long enough for loopback, short for a test.
    TestPacer m_pacer { 10 };
    ScriptedPrompt m_prompt;
    DoorSim m_sim;
    // The order of these members matters: the forwarder takes the routes, the link takes the
    // forwarder and the wait takes the link. Destruction runs in reverse, so each goes before what
    // it points to.
    InMemoryRoutes m_routes;
    UdpForwarder m_forwarder { {}, &m_routes };
    DeviceLink m_link { &m_forwarder, nullptr };
    AckWait m_wait { m_link };
};

TEST_F(Estate, CardTableFollowsAcknowledgedCommands)
{
    AckOutcome outcome = m_wait.sendAndWait(cardCommand(0x70, 0x01, 0x01, 123456));
    ASSERT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(outcome.ackResult, 1);
    // Without this the next wait could take the flag left by the first command for its own answer
    // and return before the host has handled card 777.
    m_link.clearAckFlag();
    ASSERT_EQ(m_wait.sendAndWait(cardCommand(0x70, 0x01, 0x01, 777)).status, AckStatus::Acknowledged);
    m_link.clearAckFlag();
    EXPECT_EQ(m_sim.host(0x01, 0x01)->cards, (QSet<quint32> { 123456, 777 }));
    EXPECT_TRUE(m_sim.host(0x01, 0x02)->cards.isEmpty()) << "only the addressed host takes it";
    EXPECT_EQ(m_forwarder.lastDestinations(), QList { ip("127.0.31.2") });

    ASSERT_EQ(m_wait.sendAndWait(cardCommand(0x71, 0x01, 0x01, 777)).status, AckStatus::Acknowledged);
    m_link.clearAckFlag();
    EXPECT_EQ(m_sim.host(0x01, 0x01)->cards, QSet<quint32> { 123456 });
    // Command 0x72 empties the whole table: the card sent is 0, yet 123456 is gone afterwards.
    ASSERT_EQ(m_wait.sendAndWait(cardCommand(0x72, 0x01, 0x01, 0)).status, AckStatus::Acknowledged);
    EXPECT_TRUE(m_sim.host(0x01, 0x01)->cards.isEmpty());
}

TEST_F(Estate, KeepsTheManagementAddressItWasToldAndShowsIt)
{
    // The last four bytes are the address in reading order: c0 a8 01 0a is 192.168.1.10. The
    // second and third bytes, 01 02, address host 1-2.
    const QByteArray payload = QByteArray::fromHex("760102ffff05c0a8010a");
    AckOutcome outcome = m_wait.sendAndWait(payload);
    ASSERT_EQ(outcome.status, AckStatus::Acknowledged);
    m_link.clearAckFlag();
    EXPECT_EQ(m_sim.host(0x01, 0x02)->managementAddress, QStringLiteral("192.168.1.10"));
    EXPECT_TRUE(m_sim.host(0x01, 0x01)->managementAddress.isEmpty()) << "only the addressed host takes it";

    // A short frame changes nothing.
    ASSERT_EQ(m_wait.sendAndWait(QByteArray::fromHex("760102ffff05c0a8")).status, AckStatus::Acknowledged);
    // The short frame carries just two of the four address bytes and is still acknowledged, so the
    // answer alone does not show that an address was stored.
    EXPECT_EQ(m_sim.host(0x01, 0x02)->managementAddress, QStringLiteral("192.168.1.10"));

    SimConsole console(m_sim);
    const QString hosts = console.execute(QStringLiteral("hosts"));
    EXPECT_TRUE(hosts.contains(QStringLiteral("1-2 at 127.0.31.2:"))) << hosts.toStdString();
    EXPECT_TRUE(hosts.contains(QStringLiteral("management 192.168.1.10"))) << hosts.toStdString();
}

TEST_F(Estate, FaultsOnRequest)
{
    SimConsole console(m_sim);
    EXPECT_EQ(console.execute(QStringLiteral("nack 1-1 on")), QStringLiteral("ok"));
    // A refusal is still an answer: the status is Acknowledged and only ackResult, here 0, tells
    // it from success. The refused card must not reach the table.
    AckOutcome outcome = m_wait.sendAndWait(cardCommand(0x70, 0x01, 0x01, 5));
    EXPECT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(outcome.ackResult, 0);
    EXPECT_TRUE(m_sim.host(0x01, 0x01)->cards.isEmpty());
    m_link.clearAckFlag();

    EXPECT_EQ(console.execute(QStringLiteral("silent 2-1 on")), QStringLiteral("ok"));
    EXPECT_EQ(m_wait.sendAndWait(cardCommand(0x70, 0x02, 0x01, 5)).status, AckStatus::TimedOut);

    // An answer later than the wait's time-out is a time-out; a later wait
    // then sees the stale flag.
    EXPECT_EQ(console.execute(QStringLiteral("delay 1-2 600")), QStringLiteral("ok"));
    // 600 ms is twice the scaled 300 ms wait, so the wait has given up by the time the answer
    // arrives. The answer still raises the flag afterwards, which the next check waits for.
    EXPECT_EQ(m_wait.sendAndWait(cardCommand(0x70, 0x01, 0x02, 5)).status, AckStatus::TimedOut);
    EXPECT_TRUE(waitUntil([&] { return m_link.ackFlag() == 1; }));
}

TEST_F(Estate, BroadcastCommandsReachEveryConverterAndAreNotAnswered)
{
    // SendFrame does not wait for an answer, which suits commands that no host acknowledges.
    ASSERT_TRUE(m_link.SendFrame(CheckModePayload(0)));
    EXPECT_EQ(m_forwarder.lastDestinations(), (QList { ip("127.0.31.2"), ip("127.0.31.3") }));
    ASSERT_TRUE(m_link.SendFrame(NetworkResetFrame()));
    // Building and unit 0xFF address every host, so the forwarder must not look for a single
    // route.
    ASSERT_TRUE(m_link.SendFrame(cardCommand(0x70, 0xFF, 0xFF, 31)));
    ASSERT_TRUE(waitUntil([&] { return m_sim.host(0x02, 0x01)->resets == 1; }));
    ASSERT_TRUE(waitUntil([&] { return m_sim.host(0x02, 0x01)->cards.contains(31); }));
    for (const SimHost& h : m_sim.hosts()) {
        EXPECT_EQ(h.checkMode, 0);
        EXPECT_EQ(h.resets, 1);
        EXPECT_TRUE(h.cards.contains(31)) << "a card for every host reaches every host";
    }
    // The condition is never true, so this just keeps the event loop turning for 50 ms. An answer
    // sent by mistake would have time to arrive before the two zero checks, which would otherwise
    // pass too early.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_link.ackFlag(), 0);
    EXPECT_EQ(m_sim.acksSent(), 0);
}

TEST_F(Estate, EachHostAnswersForItselfWithItsOwnAddress)
{
    QList<QByteArray> acks;
    // Other reports are dispatched through the same signal, so the code in byte 1 picks out the
    // acknowledgements. Each is cut to the length of a built acknowledgement, so that bytes after
    // it do not upset the comparison below.
    QObject::connect(&m_link, &DeviceLink::reportDispatched, &m_link, [&](const QByteArray& r) {
        if (static_cast<quint8>(r[1]) == kReportAck)
            acks.append(r.left(BuildAckReport(0, 0, 0).size()));
    });
    EXPECT_EQ(m_wait.sendMatched(cardCommand(0x70, 0x01, 0x02, 8), { 0x01, 0x02 }).status, AckStatus::Acknowledged);
    m_sim.host(0x02, 0x01)->faults.twice = true;
    EXPECT_EQ(m_wait.sendMatched(cardCommand(0x70, 0x02, 0x01, 8), { 0x02, 0x01 }).status, AckStatus::Acknowledged);
    // One answer from 1-2 and two from 2-1 make three. The second copy may arrive after
    // sendMatched has returned, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return acks.size() == 3; }));
    EXPECT_EQ(
        acks, (QList { BuildAckReport(0x01, 0x02, 1), BuildAckReport(0x02, 0x01, 1), BuildAckReport(0x02, 0x01, 1) }));
    EXPECT_EQ(m_sim.host(0x01, 0x01)->framesTaken, 0) << "the host beside it takes nothing";
    // The host's record counts answers sent, not commands taken: one command answered twice gives
    // two entries.
    EXPECT_EQ(m_sim.host(0x02, 0x01)->acknowledged.size(), 2);
}

TEST_F(Estate, SwipeReportsReachTheStation)
{
    // The simulator answers where frames came from until told a station.
    ASSERT_TRUE(m_link.SendFrame(CheckModePayload(0)));
    // The frame must have arrived before a swipe is sent, because the simulator learns the
    // station's address from it. With no address known, swipe returns an error, as the
    // SwipeWithoutStation case expects.
    ASSERT_TRUE(waitUntil([&] { return m_sim.host(0x01, 0x01)->checkMode == 0; }));
    QList<SwipeReport> swipes;
    // Reports come in batches, so two swipes may arrive in one signal or in two; appending handles
    // both.
    QObject::connect(
        &m_link, &DeviceLink::swipesReported, &m_link, [&](const QList<SwipeReport>& batch) { swipes.append(batch); });
    SimConsole console(m_sim);
    EXPECT_EQ(console.execute(QStringLiteral("swipe 0000123456 1-1 1")), QStringLiteral("ok"));
    // 4294967295 is the largest 32-bit number, so a card passed through a signed or narrower type
    // on the way would come back changed.
    EXPECT_EQ(console.execute(QStringLiteral("swipe 4294967295 2-1 0")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return swipes.size() == 2; }));
    EXPECT_EQ(swipes[0].card, 123456u);
    EXPECT_EQ(swipes[0].verdict, 1);
    EXPECT_EQ(swipes[1].card, 4294967295u);
    EXPECT_EQ(swipes[1].building, 0x02);
    EXPECT_EQ(swipes[1].verdict, 0);
}

// A case with ok false expects a reply that begins with "error"; other wording in the reply is not
// checked, though it is shown on failure.
struct LineCase {
    const char* name;
    const char* line;
    bool ok;
};
class ConsoleLines : public testing::TestWithParam<LineCase> { };
TEST_P(ConsoleLines, RejectsWhatItCannotDo)
{
    DoorSim sim;
    // This simulator is never started and has been told no station, so the cases test how lines
    // are read and sent no further. Host 1-1 is the only one that exists, which makes 9-9 unknown.
    sim.addHost(sim.addConverter({ ip("127.0.31.9"), 0 }), 0x01, 0x01);
    SimConsole console(sim);
    const QString out = console.execute(QString::fromLatin1(GetParam().line));
    EXPECT_EQ(!out.startsWith(QStringLiteral("error")), GetParam().ok) << out.toStdString();
}
// HoldBadCard uses 4294967296, one more than 32 bits can hold, and differs from the accepted Hold
// line in nothing but the card. The names must be unique and made of letters and digits, because
// gtest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(Lines, ConsoleLines,
    testing::Values(LineCase { "Hosts", "hosts", true }, LineCase { "Cards", "cards 1-1", true },
        LineCase { "UnknownHost", "cards 9-9", false }, LineCase { "BadHost", "nack 1x1 on", false },
        LineCase { "CardTooLong", "swipe 12345678901 1-1 1", false },
        LineCase { "CardAbove32Bits", "swipe 4294967296 1-1 1", false },
        LineCase { "SwipeWithoutStation", "swipe 1 1-1 1", false }, LineCase { "BadSwitch", "silent 1-1 maybe", false },
        LineCase { "UnknownVerb", "open 1-1 now", false }, LineCase { "LateByDefault", "late 1-1", true },
        LineCase { "LateBy", "late 1-1 5000", true }, LineCase { "LateOff", "late 1-1 off", true },
        LineCase { "LateBadValue", "late 1-1 soon", false }, LineCase { "Twice", "twice 1-1 on", true },
        LineCase { "LostIndex", "lost 1-1 3", true }, LineCase { "LostOff", "lost 1-1 off", true },
        LineCase { "LostBadIndex", "lost 1-1 -5", false }, LineCase { "Extra", "extra 1-1 2", true },
        LineCase { "ExtraBad", "extra 1-1 x", false }, LineCase { "Hold", "hold 1-1 4242", true },
        LineCase { "HoldBadCard", "hold 1-1 4294967296", false }),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgsCase {
    const char* name;
    QStringList args;
    bool ok;
};
class Arguments : public testing::TestWithParam<ArgsCase> { };
TEST_P(Arguments, Parse)
{
    DoorSim sim;
    QStringList swipes;
    bool help = false;
    QString error;
    // No list for the quit lines is passed, so LateTwiceCards also checks that --cards is accepted
    // when that pointer is null.
    EXPECT_EQ(ParseArguments(GetParam().args, sim, &swipes, &help, &error), GetParam().ok) << error.toStdString();
}
const QString kConv = QStringLiteral("--converter");
// Arguments are taken in order, and several cases rest on that: a host needs a converter before
// it, and a fault needs its host to exist already. HostFirst and FaultOnUnknownHost each leave out
// that earlier argument. BadPort uses 70000, above the highest port, 65535.
INSTANTIATE_TEST_SUITE_P(CommandLine, Arguments,
    testing::Values(ArgsCase { "Full",
                        { kConv, QStringLiteral("127.0.0.2:10001"), QStringLiteral("--host"), QStringLiteral("1-1"),
                            QStringLiteral("--station"), QStringLiteral("127.0.0.1:10000"), QStringLiteral("--nack"),
                            QStringLiteral("1-1"), QStringLiteral("--delay"), QStringLiteral("1-1:200"),
                            QStringLiteral("--swipe"), QStringLiteral("0000123456,1-1,1") },
                        true },
        ArgsCase { "NoConverter", { QStringLiteral("--station"), QStringLiteral("127.0.0.1:10000") }, false },
        ArgsCase { "HostFirst", { QStringLiteral("--host"), QStringLiteral("1-1") }, false },
        ArgsCase { "BadPort", { kConv, QStringLiteral("127.0.0.2:70000") }, false },
        ArgsCase { "RepeatedHost",
            { kConv, QStringLiteral("127.0.0.2:1"), QStringLiteral("--host"), QStringLiteral("1-1"),
                QStringLiteral("--host"), QStringLiteral("1-1") },
            false },
        ArgsCase { "FaultOnUnknownHost",
            { kConv, QStringLiteral("127.0.0.2:1"), QStringLiteral("--silent"), QStringLiteral("1-1") }, false },
        ArgsCase { "MissingValue", { kConv }, false },
        ArgsCase { "LateTwiceCards",
            { kConv, QStringLiteral("127.0.0.2:1"), QStringLiteral("--host"), QStringLiteral("1-1"),
                QStringLiteral("--late"), QStringLiteral("1-1"), QStringLiteral("--twice"), QStringLiteral("1-1"),
                QStringLiteral("--cards"), QStringLiteral("1-1") },
            true },
        ArgsCase { "BadLate",
            { kConv, QStringLiteral("127.0.0.2:1"), QStringLiteral("--host"), QStringLiteral("1-1"),
                QStringLiteral("--late"), QStringLiteral("1-1:soon") },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoorSimProgram, AnswersTheStationAndSwipesFromAnInputLine)
{
    QUdpSocket station;
    ASSERT_TRUE(station.bind(ip("127.0.32.1"), 0));
    QUdpSocket probe;
    // The child needs a port number on its command line, so a probe finds a free one and is closed
    // for the child to bind. The station socket stays open, since it receives the answers.
    ASSERT_TRUE(probe.bind(ip("127.0.32.2"), 0));
    const quint16 converterPort = probe.localPort();
    probe.close();

    QProcess sim;
    sim.start(QStringLiteral(DOORSIM_PATH),
        { QStringLiteral("--converter"), QStringLiteral("127.0.32.2:%1").arg(converterPort), QStringLiteral("--host"),
            QStringLiteral("1-1"), QStringLiteral("--station"),
            QStringLiteral("127.0.32.1:%1").arg(station.localPort()), QStringLiteral("--cards"),
            QStringLiteral("1-1") });
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray out;
    // The wait also ends when the process exits, so a simulator that fails to start is reported at
    // once with its error output instead of after ten seconds.
    ASSERT_TRUE(waitUntil(
        [&] {
            out += sim.readAllStandardOutput();
            return out.contains("ready") || sim.state() == QProcess::NotRunning;
        },
        10000));
    ASSERT_TRUE(out.contains("ready")) << out.toStdString() << sim.readAllStandardError().toStdString();

    station.writeDatagram(BuildOuterFrame(cardCommand(0x70, 0x01, 0x01, 42)), ip("127.0.32.2"), converterPort);
    ASSERT_TRUE(waitUntil([&] { return station.hasPendingDatagrams(); }, 5000));
    EXPECT_EQ(station.receiveDatagram().data(), BuildOuterFrame(BuildAckReport(0x01, 0x01, 1)));

    // The program reads with getline, so the line is not run until its newline arrives.
    sim.write("swipe 0000123456 1-1 1\n");
    ASSERT_TRUE(waitUntil([&] { return station.hasPendingDatagrams(); }, 5000));
    EXPECT_EQ(station.receiveDatagram().data(), BuildOuterFrame(BuildSwipeReport(0x01, 0x01, 123456, 1)));

    sim.write("quit\n");
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    // The table is printed just before the program exits, so the rest of the output is read after
    // it has finished. Card 42 came from the datagram above; the swiped card 123456 is not in the
    // table, so the count is 1.
    out += sim.readAllStandardOutput();
    EXPECT_TRUE(out.contains("1-1: 1 cards: 0000000042")) << "--cards prints the table at quit: " << out.toStdString();
}

// Reader commands are command payloads (code, building, unit first): the
// host keeps its management cards and unlock time, and answers the card
// status test by its own card table.
TEST_F(Estate, ReaderParametersAndTheCardTest)
{
    const auto command = [](std::initializer_list<int> bytes) {
        QByteArray out;
        for (int b : bytes)
            out.append(static_cast<char>(b));
        return out;
    };
    SimHost* host = m_sim.host(0x01, 0x02);
    const auto send = [&](const QByteArray& payload) {
        m_link.clearAckFlag();
        // The flag is cleared before each command, so the checks need not do it themselves. 3000
        // ms is the unscaled time; the fixture's pacer shortens it.
        return m_wait.sendMatched(payload, { 0x01, 0x02 }, 3000);
    };
    EXPECT_TRUE(send(command({ 0x80, 0x01, 0x02, 0xFF, 0xFF, 5, 0x07, 0, 0, 0 })).acknowledged());
    EXPECT_TRUE(send(command({ 0x80, 0x01, 0x02, 0xFF, 0xFF, 5, 0x08, 0, 0, 0 })).acknowledged());
    EXPECT_TRUE(send(command({ 0x85, 0x01, 0x02, 0xFF, 0xFF, 5, 0x07, 0, 0, 0 })).acknowledged());
    EXPECT_TRUE(send(command({ 0x81, 0x01, 0x02, 0xFF, 0xFF, 5, 200, 0, 0, 0 })).acknowledged());
    // Cards 7 and 8 were added with 0x80 and 7 was removed again with 0x85, which leaves 8. The
    // 200 sent with 0x81 is the unlock time.
    EXPECT_EQ(host->managementCards, QSet<quint32> { 8 });
    EXPECT_EQ(host->unlockSeconds, 200);
    // A host that has not been told an unlock time holds -1.
    EXPECT_EQ(m_sim.host(0x01, 0x01)->unlockSeconds, -1) << "only the addressed host takes it";
    SimConsole console(m_sim);
    EXPECT_EQ(console.execute(QStringLiteral("reader 1-2")),
        QStringLiteral("1-2 reader: 1 management cards: 0000000008, unlock time 200 s"));

    // Card 70000 is 0x011170, sent below as the three bytes 70 11 01, lowest first. The second
    // query starts with 71 and so asks for 70001, which is not in the table.
    host->cards.insert(70000);
    m_wait.link().clearAckFlag();
    AckRetry answer;
    // Here result 0 means that the card is unknown, not that the command failed, so it must come
    // back as an acknowledged outcome and not be handled as a refusal.
    answer.resultIsAnswer = true;
    const AckOutcome known = m_wait.sendMatchedWithRetry(
        command({ 0x7C, 0x01, 0x02, 0xFF, 0xFF, 4, 0x70, 0x11, 0x01 }), { 0x01, 0x02 }, 3000, answer);
    EXPECT_TRUE(known.acknowledged());
    EXPECT_EQ(known.ackResult, 1);
    const AckOutcome unknown = m_wait.sendMatchedWithRetry(
        command({ 0x7C, 0x01, 0x02, 0xFF, 0xFF, 4, 0x71, 0x11, 0x01 }), { 0x01, 0x02 }, 3000, answer);
    EXPECT_TRUE(unknown.acknowledged());
    EXPECT_EQ(unknown.ackResult, 0);
    const AckOutcome connection
        = m_wait.sendMatchedWithRetry(command({ 0x7B, 0x01, 0x02, 0xFF, 0xFF, 0 }), { 0x01, 0x02 }, 3000, answer);
    EXPECT_EQ(connection.ackResult, 1);
}

} // namespace
} // namespace desk::sim
