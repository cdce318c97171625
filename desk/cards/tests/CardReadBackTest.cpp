#include "cards/CardReadBack.h"
#include "cards/CardDoorState.h"
#include "link/DownloadRun.h"
#include "link/Frame.h"
#include "link/ReadBackFrames.h"
#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace desk;
using desk::testkit::TestDesk;

namespace {

QString card(quint32 value)
{
    return CardNumber::parse(QString::number(value))->text();
}

struct Row {
    quint32 card;
    bool delFlag;
    bool downloadFlag;
    friend bool operator==(const Row&, const Row&) = default;
};
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.card << (r.delFlag ? " withdrawn" : " authorised") << (r.downloadFlag ? " done}" : " pending}");
}

class StopAfter final : public DownloadObserver {
public:
    explicit StopAfter(int steps)
        : m_left(steps)
    {
    }
    void stepFinished(const DownloadProgress&) override { --m_left; }
    bool stopRequested() override { return m_left <= 0; }

private:
    int m_left;
};

// Unit 1-1 against doorsim on loopback; a second host 1-2 behind the same
// converter holds cards of its own, which must never be read for 1-1.
class ReadBackDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 1));
        ASSERT_TRUE(m_desk.addDoorHost(1, 2, 1));
        m_desk.host(1, 2)->cards = { 9001, 9002 };
    }
    void addRow(const Row& r, int building = 1, int unit = 1)
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                               "DownloadFlag) values (:c, :b, :u, :d, :f)"),
            { { QStringLiteral("c"), card(r.card) }, { QStringLiteral("b"), building }, { QStringLiteral("u"), unit },
                { QStringLiteral("d"), r.delFlag ? 1 : 0 }, { QStringLiteral("f"), r.downloadFlag ? 1 : 0 } }));
    }
    QList<Row> unitRows(int building = 1, int unit = 1)
    {
        const SqlRows rows = m_desk.db().Query(QStringLiteral("select CardID, DelFlag, DownloadFlag from CardidNDoor "
                                                              "where DongHao = :b and DanYuanHao = :u order by CardID"),
            { { QStringLiteral("b"), building }, { QStringLiteral("u"), unit } });
        QList<Row> out;
        for (qsizetype i = 0; i < rows.size(); ++i)
            out.append({ rows.value(i, QStringLiteral("CardID")).toString().toUInt(),
                rows.value(i, QStringLiteral("DelFlag")).toInt() != 0,
                rows.value(i, QStringLiteral("DownloadFlag")).toInt() != 0 });
        return out;
    }
    ReadBackResult read(DownloadObserver* observer = nullptr)
    {
        DownloadRun run(m_desk.ackWait(), &m_desk.debugLog());
        return ReadHostCards(run, 1, 1, observer);
    }

    TestDesk m_desk { { .doorsim = true } };
};

struct ReadCase {
    const char* name;
    QSet<quint32> host; // 1-1's card table
    QList<Row> before; // the station's rows of 1-1
    std::function<void(sim::HostFaults&)> faults;
    int stopAfterSteps; // 0: no stop
    bool clearExisting;
    ReadBackEnd end;
    QList<quint32> read; // cards read, in the host's order
    int failedIndex;
    int framesTaken; // by 1-1: the count question and every card question
    QList<Row> after;
};
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadBack : public ReadBackDesk, public ::testing::WithParamInterface<ReadCase> { };

TEST_P(ReadBack, RebuildsTheUnitFromWhatTheHostHolds)
{
    const ReadCase& c = GetParam();
    m_desk.host(1, 1)->cards = c.host;
    if (c.faults)
        c.faults(m_desk.host(1, 1)->faults);
    for (const Row& r : c.before)
        addRow(r);
    addRow({ 9001, false, true }, 1, 2);

    StopAfter stop(c.stopAfterSteps > 0 ? c.stopAfterSteps : 1 << 30);
    const ReadBackResult result = read(&stop);
    EXPECT_EQ(result.end, c.end) << result.message.toStdString();
    QList<quint32> got;
    for (const CardNumber& n : result.cards)
        got.append(n.value());
    EXPECT_EQ(got, c.read);
    EXPECT_EQ(result.failedIndex, c.failedIndex);
    EXPECT_EQ(m_desk.host(1, 1)->framesTaken, c.framesTaken);
    if (c.failedIndex >= 0) {
        EXPECT_TRUE(result.message.contains(QStringLiteral("记录号 %1").arg(c.failedIndex)))
            << result.message.toStdString();
    }

    const ReadBackApplied applied = ApplyReadBack(m_desk.db(), result, c.clearExisting);
    EXPECT_TRUE(applied.ok);
    EXPECT_EQ(applied.cleared, c.clearExisting && result.complete());
    EXPECT_EQ(unitRows(), c.after);
    // Another unit's rows are never touched.
    EXPECT_EQ(unitRows(1, 2), (QList<Row> { { 9001, false, true } }));
}

