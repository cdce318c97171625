/*
 * Checks the parsing of a building and unit, and the batch download to one door host against
 * simulated hosts. The fixture stores rows straight in CardidNDoor, download() loads the unit's
 * lists and runs DownloadBatch on them, and the tests then compare the cards the host holds, the
 * result and the flags in m_lists. Rows and host faults have to be set before download(), because
 * the lists are read there. The neighbouring host 1-2 shows whether anything reached a unit it was
 * not meant for.
 */
#include "cards/BatchCards.h"

#include "cards/CardNumber.h"
#include "link/DownloadRun.h"
#include "shell/LogFile.h"
#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

#include <optional>

namespace desk {
namespace {

using testkit::TestDesk;

// The name becomes the suffix of the generated test's name, so it must be unique in its suite and
// made of letters, digits or underscores.
struct UnitCase {
    const char* name;
    const char* building;
    const char* unit;
    std::optional<DoorUnit> expected;
};

class ParseDoorUnitTest : public ::testing::TestWithParam<UnitCase> { };

// Only decimal 0-99 addresses one host: everything else would travel as
// 0xFF (every host) or wrap to another building.
TEST_P(ParseDoorUnitTest, AcceptsOnlyDecimalNumbersThatFitTheirByte)
{
    const UnitCase& c = GetParam();
    // Read as UTF-8 so that the full-width digit reaches the parser as one character and not as
    // stray bytes.
    EXPECT_EQ(ParseDoorUnit(QString::fromUtf8(c.building), QString::fromUtf8(c.unit)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ParseDoorUnitTest,
    ::testing::Values(UnitCase { "plain", "12", "3", DoorUnit { 12, 3 } },
        UnitCase { "blanksAround", " 1 ", "2 ", DoorUnit { 1, 2 } }, UnitCase { "zero", "0", "0", DoorUnit { 0, 0 } },
        UnitCase { "largest", "99", "99", DoorUnit { 99, 99 } }, UnitCase { "emptyBuilding", "", "1", std::nullopt },
        UnitCase { "emptyUnit", "1", "", std::nullopt }, UnitCase { "blank", " ", "1", std::nullopt },
        UnitCase { "minusOne", "-1", "1", std::nullopt }, UnitCase { "hundred", "100", "1", std::nullopt },
        UnitCase { "hexLooking", "1A", "1", std::nullopt }, UnitCase { "fullWidthDigit", "１", "1", std::nullopt },
        UnitCase { "sign", "+1", "1", std::nullopt }),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// A unit 1-1 behind converter 1 and its neighbour 1-2 on the same bus, with
// doorsim on loopback.
class BatchDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a desk
        // that failed to start.
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 1));
        ASSERT_TRUE(m_desk.addDoorHost(1, 2, 1));
    }

    // The building is fixed at 1. The number goes through CardNumber::parse so that 100 is stored
    // as "0000000100", the form the lists and the chosen card are compared in.
    void row(quint32 card, int unit, bool delFlag, bool downloadFlag)
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                               "DownloadFlag) values (:c, 1, :u, :d, :f)"),
            { { QStringLiteral("c"), CardNumber::parse(QString::number(card))->text() }, { QStringLiteral("u"), unit },
                { QStringLiteral("d"), delFlag ? 1 : 0 }, { QStringLiteral("f"), downloadFlag ? 1 : 0 } }));
    }

    BatchDownloadResult download(const BatchDownloadRequest& request, const DoorUnit& unit = { 1, 1 })
    {
        // Reads the rows stored so far. The lists stay on this unit afterwards, which is why the
        // tests can look at m_lists for the outcome.
        m_lists.load(unit);
        DownloadRun run(m_desk.ackWait(), &m_desk.debugLog());
        return DownloadBatch(m_lists, run, request);
    }

    // Flags in list order; comparing the whole list also checks how many rows there are.
    QList<bool> flags(const QList<CardDoorRow>& rows) const
    {
        QList<bool> out;
        for (const CardDoorRow& r : rows)
            out.append(r.downloadFlag);
        return out;
    }

    sim::SimHost& host(int unit) { return *m_desk.host(1, unit); }

    // Declared before m_lists, which is built from its database: members are constructed in this
    // order and destroyed in reverse.
    TestDesk m_desk { { .doorsim = true } };
    BatchCardLists m_lists { m_desk.db() };
};

