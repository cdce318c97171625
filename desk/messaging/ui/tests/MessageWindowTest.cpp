/*
 * Drives the real notice windows over a fake door-host link, a test database and a clock set to
 * 2026-12-31 09:30:05. Tests find widgets by object name, type and click as an operator would,
 * then look at the frames the fake link took, the history, the download marks and the prompts. The
 * fixture owns the draft, so text can be followed from one opening to the next. A function hooked
 * in as the fake link's answer runs in the middle of a publication, which is how the tests look at
 * the window while it is busy.
 */
#include "messaging/ui/FormFuncMessage.h"
#include "messaging/ui/FormMyMessage.h"
#include "messaging/ui/TfrmSndMsg.h"

#include "link/Frame.h"
#include "messaging/NoticeRun.h"
#include "registry/DoorHosts.h"
#include "testkit/ManualClock.h"
#include "testkit/ScopedSeams.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::TestDesk;

// Finds a widget by the object name set in buildLayout(). A wrong name or type is recorded as a
// failure, but the null pointer is still returned to the caller.
template <typename T> T* child(QWidget& window, const char* name)
{
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // Sends user-scope INI settings to the test desk's own folder, so a run neither reads nor
        // changes those of the person running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("user")));
        // Two of the four hosts, 1-1 and 6-3, are expected in the window's list; 0-1 and 2-10 are
        // there to be filtered out.
        for (const auto& [b, u] : { std::pair(1, 1), std::pair(6, 3), std::pair(0, 1), std::pair(2, 10) })
            ASSERT_TRUE(m_desk.addDoorHost(b, u));
    }

    // Showing the window is what runs enter(), so lists, target and page are loaded by the time it
    // is returned. Changes made to the database later are not seen until something reloads the
    // lists.
    std::unique_ptr<TFormMyMessage> open()
    {
        auto window = std::make_unique<TFormMyMessage>(m_desk.context(), m_draft);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Strips the outer header and the last byte of each sent frame, leaving the inner part that
    // the tests compare. The const_cast lets this const helper call fake() on the desk.
    QList<QByteArray> sentInner() const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : const_cast<TestDesk&>(m_desk).fake().sent)
            out << f.mid(kOuterHeaderSize).chopped(1);
        return out;
    }

    // Reads the mark from the database, not from the grid. A host that is not in the list also
    // gives false, so a false result does not prove the host exists.
    bool marked(int building, int unit)
    {
        for (const DoorHost& h : LoadDoorList(m_desk.db()).rows)
            if (h.DongHao == building && h.DanYuanHao == unit)
                return h.DownloadStatus;
        return false;
    }

    // The declaration order counts: the clock exists before it is installed, and it is installed
    // before the desk is built. Destruction runs the other way round. The draft is held by
    // reference in each window and so must outlive them.
    ManualClock m_clock { QDateTime(QDate(2026, 12, 31), QTime(9, 30, 5)) };
    ScopedClock m_clockInstall { m_clock };
    TestDesk m_desk;
    NoticeDraft m_draft;
};

