/*
 * Runs the card parameter window against a simulated door host and checks both ends: what the host
 * received and stored, and what the window tells the operator. Each test fills the boxes, clicks a
 * download button and then reads the simulator, the message label, the lamp and the prompt texts.
 * The clicks return only when the run is over, so results are read straight after them. A frame
 * counter shows how often a command was tried, or that nothing was sent at all.
 */
#include "readers/ui/TFormCardParam.h"

#include "readers/ReaderRuns.h"
#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"
#include "widgets/DownloadPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

using testkit::TestDesk;

// The window over a desk against doorsim with the door host 3-1.
class CardParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("ini")));
        ASSERT_TRUE(m_desk.addDoorHost(3, 1, 1));
        // Counts the frames that reach the simulator, repeated tries included. It is connected
        // here, ahead of any connection a test makes, and one test depends on that order.
        QObject::connect(&m_desk.sim(), &sim::DoorSim::frameReceived, &m_desk.sim(), [this] { ++m_frames; });
        m_window = std::make_unique<TFormCardParam>(m_desk.context());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    template <typename T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Card boxes that are not given are emptied, which is enough for the unlock tests, as the
    // unlock download goes ahead without card numbers.
    void fill(const QString& building, const QString& unit, const QString& add = {}, const QString& del = {})
    {
        find<QLineEdit>("edtDongHao")->setText(building);
        find<QLineEdit>("edtDanYuan")->setText(unit);
        find<QLineEdit>("edtCardID_Mng")->setText(add);
        find<QLineEdit>("edtCardID_Del")->setText(del);
    }
    QString message() { return find<QLabel>("lblMsg")->text(); }
    QString result() { return find<QLabel>("lblResult")->text(); }
    DownloadLamp lamp() { return m_window->findChild<DownloadPanel*>()->lamp(); }

    // Declared before the window, which uses its context and therefore has to be destroyed first.
    TestDesk m_desk { { .doorsim = true, .pacerDivisor = 10 } };
    std::unique_ptr<TFormCardParam> m_window;
    int m_frames = 0;
};

TEST_F(CardParamTest, DownloadsTheManagementCardsAndShowsThePanelOnlyThen)
{
    sim::SimHost* host = m_desk.host(3, 1);
    // Card 9 is on the host beforehand, so the final set { 1 } proves that the delete took effect
    // as well as the add.
    host->managementCards.insert(9);
    EXPECT_FALSE(find<DownloadPanel>("pnlProcess")->isVisible()) << "hidden until the first download";
    fill(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9"));
    find<QPushButton>("btnDownloadMngCard")->click();
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host->managementCards, QSet<quint32> { 1 });
    ASSERT_EQ(host->acknowledged.size(), 2);
    // The add goes out before the delete, so the first acknowledged frame is the one for card 1.
    EXPECT_EQ(host->acknowledged[0].toHex(' '), QByteArray("80 03 01 ff ff 05 01 00 00 00"));
    EXPECT_TRUE(find<DownloadPanel>("pnlProcess")->isVisible());
    EXPECT_EQ(message(), QStringLiteral("下传成功"));
    EXPECT_EQ(lamp(), DownloadLamp::Good);
    EXPECT_EQ(find<QLineEdit>("edtCardID_Mng")->text(), QStringLiteral("0000000001")) << "the box shows what was sent";
    EXPECT_TRUE(result().contains(QStringLiteral("增加卡 0000000001：下传成功"))) << result().toStdString();
    testkit::saveWindowShot(*m_window, QStringLiteral("card-param"));
}

TEST_F(CardParamTest, AHostThatRefusesIsAFailureEvenWhenTheLastCommandWent)
{
    sim::SimHost* host = m_desk.host(3, 1);
    host->faults.nack = true;
    fill(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6"));
    find<QPushButton>("btnDownloadMngCard")->click();
    // A refusal is tried again like a lost answer, and the delete is still sent after the add has
    // failed: 2 × 3 = 6 frames.
    EXPECT_EQ(m_frames, 6) << "three tries of each command";
    EXPECT_EQ(message(), QStringLiteral("下传失败"));
    EXPECT_EQ(lamp(), DownloadLamp::Bad);
    EXPECT_TRUE(result().contains(QStringLiteral("门口主机拒绝"))) << result().toStdString();
    EXPECT_TRUE(find<QPushButton>("btnDownloadMngCard")->isEnabled()) << "the window stays usable";

    // The add refused, the delete taken: the run is still a failure.
    m_frames = 0;
    // Slots run in the order they were connected, so the fixture's counter has already counted the
    // frame when this one looks. Frames 1 to 3 are the refused add. Frame 4 is the delete, and the
    // fault is lifted before the simulator answers it, so one try is enough.
    QObject::connect(&m_desk.sim(), &sim::DoorSim::frameReceived, &m_desk.sim(), [this, host] {
        if (m_frames == 4)
            host->faults.nack = false;
    });
    find<QPushButton>("btnDownloadMngCard")->click();
    EXPECT_EQ(m_frames, 4);
    EXPECT_EQ(lamp(), DownloadLamp::Bad);
    EXPECT_EQ(message(), QStringLiteral("下传失败"));
    EXPECT_TRUE(result().contains(QStringLiteral("删除卡 0000000006：下传成功"))) << result().toStdString();
    EXPECT_TRUE(result().contains(QStringLiteral("增加卡 0000000005：下传失败"))) << result().toStdString();
}

struct UnlockCase {
    const char* name;
    int seconds;
    bool sent;
};

class CardParamUnlock : public CardParamTest, public ::testing::WithParamInterface<UnlockCase> { };

// 256 s would travel as 0 s in the one byte the host takes.
TEST_P(CardParamUnlock, UnlockTimeIsLimitedTo1To255)
{
    fill(QStringLiteral("3"), QStringLiteral("1"));
    // QSpinBox limits setValue to its own range, so the box must accept 0, 256 and 9999 as they
    // are. A tighter range would turn them into a legal value, which would be sent without a
    // warning.
    find<QSpinBox>("seUnlockDelay")->setValue(GetParam().seconds);
    find<QPushButton>("btnDownloadUnlock")->click();
    sim::SimHost* host = m_desk.host(3, 1);
    if (GetParam().sent) {
        EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
        EXPECT_EQ(host->unlockSeconds, GetParam().seconds);
        EXPECT_EQ(message(), QStringLiteral("下传成功"));
        return;
    }
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts().first().startsWith(kUnlockTimeWarning));
    EXPECT_EQ(m_frames, 0);
    // The simulator's value stays at -1 while no unlock time has reached it.
    EXPECT_EQ(host->unlockSeconds, -1);
}

