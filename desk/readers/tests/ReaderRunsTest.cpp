/*
 * Runs the reader commands end to end against a simulated door station: typed input is checked,
 * turned into download steps, sent through a DownloadRun and compared with what the simulated host
 * stored. The fixture's desk owns the simulator, the hosts and the pacer that records each
 * requested wait. Fault switches on a host make it silent or let it refuse, which shows the
 * retries, the waits and the reported results.
 */
#include "readers/ReaderRuns.h"

#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::TestDesk;

// A desk against doorsim on loopback with the door hosts 1-1 and 12-3; waits
// granted at a tenth so that the answers make it on a busy machine.
class ReaderRunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 1));
        ASSERT_TRUE(m_desk.addDoorHost(12, 3, 2));
    }
    // Makes a new run for each call, so no state of one download carries over into the next.
    DownloadReport download(const QList<DownloadStep>& steps)
    {
        DownloadRun run(m_desk.ackWait(), &m_desk.debugLog());
        return DownloadReaderParameters(run, steps);
    }
    // Counts the waits that were asked for with this length. The pacer records the length before
    // dividing it, so a wait of 3000 ms is counted under 3000 although a tenth of it is granted.
    int requested(int ms) { return static_cast<int>(m_desk.pacer().requested().count(ms)); }

    TestDesk m_desk { { .doorsim = true, .pacerDivisor = 10 } };
};

TEST_F(ReaderRunsTest, ManagementCardsAndUnlockTimeReachTheirHost)
{
    sim::SimHost* host = m_desk.host(12, 3);
    // Card 2 is stored beforehand so that the delete has something to remove; the set ends as {1}
    // if both commands took effect.
    host->managementCards.insert(2);
    const ReaderInputCheck cards = CheckManagementCards(
        QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("0000000001"), QStringLiteral("2"));
    const DownloadReport report = download(ManagementCardSteps(cards));
    ASSERT_EQ(report.steps.size(), 2);
    EXPECT_EQ(report.steps[0].result, StepResult::Acknowledged);
    EXPECT_EQ(report.steps[1].result, StepResult::Acknowledged);
    EXPECT_EQ(host->managementCards, QSet<quint32> { 1 });
    ASSERT_EQ(host->acknowledged.size(), 2);
    // The add goes out before the delete, and building 12 travels as 0x12.
    EXPECT_EQ(host->acknowledged[0].toHex(' '), QByteArray("80 12 03 ff ff 05 01 00 00 00"));
    EXPECT_EQ(host->acknowledged[1].toHex(' '), QByteArray("85 12 03 ff ff 05 02 00 00 00"));

    const DownloadReport unlock
        = download(UnlockTimeSteps(CheckUnlockTime(QStringLiteral("12"), QStringLiteral("3"), 255)));
    EXPECT_EQ(unlock.steps.value(0).result, StepResult::Acknowledged);
    EXPECT_EQ(host->unlockSeconds, 255);
    EXPECT_EQ(host->acknowledged.last().toHex(' '), QByteArray("81 12 03 ff ff 05 ff 00 00 00"));
    EXPECT_EQ(m_desk.host(1, 1)->framesTaken, 0) << "only the addressed host takes the frames";
}

// The two ways a host can fail to take a command: it does not answer at all, or it answers with a
// refusal. The run has to report them as different results.
struct FaultCase {
    const char* name;
    bool silent;
    StepResult result;
};

class ReaderRunFaults : public ReaderRunsTest, public ::testing::WithParamInterface<FaultCase> { };