TEST_F(MessageWindow, OpensOnTheRealUnitsAndTheFirstHostAndKeepsPagesBetweenOpenings)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("小区信息发布"));
    auto* hosts = child<QTableWidget>(*window, "dbgrdh1");
    ASSERT_EQ(hosts->rowCount(), 2); // 0-1 and 2-10 are no real entrances
    EXPECT_EQ(hosts->horizontalHeaderItem(0)->text(), QStringLiteral("已下载"));
    EXPECT_EQ(child<QLineEdit>(*window, "edtDongHao")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(*window, "edtDanYuanHao")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>(*window, "pnlDateTime")->text(), QStringLiteral("2026-12-31  09:30:05"));
    EXPECT_FALSE(child<QPushButton>(*window, "rzbtbtnStop")->isEnabled());

    // A press on a row copies its building and unit.
    hosts->setCurrentCell(1, 1);
    EXPECT_EQ(child<QLineEdit>(*window, "edtDongHao")->text(), QStringLiteral("6"));
    EXPECT_EQ(child<QLineEdit>(*window, "edtDanYuanHao")->text(), QStringLiteral("3"));

    auto* memo = child<QPlainTextEdit>(*window, "mmo1");
    auto* tabs = child<QTabBar>(*window, "ts1");
    memo->setPlainText(QStringLiteral("停水通知\n\n喆园"));
    tabs->setCurrentIndex(2);
    EXPECT_EQ(child<QLabel>(*window, "lblPage")->text(), QStringLiteral("第三页"));
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // Seven lines on page 3, one too many. Nothing happens until the tab changes, when storeMemo()
    // warns and keeps six.
    memo->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    tabs->setCurrentIndex(0);
    // A single prompt in all: leaving page 1, with its empty line and its “喆”, brought none.
    EXPECT_EQ(m_desk.prompt().texts(), QStringList({ kTooManyLinesText }));
    // What the operator typed stays as typed; the display's view shows what
    // goes out.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("停水通知\n\n喆园"));
    // Seven lines in all: the date in full-width characters, then six for the page, of which the
    // last three are empty.
    EXPECT_EQ(
        child<QLabel>(*window, "lblPreview")->text(), QStringLiteral("２０２６－１２－３１\n停水通知\n\n？园\n\n\n"));
    // Closing puts the memo and the boxes back into m_draft, from which the second window is
    // filled.
    window->reject();

    auto again = open();
    EXPECT_EQ(child<QPlainTextEdit>(*again, "mmo1")->toPlainText(), QStringLiteral("停水通知\n\n喆园"));
    // Page 3 was stored on the tab change, without its seventh line.
    EXPECT_EQ(m_draft.pages.shown(3).size(), 6);
}

// The target and pages are taken when publishing starts: while frames go
// out every input is disabled, and what is changed meanwhile reaches neither
// the frames nor the history nor the mark.
TEST_F(MessageWindow, PublishingUsesTheTargetAndPagesTakenAtTheStart)
{
    auto window = open();
    child<QLineEdit>(*window, "edtDongHao")->setText(QStringLiteral("6"));
    child<QLineEdit>(*window, "edtDanYuanHao")->setText(QStringLiteral("3"));
    auto* memo = child<QPlainTextEdit>(*window, "mmo1");
    memo->setPlainText(QStringLiteral("停水通知\n明天8点"));
    QStringList disabled;
    bool stopLive = false;
    bool panelShown = false;
    m_desk.fake().answer = [&](const QByteArray&) {
        // The widgets are examined during the first frame. Once the list of disabled names is
        // filled, later frames return here and change nothing.
        if (!disabled.isEmpty())
            return QByteArray();
        for (const char* name : { "mmo1", "edtDongHao", "edtDanYuanHao", "chkMessageAll", "chkSendAll", "ts1",
                 "rzbtbtnSend", "rzbtbtnClear", "pgcLists" })
            if (!window->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled())
                disabled << QString::fromLatin1(name);
        stopLive = child<QPushButton>(*window, "rzbtbtnStop")->isEnabled();
        panelShown = child<QWidget>(*window, "pnlProcess")->isVisible();
        // setText() works on a disabled widget too, so this stands for a change arriving in
        // mid-run: target 1-1 and other text, neither of which may reach the job.
        child<QLineEdit>(*window, "edtDongHao")->setText(QStringLiteral("1"));
        child<QLineEdit>(*window, "edtDanYuanHao")->setText(QStringLiteral("1"));
        memo->setPlainText(QStringLiteral("别的内容"));
        return QByteArray();
    };
    child<QPushButton>(*window, "rzbtbtnSend")->click();

    // One entry for each name in the loop, so a shorter list shows which input stayed live.
    EXPECT_EQ(disabled.size(), 9) << disabled.join(u',').toStdString();
    EXPECT_TRUE(stopLive);
    EXPECT_TRUE(panelShown);
    const QList<QByteArray> frames = sentInner();
    ASSERT_EQ(frames.size(), 5); // start, date, two lines, end
    // Bytes 3 and 4 of the inner frame hold building and unit. They stay 6 and 3 in the frames
    // sent after the boxes were changed to 1 and 1.
    for (const QByteArray& f : frames)
        EXPECT_EQ(f.mid(3, 2), QByteArray("\x06\x03", 2));
    EXPECT_TRUE(marked(6, 3));
    EXPECT_FALSE(marked(1, 1));
    const NoticeHistory history = LoadNoticeHistory(m_desk.db());
    ASSERT_EQ(history.rows.size(), 1);
    EXPECT_EQ(history.rows[0].dongHao, 6);
    // The history joins the lines with CR LF, where the memo has a bare LF.
    EXPECT_EQ(history.rows[0].message[0], QStringLiteral("停水通知\r\n明天8点"));
    EXPECT_EQ(child<QTableWidget>(*window, "dbgrdh2")->rowCount(), 1);
    // Row 1 is host 6-3. The grid shows its mark because onSend() reloads the list after
    // publishing.
    EXPECT_EQ(child<QTableWidget>(*window, "dbgrdh1")->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_FALSE(child<QWidget>(*window, "pnlProcess")->isVisible());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*window, "rzbtbtnStop")->isEnabled());
}