INSTANTIATE_TEST_SUITE_P(Seconds, CardParamUnlock,
    ::testing::Values(UnlockCase { "One", 1, true }, UnlockCase { "Max", 255, true },
        UnlockCase { "Wraps256", 256, false }, UnlockCase { "Zero", 0, false }, UnlockCase { "Large", 9999, false }),
    [](const auto& info) { return std::string(info.param.name); });

struct TargetCase {
    const char* name;
    const char* building;
    const char* unit;
    const char* add;
    const char* del;
};

// Each case spoils one box and leaves the other three valid, so the refusal can only come from
// that box.
class CardParamTargets : public CardParamTest, public ::testing::WithParamInterface<TargetCase> { };

// An empty or non-numeric box would go out as 0xFF, every door host.
TEST_P(CardParamTargets, BadInputIsRefusedBeforeAnythingIsSent)
{
    fill(QString::fromUtf8(GetParam().building), QString::fromUtf8(GetParam().unit), QString::fromUtf8(GetParam().add),
        QString::fromUtf8(GetParam().del));
    find<QPushButton>("btnDownloadMngCard")->click();
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts().first().startsWith(kReaderTargetWarning));
    EXPECT_EQ(m_frames, 0);
    EXPECT_FALSE(find<DownloadPanel>("pnlProcess")->isVisible());
}

// "1x" starts with a digit and "-1" is a number, yet both must be refused. The empty delete box
// shows that this download needs both card numbers.
INSTANTIATE_TEST_SUITE_P(Boxes, CardParamTargets,
    ::testing::Values(TargetCase { "EmptyBuilding", "", "1", "1", "2" },
        TargetCase { "LetterUnit", "3", "1x", "1", "2" }, TargetCase { "NegativeBuilding", "-1", "1", "1", "2" },
        TargetCase { "EmptyDeleteCard", "3", "1", "1", "" }, TargetCase { "LetterAddCard", "3", "1", "abc", "2" }),
    [](const auto& info) { return std::string(info.param.name); });

// Two runs would share the one ack flag and the hosts' answers.
TEST_F(CardParamTest, WaitsForAnotherRunToEnd)
{
    // The run stays open as long as it is held here, so the first click finds the desk busy. The
    // boxes hold a valid target, which leaves the other run as the only reason for the refusal.
    ConsoleWork::Run other = m_desk.work().begin(QStringLiteral("批量发卡"));
    ASSERT_TRUE(other);
    fill(QStringLiteral("3"), QStringLiteral("1"));
    find<QPushButton>("btnDownloadUnlock")->click();
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts().first().contains(QStringLiteral("批量发卡")));
    EXPECT_EQ(m_frames, 0);
    other.end();
    find<QPushButton>("btnDownloadUnlock")->click();
    // The same click now goes through. 5 is what the unlock box holds when it is left alone.
    EXPECT_EQ(m_desk.host(3, 1)->unlockSeconds, 5);
}

TEST_F(CardParamTest, EnterNormalisesACardBoxAndMovesOn)
{
    // Keyboard focus needs an active window. Without it focusWidget() would not report the box
    // that Enter moves to.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    auto* add = find<QLineEdit>("edtCardID_Mng");
    add->setFocus();
    QTest::keyClicks(add, QStringLiteral("87654321"));
    QTest::keyClick(add, Qt::Key_Return);
    // The result equals the low 24 bits of the typed number, padded to ten digits: 87654321 - 5 ×
    // 16777216 = 3768241.
    EXPECT_EQ(add->text(), QStringLiteral("0003768241"));
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("edtCardID_Del"));
}

} // namespace
} // namespace desk