TEST_F(BatchDownload, SendsTheUnitsListsAndMarksWhatTheHostAcknowledged)
{
    row(100, 1, false, false);
    row(101, 1, false, true); // already there
    row(102, 1, true, false); // to be deleted
    row(103, 2, false, false); // the neighbour's
    // The host starts with {101, 102}. Adding 100 and deleting 102 gives {100, 101}; 103 belongs
    // to the neighbour and must not appear.
    host(1).cards = { 101, 102 };
    // Forgets the pauses recorded so far, so the counts below are those of this download.
    m_desk.pacer().clear();

    const BatchDownloadResult result = download({ BatchFilter::Pending, false, AfterDownload::ClearWithdrawn, {} });
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
    EXPECT_EQ(host(1).cards, (QSet<quint32> { 100, 101 }));
    EXPECT_TRUE(host(2).cards.isEmpty());
    // Command 107 goes to every host first.
    EXPECT_EQ(host(1).resets, 1);
    EXPECT_EQ(host(2).resets, 1);
    EXPECT_EQ(flags(m_lists.authorised()), (QList<bool> { true, true }));
    // The acknowledged withdrawal is cleared away.
    EXPECT_TRUE(m_lists.withdrawn().isEmpty());
    // 300 ms after 107, 200 ms after each sent row and between the lists.
    const QList<int>& asked = m_desk.pacer().requested();
    EXPECT_TRUE(asked.contains(kAfterBatchStartMs));
    // Three: one after adding 100, one after deleting 102, one between the lists. 101 is already
    // marked and Pending leaves it out.
    EXPECT_EQ(asked.count(kBatchAuthorisedPolicy.afterStepMs), 3);
}

TEST_F(BatchDownload, AcknowledgedClearSendsTheWholeListWhateverTheFilter)
{
    // Both rows are marked as downloaded, so Pending by itself would send neither, and the cleared
    // host would be left without its cards.
    row(100, 1, false, true);
    row(101, 1, false, true);
    host(1).cards = { 100, 101, 555 };

    const BatchDownloadResult result = download({ BatchFilter::Pending, true, AfterDownload::KeepAll, {} });
    EXPECT_TRUE(result.cleared);
    EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
    // The stray card is gone and every authorised card went back.
    EXPECT_EQ(host(1).cards, (QSet<quint32> { 100, 101 }));
    EXPECT_EQ(result.adds.acknowledgedIds.size(), 2);
    EXPECT_EQ(flags(m_lists.authorised()), (QList<bool> { true, true }));
}

TEST_F(BatchDownload, ClearWithoutAnswerEndsBeforeAnyCardIsSent)
{
    // Stored as downloaded, so a flag reset before the host confirmed the clear would show as
    // false at the end.
    row(100, 1, false, true);
    host(1).faults.silent = true;

    const BatchDownloadResult result = download({ BatchFilter::All, true, AfterDownload::KeepAll, {} });
    EXPECT_FALSE(result.cleared);
    EXPECT_EQ(result.message, kClearTableFailedText);
    EXPECT_EQ(result.clear.steps.value(0).attempts, kClearCardTablePolicy.attempts);
    EXPECT_TRUE(result.adds.sentIds.isEmpty());
    // Nothing was confirmed, so nothing changed on the station either.
    EXPECT_EQ(flags(m_lists.authorised()), (QList<bool> { true }));
}

TEST_F(BatchDownload, NackedRowsStayPending)
{
    row(100, 1, false, false);
    row(101, 1, true, false);
    host(1).faults.nack = true;

    // ClearWithdrawn is asked for on purpose: the withdrawn row must survive it when its deletion
    // was refused.
    const BatchDownloadResult result = download({ BatchFilter::All, false, AfterDownload::ClearWithdrawn, {} });
    EXPECT_TRUE(result.adds.acknowledgedIds.isEmpty());
    EXPECT_EQ(flags(m_lists.authorised()), (QList<bool> { false }));
    // An unconfirmed withdrawal is kept, or the card would keep opening the door.
    EXPECT_EQ(flags(m_lists.withdrawn()), (QList<bool> { false }));
}