TEST_F(MessageWindow, StopMidwaySendsNoEndFrameAndLeavesTheTargetUnmarked)
{
    auto window = open();
    child<QCheckBox>(*window, "chkSendAll")->setChecked(true);
    child<QPlainTextEdit>(*window, "mmo1")->setPlainText(QStringLiteral("一\n二\n三"));
    int frames = 0;
    m_desk.fake().answer = [&](const QByteArray&) {
        // The click comes while the third frame is being sent. It sets the flag, and the publisher
        // sees it at its next check, before a fourth frame.
        if (++frames == 3)
            child<QPushButton>(*window, "rzbtbtnStop")->click();
        return QByteArray();
    };
    child<QPushButton>(*window, "rzbtbtnSend")->click();
    EXPECT_EQ(m_desk.fake().sent.size(), 3);
    // Byte 1 of the inner frame is its code. The cast to an unsigned byte keeps codes above 127
    // from comparing as negative.
    for (const QByteArray& f : sentInner())
        EXPECT_NE(static_cast<quint8>(f[1]), kNoticeEnd);
    EXPECT_FALSE(marked(1, 1));
    // A stopped run is still recorded in the history; it is the mark that is withheld.
    EXPECT_EQ(LoadNoticeHistory(m_desk.db()).rows.size(), 1);
    EXPECT_TRUE(child<QPushButton>(*window, "rzbtbtnSend")->isEnabled());
}

// One refused input: the texts typed into the two boxes, the object name of the button pressed,
// and the word the warning must begin with. The strings are UTF-8 literals.
struct Refusal {
    const char* name;
    const char* building;
    const char* unit;
    const char* button;
    const char* field;
};

// Lets the test framework print a case by its name; without it, a failure would show the raw bytes
// of the struct.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class MessageRefusal : public MessageWindow, public ::testing::WithParamInterface<Refusal> { };

// A building or unit that is no decimal number from 0 to 99 would travel as
// 0xFF, the code of every door host: refused before anything is sent,
// recorded, marked or emptied.
TEST_P(MessageRefusal, NamesTheFieldAndTouchesNothing)
{
    const Refusal& r = GetParam();
    // Host 1-1 is marked beforehand so that a refusal which wrongly removed the mark would show up
    // at the end.
    ASSERT_TRUE(SetDownloadStatus(m_desk.db(), 1, 1, 1, false));
    auto window = open();
    // Typed after opening, because enter() fills the boxes with the first host.
    child<QLineEdit>(*window, "edtDongHao")->setText(QString::fromUtf8(r.building));
    child<QLineEdit>(*window, "edtDanYuanHao")->setText(QString::fromUtf8(r.unit));
    child<QPlainTextEdit>(*window, "mmo1")->setPlainText(QStringLiteral("通知"));
    // Forgets earlier prompts, so the count below covers the click alone.
    m_desk.prompt().clear();
    child<QPushButton>(*window, r.button)->click();
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts()[0].startsWith(QString::fromUtf8(r.field)))
        << m_desk.prompt().texts()[0].toStdString();
    EXPECT_TRUE(m_desk.fake().sent.isEmpty());
    EXPECT_TRUE(LoadNoticeHistory(m_desk.db()).rows.isEmpty());
    EXPECT_TRUE(marked(1, 1));
    EXPECT_EQ(child<QPlainTextEdit>(*window, "mmo1")->toPlainText(), QStringLiteral("通知"));
}

