/*
 * Checks how a card's door rows change between authorised and withdrawn and what becomes of their
 * download mark. Two tables drive most of it: a case seeds rows, runs one operation through
 * UserCardLists or WithdrawSwipedCard, and compares the stored rows with an expected list. The
 * other tests call the door-state functions directly, or load the model beside a second card that
 * has a row at the same door. Through the model, a row that changes state loses its mark, and one
 * asked for the state it already has keeps it.
 */
#include "cards/UserCardLists.h"
#include "CardsFixture.h"
#include "cards/CardDoorState.h"
#include "cards/Cards.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "testkit/FakeService.h"

#include <functional>
#include <ostream>

using namespace desk;
using desk::testing_cards::CardsDb;

namespace {

const QString kCard = QStringLiteral("0000000100");
const QString kOther = QStringLiteral("0000000200");

// The flags come in the order delFlag, downloadFlag: r(1, 2, true, false) is a withdrawn row at
// building 1, unit 2 whose withdrawal is not yet acknowledged.
CardDoorRow r(int building, int unit, bool delFlag, bool downloadFlag, const QString& card = kCard)
{
    return { card, building, unit, delFlag, downloadFlag };
}

struct TransitionCase {
    const char* name;
    QList<CardDoorRow> before; // rows of kCard and kOther
    // Runs on lists that have already loaded kCard. Only the message of its result is compared,
    // not the ok field.
    std::function<AuthResult(UserCardLists&)> act;
    // Must be listed by building, then unit: list equality depends on order, and the lists' own
    // rows are sorted that way before they are compared.
    QList<CardDoorRow> after; // rows of kCard
    // A case that leaves this out expects an empty message, so an unexpected refusal text fails
    // it.
    QString message = {};
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the type.
// Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Transitions : public CardsDb, public ::testing::WithParamInterface<TransitionCase> { };

TEST_P(Transitions, ChangeTheRowsAsTheTableSays)
{
    const TransitionCase& c = GetParam();
    for (const CardDoorRow& row : c.before)
        addDoor(row.cardId, row.building, row.unit, row.delFlag, row.downloadFlag);
    // Read back from the database rather than picked out of c.before, so the later comparison also
    // holds for cases that seed nothing for kOther.
    const QList<CardDoorRow> other = doors(kOther);

    UserCardLists lists(m_db, m_debugLog.get());
    ASSERT_TRUE(lists.load(*CardNumber::parse(kCard)));
    const AuthResult result = c.act(lists);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(doors(kCard), c.after);
    // Another card's rows are never touched.
    EXPECT_EQ(doors(kOther), other);
    // The lists show the table afterwards (nothing once the card is let go).
    if (!lists.card())
        return;
    QList<CardDoorRow> shown = lists.authorised();
    // Each list holds one half of the card's rows, so they are joined first. With kMixed, 1-1 and
    // 2-1 come from one list and 1-2 and 2-2 from the other; sorting brings them back to 1-1, 1-2,
    // 2-1, 2-2.
    for (const CardDoorRow& row : lists.withdrawn())
        shown.append(row);
    std::sort(shown.begin(), shown.end(), [](const CardDoorRow& a, const CardDoorRow& b) {
        return std::pair(a.building, a.unit) < std::pair(b.building, b.unit);
    });
    EXPECT_EQ(shown, c.after);
    // The joined comparison would not notice a row standing in the wrong list, so the state is
    // checked list by list.
    for (const CardDoorRow& row : lists.authorised())
        EXPECT_FALSE(row.delFlag);
    for (const CardDoorRow& row : lists.withdrawn())
        EXPECT_TRUE(row.delFlag);
}

// The first four rows give kCard every combination of the two flags. The last two put kOther at
// doors 1-1 and 1-2 as well, so an operation that matched by door without the card would show. As
// an expected list, mid(0, 4) means that kCard's rows are unchanged.
const QList<CardDoorRow> kMixed = { r(1, 1, false, true), r(1, 2, true, true), r(2, 1, false, false),
    r(2, 2, true, false), r(1, 1, false, true, kOther), r(1, 2, true, true, kOther) };

// Names must be unique, with letters and digits only, since they become part of the test names. In
// AuthoriseAll, 1-1 exists and keeps its mark, while 1-2 and 9-9 are new and start with both flags
// false. A door outside 0 to 99 refuses the whole call: with 1-1 and 2-100 given, not even 1-1 is
// stored.
INSTANTIATE_TEST_SUITE_P(CardWindow, Transitions,
    ::testing::Values(
        TransitionCase { "AuthoriseNew", {}, [](UserCardLists& l) { return l.authorise({ 3, 4 }); },
            { r(3, 4, false, false) } },
        TransitionCase { "AuthoriseExistingAuthorisedKeepsIt", kMixed,
            [](UserCardLists& l) { return l.authorise({ 1, 1 }); }, kMixed.mid(0, 4) },
        TransitionCase { "AuthoriseExistingWithdrawnLeavesIt", kMixed,
            [](UserCardLists& l) { return l.authorise({ 1, 2 }); }, kMixed.mid(0, 4) },
        TransitionCase { "AuthoriseAll", { r(1, 1, false, true) },
            [](UserCardLists& l) { return l.authoriseAll({ { 1, 1 }, { 1, 2 }, { 9, 9 } }); },
            { r(1, 1, false, true), r(1, 2, false, false), r(9, 9, false, false) } },
        TransitionCase { "AuthoriseBuilding100Refused", {}, [](UserCardLists& l) { return l.authorise({ 100, 1 }); },
            {}, QStringLiteral("栋号或单元号超出范围（0～99）：栋号:100, 单元:1，操作终止") },
        TransitionCase { "AuthoriseAllWithUnit100RefusesAll", {},
            [](UserCardLists& l) { return l.authoriseAll({ { 1, 1 }, { 2, 100 } }); }, {},
            QStringLiteral("栋号或单元号超出范围（0～99）：栋号:2, 单元:100，操作终止") },
        // A withdrawal the host has not been told of yet: DownloadFlag false.
        TransitionCase { "WithdrawAcknowledgedAdd", kMixed, [](UserCardLists& l) { return l.withdraw({ 1, 1 }); },
            { r(1, 1, true, false), r(1, 2, true, true), r(2, 1, false, false), r(2, 2, true, false) } },
        TransitionCase { "WithdrawOneNotInTheAuthorisedList", kMixed,
            [](UserCardLists& l) { return l.withdraw({ 1, 2 }); }, kMixed.mid(0, 4) },
        TransitionCase { "WithdrawAll", kMixed, [](UserCardLists& l) { return l.withdrawAll(); },
            { r(1, 1, true, false), r(1, 2, true, true), r(2, 1, true, false), r(2, 2, true, false) } },
        TransitionCase { "RestoreAcknowledgedDelete", kMixed, [](UserCardLists& l) { return l.restore({ 1, 2 }); },
            { r(1, 1, false, true), r(1, 2, false, false), r(2, 1, false, false), r(2, 2, true, false) } },
        TransitionCase { "RestoreAll", kMixed, [](UserCardLists& l) { return l.restoreAll(); },
            { r(1, 1, false, true), r(1, 2, false, false), r(2, 1, false, false), r(2, 2, false, false) } },
        TransitionCase { "RemoveRow", kMixed, [](UserCardLists& l) { return l.remove({ 1, 2 }); },
            { r(1, 1, false, true), r(2, 1, false, false), r(2, 2, true, false) } },
        TransitionCase { "ResetFlagsForDownloadAll", kMixed, [](UserCardLists& l) { return l.resetDownloadFlags(); },
            { r(1, 1, false, false), r(1, 2, true, false), r(2, 1, false, false), r(2, 2, true, false) } },
        TransitionCase { "NoCardNoChange", kMixed,
            [](UserCardLists& l) {
                // Letting the card go first leaves withdrawAll() nothing to act on. The test body
                // then stops after the database checks, because card() is empty.
                l.clear();
                return l.withdrawAll();
            },
            kMixed.mid(0, 4), kNoCardText }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardsDb, OneRuleForEveryDelFlagChange)
{
    addDoor(kCard, 1, 1, false, true);
    addDoor(kCard, 1, 2, true, true);
    addDoor(kCard, 1, 3, true, false);
    // The expired-card sweep's call: withdraw everywhere.
    ASSERT_TRUE(SetCardDoorStateAll(m_db, kCard, true));
    // Only 1-1 changes state, so only its mark falls. 1-2 was withdrawn already and keeps its
    // acknowledgement.
    EXPECT_EQ(doors(kCard), (QList { r(1, 1, true, false), r(1, 2, true, true), r(1, 3, true, false) }));
    // A state set again keeps its flag.
    ASSERT_TRUE(SetCardDoorState(m_db, kCard, 1, 2, true));
    EXPECT_EQ(doors(kCard)[1], r(1, 2, true, true));
    // An acknowledgement for a state the row no longer has marks nothing.
    ASSERT_TRUE(MarkDownloaded(m_db, kCard, 1, 3, false));
    EXPECT_EQ(doors(kCard)[2], r(1, 3, true, false));
    // The last argument is the state being acknowledged. It now equals the row's delFlag, so the
    // mark is set.
    ASSERT_TRUE(MarkDownloaded(m_db, kCard, 1, 3, true));
    EXPECT_EQ(doors(kCard)[2], r(1, 3, true, true));
}

TEST_F(CardsDb, ModelActsOnTheCardItLoaded)
{
    addDoor(kCard, 1, 1, false, false);
    addDoor(kOther, 1, 1, false, false);
    UserCardLists lists(m_db);
    // The short form "100" is padded to 0000000100, which is kCard; the rows are found under the
    // padded number.
    ASSERT_TRUE(lists.load(*CardNumber::parse(u"100")));
    EXPECT_EQ(lists.card()->text(), kCard);
    EXPECT_EQ(lists.authorised().size(), 1);
    EXPECT_TRUE(lists.withdraw({ 1, 1 }).ok);
    EXPECT_EQ(doors(kOther), QList { r(1, 1, false, false, kOther) });
}

struct SwipeCase {
    const char* name;
    QList<CardDoorRow> before;
    QList<CardDoorRow> after;
};
void PrintTo(const SwipeCase& c, std::ostream* os)
{
    *os << c.name;
}
class SwipeWithdrawal : public CardsDb, public ::testing::WithParamInterface<SwipeCase> { };

TEST_P(SwipeWithdrawal, IsRecordedAsPendingAtTheReportingHost)
{
    for (const CardDoorRow& row : GetParam().before)
        addDoor(row.cardId, row.building, row.unit, row.delFlag, row.downloadFlag);
    testkit::FakeService service;
    DeviceLink link(&service, nullptr);
    ASSERT_TRUE(WithdrawSwipedCard(m_db, link, kCard, QStringLiteral("12"), QStringLiteral("3")));
    // Stops the test here if nothing was sent, as the next check reads sent[0].
    ASSERT_EQ(service.sent.size(), 1);
    // Compares the 12 bytes from offset 7 of what was sent with the delete command for the same
    // card, building and unit.
    EXPECT_EQ(service.sent[0].mid(7, 12),
        CardCommand(kCommandCardDelete, *CardNumber::parse(kCard), QStringLiteral("12"), QStringLiteral("3")));
    EXPECT_EQ(doors(kCard), GetParam().after);
}

// A swipe drops the mark even on a row that was withdrawn and acknowledged before, (true, true) to
// (true, false), where SetCardDoorState would keep it. Without a row at 12-3 one is added as
// withdrawn and pending, and the row at 12-4 stays as it was in both cases that have one.
INSTANTIATE_TEST_SUITE_P(Swipe, SwipeWithdrawal,
    ::testing::Values(SwipeCase { "AuthorisedAndAcknowledged", { r(12, 3, false, true), r(12, 4, false, true) },
                          { r(12, 3, true, false), r(12, 4, false, true) } },
        SwipeCase { "WithdrawnAndAcknowledgedEarlier", { r(12, 3, true, true) }, { r(12, 3, true, false) } },
        SwipeCase { "NoRowAtThatHost", { r(12, 4, false, true) }, { r(12, 3, true, false), r(12, 4, false, true) } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