INSTANTIATE_TEST_SUITE_P(Unit, ReadBack,
    ::testing::Values(
        // Held cards are confirmed or added; an authorised card the host lacks
        // becomes pending; a withdrawn one the host lacks is left alone.
        ReadCase { "CompleteMerge", { 200, 100 }, { { 100, false, false }, { 300, false, true }, { 400, true, true } },
            {}, 0, false, ReadBackEnd::Complete, { 100, 200 }, -1, 3,
            { { 100, false, true }, { 200, false, true }, { 300, false, false }, { 400, true, true } } },
        ReadCase { "WithdrawnCardStaysWithdrawnAndPending", { 100 }, { { 100, true, true } }, {}, 0, true,
            ReadBackEnd::Complete, { 100 }, -1, 2, { { 100, true, false } } },
        ReadCase { "ClearReplacesTheAuthorisedRowsAfterTheWholeTable", { 100, 200 },
            { { 100, false, false }, { 300, false, true }, { 400, true, false } }, {}, 0, true, ReadBackEnd::Complete,
            { 100, 200 }, -1, 3, { { 100, false, true }, { 200, false, true }, { 400, true, false } } },
        ReadCase {
            "ClearOfAnEmptyTable", {}, { { 500, false, true } }, {}, 0, true, ReadBackEnd::Complete, {}, -1, 1, {} },
        // Index 1 is asked three times, then the read ends; index 2 is never
        // asked, the clear is not carried out, what was read is kept.
        ReadCase { "SilentIndexKeepsEverything", { 100, 200, 300 }, { { 500, false, true } },
            [](sim::HostFaults& f) { f.silentIndex = 1; }, 0, true, ReadBackEnd::IndexUnanswered, { 100 }, 1, 5,
            { { 100, false, true }, { 500, false, true } } },
        ReadCase { "CountAboveWhatIsDelivered", { 100 }, { { 500, false, true } },
            [](sim::HostFaults& f) { f.extraCount = 2; }, 0, true, ReadBackEnd::IndexUnanswered, { 100 }, 1, 5,
            { { 100, false, true }, { 500, false, true } } },
        ReadCase { "SilentHostGivesNoCount", { 100 }, { { 500, false, true } },
            [](sim::HostFaults& f) { f.silent = true; }, 0, true, ReadBackEnd::NoCount, {}, -1, 0,
            { { 500, false, true } } },
        // Stopped after the count and one card.
        ReadCase { "OperatorStopKeepsEverything", { 100, 200, 300 }, { { 500, false, true } }, {}, 2, true,
            ReadBackEnd::Stopped, { 100 }, -1, 2, { { 100, false, true }, { 500, false, true } } },
        // A value above 24 bits names no card the station sent: never stored.
        ReadCase { "ValueAbove24BitsIsNotStored", { 100, 0x1000064 }, {}, {}, 0, false, ReadBackEnd::Complete, { 100 },
            -1, 3, { { 100, false, true } } }),
    [](const auto& info) { return std::string(info.param.name); });

// A host 1-1 played through the in-memory service, holding `table`: each
// question is answered after the reports `noise` gives for it.
class MatchingDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1));
        m_desk.fake().answer = [this](const QByteArray& frame) -> QByteArray {
            const QByteArray payload = frame.mid(kOuterHeaderSize, static_cast<quint8>(frame[2]) - 8);
            const auto code = static_cast<quint8>(payload[0]);
            const int index = code == kCommandReadBackCard
                ? static_cast<quint8>(payload[6]) << 8 | static_cast<quint8>(payload[7])
                : -1;
            if (noise) {
                for (const QByteArray& report : noise(index))
                    m_desk.fake().deliver(BuildOuterFrame(report));
            }
            if (index < 0)
                return BuildOuterFrame(BuildReadBackCountReport(0x01, 0x01, static_cast<quint16>(table.size())));
            if (index >= table.size() || index == withheld)
                return {};
            return BuildOuterFrame(BuildReadBackCardReport(0x01, 0x01, static_cast<quint16>(index), table[index]));
        };
    }
    QList<quint32> readValues(ReadBackEnd* end)
    {
        DownloadRun run(m_desk.ackWait());
        const ReadBackResult result = ReadHostCards(run, 1, 1);
        *end = result.end;
        QList<quint32> out;
        for (const CardNumber& n : result.cards)
            out.append(n.value());
        return out;
    }

    TestDesk m_desk;
    QList<quint32> table { 100, 200, 300 };
    int withheld = -1; // the host never answers this index
    std::function<QList<QByteArray>(int index)> noise;
};