// Both buttons are covered, since onSend() and onClear() share claimTarget(). “1A” checks that
// hexadecimal is refused and an empty box that it is not read as 0. The names become part of the
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageRefusal,
    ::testing::Values(Refusal { "SendEmptyBuilding", "", "1", "rzbtbtnSend", "栋号" },
        Refusal { "SendHexBuilding", "1A", "1", "rzbtbtnSend", "栋号" },
        Refusal { "SendEmptyUnit", "6", "", "rzbtbtnSend", "单元号" },
        Refusal { "ClearEmptyBuilding", "", "1", "rzbtbtnClear", "栋号" },
        Refusal { "ClearLetterUnit", "6", "x", "rzbtbtnClear", "单元号" }),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(MessageWindow, RefusedWhileAnotherRunHoldsTheStation)
{
    auto window = open();
    child<QPlainTextEdit>(*window, "mmo1")->setPlainText(QStringLiteral("通知"));
    // Held in a local until the test ends, so the station is taken when the button is pressed. The
    // target is the valid 1-1 from opening, which means the refusal comes from the claim and not
    // from the boxes.
    ConsoleWork::Run other = m_desk.work().begin(QStringLiteral("下传黑名单卡"));
    child<QPushButton>(*window, "rzbtbtnSend")->click();
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts()[0].startsWith(TfrmSndMsg::kBusyText + QLatin1Char('\n')));
    EXPECT_TRUE(m_desk.fake().sent.isEmpty());
    EXPECT_TRUE(LoadNoticeHistory(m_desk.db()).rows.isEmpty());
}

TEST_F(MessageWindow, ClearEmptiesThePagesAndSendsOneClearFrame)
{
    auto window = open();
    child<QPlainTextEdit>(*window, "mmo1")->setPlainText(QStringLiteral("通知"));
    child<QPushButton>(*window, "rzbtbtnClear")->click();
    EXPECT_TRUE(child<QPlainTextEdit>(*window, "mmo1")->toPlainText().isEmpty());
    EXPECT_TRUE(m_draft.pages.shown(1).isEmpty());
    // One frame, for host 1-1 and page 1: the target comes from the first host in the list, and
    // the all-pages box is not ticked.
    EXPECT_EQ(sentInner(), QList<QByteArray>({ NoticeClearFrame({ false, 1, 1 }, 1) }));
}

TEST_F(MessageWindow, CharactersTheDisplaysCannotShowWarnOnceAndStayTyped)
{
    auto window = open();
    child<QPlainTextEdit>(*window, "mmo1")->setPlainText(QStringLiteral("喆园\U0001F600\n國"));
    child<QPushButton>(*window, "rzbtbtnSend")->click();
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_EQ(m_desk.prompt().texts()[0], TfrmSndMsg::kReplacedText + QStringLiteral("\n第1页第1行、第1页第2行"));
    EXPECT_EQ(child<QPlainTextEdit>(*window, "mmo1")->toPlainText(), QStringLiteral("喆园\U0001F600\n國"));
    // The history keeps the text as typed, not the replaced form, so reloading it later brings the
    // characters back. value(0) yields a default row if nothing was recorded, and the comparison
    // then fails without a crash.
    EXPECT_EQ(LoadNoticeHistory(m_desk.db()).rows.value(0).message[0], QStringLiteral("喆园\U0001F600\r\n國"));
}

