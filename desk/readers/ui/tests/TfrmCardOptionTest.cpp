#include "readers/ui/TfrmCardOption.h"

#include "readers/ReaderRuns.h"
#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

using testkit::TestDesk;
using Look = TfrmCardOption::PaneLook;

// The window over a desk against doorsim with the door host 2-1, which holds
// the card 0000070000.
class CardOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("ini")));
        ASSERT_TRUE(m_desk.addDoorHost(2, 1, 1));
        m_desk.host(2, 1)->cards.insert(70000);
        QObject::connect(&m_desk.sim(), &sim::DoorSim::frameReceived, &m_desk.sim(), [this] { ++m_frames; });
    }
    void open(const QString& building, const QString& unit, const QString& card)
    {
        m_window = std::make_unique<TfrmCardOption>(m_desk.context(), building, unit, card);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    template <typename T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLabel* comm() { return find<QLabel>("pnlCommState"); }
    QLabel* card() { return find<QLabel>("pnlCardState"); }

    TestDesk m_desk { { .doorsim = true, .pacerDivisor = 10 } };
    std::unique_ptr<TfrmCardOption> m_window;
    int m_frames = 0;
};

TEST_F(CardOptionTest, OpensWithWhatTheCallerPassedAndBothPanesUnknown)
{
    open(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0000070000"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("测试用户卡"));
    EXPECT_EQ(find<QLineEdit>("edtDongHao2")->text(), QStringLiteral("2"));
    EXPECT_EQ(find<QLineEdit>("edtDanyuanHao2")->text(), QStringLiteral("1"));
    EXPECT_EQ(find<QLineEdit>("edtCardID")->text(), QStringLiteral("0000070000"));
    for (QLabel* pane : { comm(), card() }) {
        EXPECT_EQ(pane->text(), QStringLiteral("未知"));
        EXPECT_EQ(TfrmCardOption::lookOf(pane), Look::Unknown);
    }
}

struct TestCase {
    const char* name;
    const char* button;
    const char* card;
    bool silent;
    const char* commText;
    Look commLook;
    const char* cardText;
    Look cardLook;
};

class CardOptionTests : public CardOptionTest, public ::testing::WithParamInterface<TestCase> { };

TEST_P(CardOptionTests, PaintTheAnswerOfTheReader)
{
    const TestCase& c = GetParam();
    m_desk.host(2, 1)->faults.silent = c.silent;
    open(QStringLiteral("2"), QStringLiteral("1"), QString::fromLatin1(c.card));
    find<QPushButton>(c.button)->click();
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_frames, 1) << "one try";
    EXPECT_EQ(comm()->text(), QString::fromUtf8(c.commText));
    EXPECT_EQ(TfrmCardOption::lookOf(comm()), c.commLook);
    EXPECT_EQ(card()->text(), QString::fromUtf8(c.cardText));
    EXPECT_EQ(TfrmCardOption::lookOf(card()), c.cardLook);
    EXPECT_TRUE(find<QPushButton>("btnReturn")->isEnabled());
    if (std::string(c.name) == "UnknownCard")
        testkit::saveWindowShot(*m_window, QStringLiteral("card-option"));
}

INSTANTIATE_TEST_SUITE_P(Readers, CardOptionTests,
    ::testing::Values(TestCase { "Connected", "btnConnTest", "", false, "已连接", Look::Good, "未知", Look::Unknown },
        TestCase { "NotConnected", "btnConnTest", "", true, "未连接", Look::Bad, "未知", Look::Unknown },
        TestCase { "KnownCard", "btnCardTest", "0000070000", false, "已连接", Look::Good, "有效卡", Look::Good },
        TestCase { "UnknownCard", "btnCardTest", "0000070001", false, "已连接", Look::Good, "无效卡", Look::Bad },
        TestCase { "SilentReader", "btnCardTest", "0000070000", true, "未连接", Look::Bad, "未知", Look::Unknown }),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    const char* button;
    const char* building;
    const char* unit;
    const char* card;
    const char* text;
};

class CardOptionRefusals : public CardOptionTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(CardOptionRefusals, NothingIsSentForBadInput)
{
    const RefusalCase& c = GetParam();
    open(QString::fromLatin1(c.building), QString::fromLatin1(c.unit), QString::fromLatin1(c.card));
    find<QPushButton>(c.button)->click();
    EXPECT_EQ(m_desk.prompt().texts(), QStringList { QString::fromUtf8(c.text) });
    EXPECT_EQ(m_frames, 0);
    EXPECT_EQ(TfrmCardOption::lookOf(comm()), Look::Unknown);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CardOptionRefusals,
    ::testing::Values(RefusalCase { "LetterBuilding", "btnConnTest", "2a", "1", "", "请输入栋号." },
        RefusalCase { "EmptyUnit", "btnConnTest", "2", "", "", "请输入单元号." },
        RefusalCase { "NegativeUnit", "btnCardTest", "2", "-1", "1", "请输入单元号." },
        RefusalCase { "NoCard", "btnCardTest", "2", "1", "", "请选择卡号." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardOptionTest, SwipeInputFillsTheCardFieldAndTheFocusReturnsToIt)
{
    open(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0000000001"));
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    auto* swipe = find<QLineEdit>("edtCardID1");
    find<QCheckBox>("chkSwipe")->setChecked(true);
    EXPECT_EQ(find<QLabel>("pnlSwipePrompt")->text(), QStringLiteral("等待刷卡 ..."));
    EXPECT_EQ(QApplication::focusWidget(), swipe);
    QTest::keyClicks(swipe, QStringLiteral("70000"));
    QTest::keyClick(swipe, Qt::Key_Return);
    EXPECT_EQ(find<QLineEdit>("edtCardID")->text(), QStringLiteral("70000")) << "copied unchanged";
    EXPECT_TRUE(swipe->text().isEmpty());
    find<QPushButton>("btnCardTest")->click();
    EXPECT_EQ(card()->text(), QStringLiteral("有效卡"));
    EXPECT_EQ(QApplication::focusWidget(), swipe) << "ready for the next swipe";

    find<QCheckBox>("chkSwipe")->setChecked(false);
    EXPECT_EQ(find<QLabel>("pnlSwipePrompt")->text(), QStringLiteral("请输入卡号 ..."));
    EXPECT_TRUE(find<QLineEdit>("edtCardID")->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("edtCardID"));
}

} // namespace
} // namespace desk