TEST_F(MatchingDesk, OnlyTheAddressedHostsAnswerToTheAskedIndexCounts)
{
    // Before each answer: the neighbour 1-2 answering the same index, the
    // next index's answer, an acknowledgement and a swipe of 1-1.
    noise = [](int index) {
        const auto i = static_cast<quint16>(std::max(index, 0));
        return QList<QByteArray> { BuildReadBackCardReport(0x01, 0x02, i, 9000 + i),
            BuildReadBackCardReport(0x01, 0x01, static_cast<quint16>(i + 1), 8000 + i), BuildAckReport(0x01, 0x01, 1),
            BuildSwipeReport(0x01, 0x01, 7000, 1), BuildReadBackCountReport(0x01, 0x02, 50) };
    };
    ReadBackEnd end = ReadBackEnd::NoCount;
    EXPECT_EQ(readValues(&end), (QList<quint32> { 100, 200, 300 }));
    EXPECT_EQ(end, ReadBackEnd::Complete);
}

TEST_F(MatchingDesk, AnAnswerThatArrivedBeforeTheQuestionDoesNotCount)
{
    withheld = 0;
    // Already queued when the read starts: it must not pass for the answer.
    m_desk.fake().deliver(BuildOuterFrame(BuildReadBackCardReport(0x01, 0x01, 0, 4242)));
    ReadBackEnd end = ReadBackEnd::Complete;
    EXPECT_TRUE(readValues(&end).isEmpty());
    EXPECT_EQ(end, ReadBackEnd::IndexUnanswered);
}

TEST_F(ReadBackDesk, AsksEachQuestionForTwoSecondsAndAnIndexAtMostThreeTimes)
{
    m_desk.host(1, 1)->cards = { 100, 200 };
    m_desk.host(1, 1)->faults.silentIndex = 0;
    m_desk.pacer().clear();
    const ReadBackResult result = read();
    EXPECT_EQ(result.end, ReadBackEnd::IndexUnanswered);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(m_desk.pacer().requested().count(2000), 4);
    EXPECT_TRUE(result.message.contains(QStringLiteral("第 1 条"))) << result.message.toStdString();
}

TEST_F(ReadBackDesk, UnitOutsideThePackedRangeSendsNothing)
{
    DownloadRun run(m_desk.ackWait());
    for (const auto& [b, u] : { std::pair(100, 1), std::pair(1, -1) }) {
        const ReadBackResult result = ReadHostCards(run, b, u);
        EXPECT_EQ(result.end, ReadBackEnd::BadUnit);
        EXPECT_EQ(result.message, kReadBackBadUnitText);
    }
    EXPECT_EQ(m_desk.host(1, 1)->framesTaken + m_desk.host(1, 2)->framesTaken, 0);
}

TEST_F(ReadBackDesk, ComparisonListsWhatEitherSideLacks)
{
    m_desk.host(1, 1)->cards = { 100, 200, 300 };
    for (const Row& r :
        { Row { 100, false, true }, Row { 300, true, true }, Row { 400, false, true }, Row { 500, false, false } })
        addRow(r);
    const CardComparison full = CompareUnit(m_desk.db(), read());
    ASSERT_TRUE(full.ok);
    EXPECT_TRUE(full.complete);
    EXPECT_EQ(full.matched, 1);
    const auto cards = [](const QList<CompareRow>& rows) {
        QStringList out;
        for (const CompareRow& r : rows)
            out << r.cardId;
        return out;
    };
    EXPECT_EQ(cards(full.hostOnly), (QStringList { card(200), card(300) }));
    EXPECT_EQ(full.hostOnly[1].note, QStringLiteral("本机已取消授权，终端仍有此卡"));
    EXPECT_EQ(cards(full.stationOnly), (QStringList { card(400), card(500) }));

    // With part of the table unread, nothing can be said about what the host lacks.
    m_desk.host(1, 1)->faults.silentIndex = 2;
    const CardComparison part = CompareUnit(m_desk.db(), read());
    EXPECT_FALSE(part.complete);
    EXPECT_EQ(cards(part.hostOnly), (QStringList { card(200) }));
    EXPECT_TRUE(part.stationOnly.isEmpty());
}

} // namespace