TEST_F(MessageWindow, HistoryDoubleClickReloadsPagesAndTarget)
{
    // 255 in both columns is how a publication to all hosts is stored. This row is a day older
    // than the next one and therefore comes second in the grid.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into HistoryMessage (occur, DongHao, DanYuanHao, Message1, "
                                           "Message2, Message3) values (:o, 255, 255, :m1, '', '')"),
        { { QStringLiteral("o"), QDateTime(QDate(2026, 12, 30), QTime(8, 0)) },
            { QStringLiteral("m1"), QStringLiteral("全体住户\r\n\r\n注意防火") } }));
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into HistoryMessage (occur, DongHao, DanYuanHao, Message1, "
                                           "Message2, Message3) values (:o, 3, 4, :m1, :m2, '')"),
        { { QStringLiteral("o"), QDateTime(QDate(2026, 12, 31), QTime(8, 0)) },
            { QStringLiteral("m1"), QStringLiteral("三栋四单元") },
            { QStringLiteral("m2"), QStringLiteral("第二页") } }));
    auto window = open();
    auto* history = child<QTableWidget>(*window, "dbgrdh2");
    ASSERT_EQ(history->rowCount(), 2);
    EXPECT_EQ(history->item(0, 3)->text(), QStringLiteral("三栋四单元")); // newest first
    // The history grid is on the second tab; it has to be in front for the mouse positions below
    // to fall on visible rows.
    child<QTabWidget>(*window, "pgcLists")->setCurrentIndex(1);
    testkit::saveWindowShot(*window, QStringLiteral("my-message"));

    const auto doubleClick = [&](int row) {
        // visualItemRect() is relative to the viewport, so the mouse events go there as well. The
        // plain click comes first because an item view accepts a double click only on the cell it
        // last saw pressed.
        const QPoint at = history->visualItemRect(history->item(row, 3)).center();
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(history->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(0);
    EXPECT_EQ(child<QPlainTextEdit>(*window, "mmo1")->toPlainText(), QStringLiteral("三栋四单元"));
    // Page 2 is loaded into the draft although page 1 is the one on screen.
    EXPECT_EQ(m_draft.pages.shown(2), QStringList({ QStringLiteral("第二页") }));
    EXPECT_EQ(child<QLineEdit>(*window, "edtDongHao")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLineEdit>(*window, "edtDanYuanHao")->text(), QStringLiteral("4"));
    EXPECT_FALSE(child<QCheckBox>(*window, "chkMessageAll")->isChecked());

    doubleClick(1);
    // The stored CR LF pairs come back as plain line breaks, and the empty line between them
    // survives.
    EXPECT_EQ(child<QPlainTextEdit>(*window, "mmo1")->toPlainText(), QStringLiteral("全体住户\n\n注意防火"));
    EXPECT_TRUE(child<QCheckBox>(*window, "chkMessageAll")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*window, "edtDongHao")->text(), QStringLiteral("3")); // left as it was
}

TEST_F(MessageWindow, FocusStartsOnThePageAndEnterMovesThroughTheTarget)
{
    auto window = open();
    // focusWidget() belongs to the active window, so the focus checks mean nothing until this
    // window is active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), child<QPlainTextEdit>(*window, "mmo1"));
    auto* building = child<QLineEdit>(*window, "edtDongHao");
    building->setFocus();
    QTest::keyClick(building, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(*window, "edtDanYuanHao"));
    // Goes to whichever widget has the focus, so this step also depends on the first Enter having
    // moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QPlainTextEdit>(*window, "mmo1"));
    EXPECT_TRUE(m_desk.fake().sent.isEmpty()); // Enter never publishes
}

TEST_F(MessageWindow, HostWindowCarriesTheComposerAndRefreshesItsLists)
{
    TFormFuncMessage window(m_desk.context(), m_draft);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("小区信息管理"));
    EXPECT_NE(window.frame(), nullptr);
    // Draft and mark are changed after the window is built but before it is shown. Finding both
    // below proves that they are read on showing and not in the constructor.
    m_draft.pages.store(1, { QStringLiteral("停水通知"), QStringLiteral("明天 8:00 至 12:00") });
    ASSERT_TRUE(SetDownloadStatus(m_desk.db(), 6, 3, 1, false));
    window.show();
    EXPECT_EQ(child<QTableWidget>(window, "dbgrdh1")->rowCount(), 2);
    EXPECT_EQ(child<QTableWidget>(window, "dbgrdh1")->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(child<QPlainTextEdit>(window, "mmo1")->toPlainText(), QStringLiteral("停水通知\n明天 8:00 至 12:00"));
    testkit::saveWindowShot(window, QStringLiteral("func-message"));
}

} // namespace
} // namespace desk