TEST_F(BatchDownload, ChosenCardAloneGoesOut)
{
    row(100, 1, false, false);
    row(101, 1, false, false);

    const BatchDownloadResult result
        = download({ BatchFilter::Chosen, false, AfterDownload::KeepAll, QStringLiteral("0000000101") });
    EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
    EXPECT_EQ(host(1).cards, (QSet<quint32> { 101 }));
    EXPECT_EQ(flags(m_lists.authorised()), (QList<bool> { false, true }));
}

struct RefusalCase {
    const char* name;
    DoorUnit unit;
    BatchFilter filter;
    bool clearFirst;
    std::optional<QString> chosen;
};

class BatchRefusal : public BatchDownload, public ::testing::WithParamInterface<RefusalCase> { };

// A refused download sends nothing at all, not even command 107.
TEST_P(BatchRefusal, SendsNothing)
{
    const RefusalCase& c = GetParam();
    // A pending row and a card on the host make a slip visible: a send would add 100, a clear
    // would remove 7.
    row(100, 1, false, false);
    host(1).cards = { 7 };
    const BatchDownloadResult result = download({ c.filter, c.clearFirst, AfterDownload::KeepAll, c.chosen }, c.unit);
    EXPECT_FALSE(result.ran);
    EXPECT_FALSE(result.message.isEmpty());
    // Both hosts are checked because command 107 goes to the neighbour too.
    for (int unit : { 1, 2 }) {
        EXPECT_EQ(host(unit).framesTaken, 0);
        EXPECT_EQ(host(unit).resets, 0);
    }
    EXPECT_EQ(host(1).cards, (QSet<quint32> { 7 }));
}

// chosenWithClear names a card that does have a row at the unit, so the combination alone is what
// is refused; 0000000999 has no row there.
INSTANTIATE_TEST_SUITE_P(Requests, BatchRefusal,
    ::testing::Values(RefusalCase { "buildingTooLarge", { 100, 1 }, BatchFilter::All, true, {} },
        RefusalCase { "unitTooLarge", { 1, 255 }, BatchFilter::All, false, {} },
        RefusalCase { "chosenWithClear", { 1, 1 }, BatchFilter::Chosen, true, QStringLiteral("0000000100") },
        RefusalCase { "nothingChosen", { 1, 1 }, BatchFilter::Chosen, false, {} },
        RefusalCase { "chosenOfAnotherUnit", { 1, 1 }, BatchFilter::Chosen, false, QStringLiteral("0000000999") }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(BatchDownload, MovesFollowTheOneDelFlagRule)
{
    row(100, 1, false, true);
    row(101, 1, false, true);
    row(102, 2, false, true);
    m_lists.load({ 1, 1 });
    EXPECT_TRUE(m_lists.withdrawAll().ok);
    EXPECT_TRUE(m_lists.authorised().isEmpty());
    // The flags were true before the move. They drop to false because the host has yet to be told
    // of the deletion.
    EXPECT_EQ(flags(m_lists.withdrawn()), (QList<bool> { false, false }));
    EXPECT_TRUE(m_lists.restore(QStringLiteral("0000000101")).ok);
    EXPECT_EQ(m_lists.authorised().value(0).cardId, QStringLiteral("0000000101"));
    // Card entry restores a withdrawn row and adds a new one, both pending.
    EXPECT_TRUE(m_lists.authorise(*CardNumber::parse(u"100")).ok);
    EXPECT_TRUE(m_lists.authorise(*CardNumber::parse(u"200")).ok);
    // Three rows: 101 and 100 restored, 200 new. A second row for 100 would make it four.
    EXPECT_EQ(m_lists.authorised().size(), 3);
    EXPECT_TRUE(m_lists.withdrawn().isEmpty());
    // The neighbour's row was never touched.
    BatchCardLists other(m_desk.db());
    other.load({ 1, 2 });
    EXPECT_EQ(flags(other.authorised()), (QList<bool> { true }));
    EXPECT_TRUE(DeleteUnitCards(m_desk.db(), { 1, 1 }, &m_desk.operationLog()));
    // DeleteUnitCards works on the database and not through m_lists, so the lists show the
    // deletion only after a reload.
    m_lists.reload();
    EXPECT_TRUE(m_lists.authorised().isEmpty());
    EXPECT_TRUE(m_desk.operationLogText().contains(QStringLiteral("删除指定单元的数据: 栋号 [1] 单元号 [1]")));
}

} // namespace
} // namespace desk