// Three tries of 3 s for each command, and the delete goes out after a
// failed add all the same; a host that answers result 0 has not taken it.
TEST_P(ReaderRunFaults, TryThreeTimesAndSendBothCommands)
{
    sim::SimHost* host = m_desk.host(1, 1);
    (GetParam().silent ? host->faults.silent : host->faults.nack) = true;
    int frames = 0;
    // Command payloads carry 0xFF in the bytes the forwarder routes by, so
    // every converter gets them; only the host's own converter counts.
    QObject::connect(&m_desk.sim(), &sim::DoorSim::frameReceived, &m_desk.sim(),
        [&](int converter) { frames += converter == host->converter ? 1 : 0; });
    // Drops the waits recorded so far, so that the count below covers this download alone.
    m_desk.pacer().clear();
    const ReaderInputCheck cards
        = CheckManagementCards(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6"));
    const DownloadReport report = download(ManagementCardSteps(cards));
    EXPECT_EQ(report.end, RunEnd::Completed);
    ASSERT_EQ(report.steps.size(), 2);
    for (const StepOutcome& step : report.steps) {
        EXPECT_EQ(step.result, GetParam().result);
        EXPECT_EQ(step.attempts, 3);
    }
    // Two commands with three tries each. A run that gave up after the failed add would stop at 3.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(report.bad, 2);
    EXPECT_TRUE(report.acknowledgedIds.isEmpty());
    // Checked for the silent host alone, where each of the six tries has to run through its full
    // wait.
    if (GetParam().silent) {
        EXPECT_EQ(requested(3000), 6) << "each try waits 3 s";
    }
    EXPECT_TRUE(host->managementCards.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, ReaderRunFaults,
    ::testing::Values(
        FaultCase { "Silent", true, StepResult::TimedOut }, FaultCase { "ResultZero", false, StepResult::Nacked }),
    [](const auto& info) { return std::string(info.param.name); });

// One run of the connection test or of the card status test, with the answer expected from it.
struct CardTestCase {
    const char* name;
    const char* card; // nullptr: the connection test
    bool silent;
    bool connected;
    int known; // -1: no answer about the card
};

class CardTests : public ReaderRunsTest, public ::testing::WithParamInterface<CardTestCase> { };

TEST_P(CardTests, AnswerFromTheHostsOwnCardTable)
{
    sim::SimHost* host = m_desk.host(12, 3);
    // Puts one card in the host's table: 70000 is known, in long or short form, and 70001 is not.
    host->cards.insert(70000);
    host->faults.silent = GetParam().silent;
    m_desk.pacer().clear();
    const QString card = GetParam().card ? QString::fromLatin1(GetParam().card) : QString();
    // A null pointer asks for the connection test. The card text is a local variable because its
    // address is passed on.
    const ReaderInputCheck checked
        = CheckCardTest(QStringLiteral("12"), QStringLiteral("3"), GetParam().card ? &card : nullptr);
    ASSERT_TRUE(checked.ok);
    DownloadRun run(m_desk.ackWait(), &m_desk.debugLog());
    const CardTestOutcome outcome = GetParam().card ? RunCardStatusTest(run, checked) : RunConnectionTest(run, checked);
    EXPECT_EQ(outcome.connected, GetParam().connected);
    // Flattens the optional into 1 for known, 0 for unknown and -1 for no answer. A silent host
    // must give -1, since 0 would claim that the card is missing from its table.
    EXPECT_EQ(outcome.cardKnown.has_value() ? int(*outcome.cardKnown) : -1, GetParam().known);
    // Unlike the commands, which are tried three times, a test gives up after a single wait even
    // when the host is silent.
    EXPECT_EQ(requested(2000), 1) << "one try of 2 s";
}

INSTANTIATE_TEST_SUITE_P(Readers, CardTests,
    ::testing::Values(CardTestCase { "Connected", nullptr, false, true, -1 },
        CardTestCase { "NotConnected", nullptr, true, false, -1 },
        CardTestCase { "KnownCard", "0000070000", false, true, 1 },
        CardTestCase { "KnownCardTypedShort", "70000", false, true, 1 },
        CardTestCase { "UnknownCard", "0000070001", false, true, 0 },
        CardTestCase { "SilentHostSaysNothingOfTheCard", "0000070000", true, false, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk
