#include "cards/ui/TfrmUserCard.h"
#include "data/RowCondition.h"

#include "cards/CardDoorState.h"
#include "cards/CardQuery.h"
#include "cards/tests/CardsFixture.h"
#include "cards/ui/CardNumberEdit.h"
#include "context/ConsoleWork.h"
#include "context/DeskContext.h"
#include "link/AckWait.h"
#include "link/ConverterRoutes.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "operators/Operators.h"
#include "registry/RegistryChanged.h"
#include "shell/Pacer.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "sim/DoorSim.h"
#include "testkit/TestPacer.h"
#include "widgets/DownloadPanel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <ostream>

namespace desk {
namespace {

using testing_cards::CardsDb;

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}
quint8 packed(int n)
{
    return PackedByte(QString::number(n));
}

const QString kCard = QStringLiteral("0000000100");

} // namespace

void PrintTo(const CardDoorRow& row, std::ostream* os)
{
    *os << row.building << '-' << row.unit << (row.delFlag ? " withdrawn" : " authorised")
        << (row.downloadFlag ? " downloaded" : " pending");
}

namespace {

constexpr quint32 kCardValue = 100;

// The card window over a scratch database and doorsim on loopback: door host
// 1-1 behind converter 127.0.36.2 and 1-2 behind 127.0.36.3.
class UserCardWindow : public CardsDb {
protected:
    void SetUp() override
    {
        CardsDb::SetUp();
        installPacer(&m_pacer);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(ip("127.0.36.2"), 0));
        const quint16 port = probe.localPort();
        probe.close();
        const int a = m_sim.addConverter({ ip("127.0.36.2"), port });
        const int b = m_sim.addConverter({ ip("127.0.36.3"), port });
        ASSERT_TRUE(m_sim.addHost(a, packed(1), packed(1)));
        ASSERT_TRUE(m_sim.addHost(b, packed(1), packed(2)));
        m_routes.add(packed(1), packed(1), ip("127.0.36.2"));
        m_routes.add(packed(1), packed(2), ip("127.0.36.3"));
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_forwarder.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });
        ASSERT_TRUE(m_link.start()) << m_forwarder.errorText().toStdString();
        m_sim.setStation({ ip("127.0.0.1"), m_forwarder.boundPort() });
        for (const char* row : { "(1, 1, 1, 'east')", "(2, 1, 2, 'west')" })
            ASSERT_TRUE(m_db.ExecSql(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values ")
                + QLatin1String(row)));
        m_context = std::make_unique<DeskContext>(DeskContext { m_db, m_link, m_wait, *m_opLog, *m_debugLog, m_settings,
            m_options, m_operator, m_work, m_registryChanged });
        m_window = std::make_unique<TfrmUserCard>(*m_context);
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        m_link.stop();
        installPacer(nullptr);
        CardsDb::TearDown();
    }

    template <typename T = QPushButton> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) { QTest::mouseClick(child(name), Qt::LeftButton); }
    void select(const char* grid, int row) { child<QTableWidget>(grid)->selectRow(row); }
    void enterCard(const QString& text)
    {
        auto* box = child<CardNumberEdit>("edtCardID");
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    sim::SimHost& host(int building, int unit) { return *m_sim.host(packed(building), packed(unit)); }
    QList<CardDoorRow> rows() { return doors(kCard); }
    static CardDoorRow r(int unit, bool delFlag, bool downloadFlag)
    {
        return { kCard, 1, unit, delFlag, downloadFlag };
    }

    TestPacer m_pacer { 10 };
    sim::DoorSim m_sim;
    InMemoryRoutes m_routes;
    UdpForwarder m_forwarder { {}, &m_routes };
    DeviceLink m_link { &m_forwarder, nullptr };
    AckWait m_wait { m_link };
    SystemInfo m_settings;
    StationOptions m_options;
    SignedInOperator m_operator;
    ConsoleWork m_work;
    RegistryChanged m_registryChanged;
    std::unique_ptr<DeskContext> m_context;
    std::unique_ptr<TfrmUserCard> m_window;
};

// Every transition of a card's door rows, each through its button. A row
// whose authorisation changes becomes pending (the host has not seen the new
// state); a row already in the asked state keeps its flag.
// The card's holder edited at another station since the card was loaded:
// the edit here is refused with the message and the window shows the
// holder as the other station stored it.
TEST_F(UserCardWindow, HolderEditedElsewhereIsNotOverwritten)
{
    ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) values "
                                         "(1, 1, 101, :c, '王')"),
        { { QStringLiteral("c"), kCard } }));
    enterCard(QStringLiteral("100"));
    auto* name = child<QLineEdit>("edtName2");
    ASSERT_EQ(name->text(), QStringLiteral("王"));

    TDataModule1 other;
    ASSERT_TRUE(other.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
    ASSERT_TRUE(other.Exec(QStringLiteral("update ZhuHuCard set XinMing = '王一'"), {}));

    name->setText(QStringLiteral("王二"));
    m_prompt.clear();
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    click("RzBitBtnUpdate");
    EXPECT_EQ(m_prompt.texts(), (QStringList { kConfirmEditText, kRecordChangedText }));
    EXPECT_EQ(CardRowsFor(m_db, *CardNumber::parse(kCard)).first().XinMing, QStringLiteral("王一"));
    EXPECT_EQ(name->text(), QStringLiteral("王一"));
}

TEST_F(UserCardWindow, TransitionsThroughTheButtons)
{
    EXPECT_FALSE(child("rzbtbtn3")->isEnabled()) << "no card loaded yet";
    enterCard(QStringLiteral("100"));
    EXPECT_EQ(child<CardNumberEdit>("edtCardID")->text(), kCard);
    ASSERT_TRUE(child("rzbtbtn3")->isEnabled());

    select("dbgrdh1", 0);
    click("rzbtbtn3"); // authorise one
    EXPECT_EQ(rows(), (QList { r(1, false, false) }));
    click("rzbtbtn2"); // authorise all: 1-1 exists already
    EXPECT_EQ(rows(), (QList { r(1, false, false), r(2, false, false) }));
    EXPECT_EQ(child<QLabel>("lblTotal")->text(), QStringLiteral("2"));
    ASSERT_TRUE(SetDownloadFlag(m_db, kCard, 1, 2, true));
    click("rzbtbtn2"); // nothing new to authorise
    EXPECT_EQ(rows(), (QList { r(1, false, false), r(2, false, true) }));

    select("DBGridEh1", 0);
    click("RzBitBtn6"); // withdraw one
    EXPECT_EQ(rows(), (QList { r(1, true, false), r(2, false, true) }));
    EXPECT_EQ(child<QTableWidget>("dbgrdh2")->rowCount(), 1);
    click("RzBitBtn5"); // withdraw all: 1-2 changes state, its flag goes
    EXPECT_EQ(rows(), (QList { r(1, true, false), r(2, true, false) }));
    ASSERT_TRUE(SetDownloadFlag(m_db, kCard, 1, 2, true));
    click("RzBitBtn5");
    EXPECT_EQ(rows(), (QList { r(1, true, false), r(2, true, true) }));
    select("dbgrdh2", 1);
    click("RzBitBtn7"); // restore one
    EXPECT_EQ(rows(), (QList { r(1, true, false), r(2, false, false) }));
    click("RzBitBtn8"); // restore all
    EXPECT_EQ(rows(), (QList { r(1, false, false), r(2, false, false) }));
    auto* authorised = child<QTableWidget>("DBGridEh1");
    const QPoint first = authorised->visualItemRect(authorised->item(0, 0)).center();
    QTest::mouseClick(authorised->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(authorised->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(rows(), (QList { r(1, true, false), r(2, false, false) })) << "double click withdraws";
    select("dbgrdh2", 0);
    click("btnDelWithdrawn"); // delete one row outright
    EXPECT_EQ(rows(), (QList { r(2, false, false) }));

    // Another number typed but not entered: nothing acts on the loaded card.
    auto* box = child<CardNumberEdit>("edtCardID");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_FALSE(child("rzbtbtn2")->isEnabled());
    EXPECT_FALSE(child("rzbtbtnDownload2")->isEnabled());
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("0000000010"));
    EXPECT_TRUE(child("rzbtbtn2")->isEnabled());
    EXPECT_EQ(child<QTableWidget>("DBGridEh1")->rowCount(), 0);
}

TEST_F(UserCardWindow, ListDownloadReachesBothHostsAndAWithdrawalOnlyItsOwn)
{
    enterCard(kCard);
    click("rzbtbtn2");
    click("rzbtbtnDownload2");
    EXPECT_TRUE(host(1, 1).cards.contains(kCardValue));
    EXPECT_TRUE(host(1, 2).cards.contains(kCardValue));
    EXPECT_EQ(rows(), (QList { r(1, false, true), r(2, false, true) }));
    EXPECT_EQ(child<QLabel>("lblSucc")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<DownloadPanel>("pnlProcess")->lamp(), DownloadLamp::Good);
    EXPECT_EQ(m_pacer.requested().count(500), 2) << "500 ms after each row";
    EXPECT_FALSE(m_work.busy());

    select("DBGridEh1", 0);
    click("RzBitBtn6");
    child<QRadioButton>("rbFilter1")->click(); // only the rows not yet downloaded
    click("rzbtbtnDownload2");
    EXPECT_FALSE(host(1, 1).cards.contains(kCardValue));
    EXPECT_TRUE(host(1, 2).cards.contains(kCardValue));
    EXPECT_EQ(host(1, 2).framesTaken, 1);
    // "保留下载失败的记录": the acknowledged withdrawal is cleared.
    EXPECT_EQ(rows(), (QList { r(2, false, true) }));
}

TEST_F(UserCardWindow, SilentHostLeavesItsRowPendingWithTheRedLamp)
{
    host(1, 2).faults.silent = true;
    enterCard(kCard);
    click("rzbtbtn2");
    click("rzbtbtnDownload2");
    EXPECT_EQ(rows(), (QList { r(1, false, true), r(2, false, false) }));
    EXPECT_EQ(child<QLabel>("lblSucc")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>("lblFail")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<DownloadPanel>("pnlProcess")->lamp(), DownloadLamp::Bad);
    EXPECT_EQ(m_pacer.requested().count(300), 1) << "one retry of the silent row";
    EXPECT_EQ(child<QTableWidget>("DBGridEh1")->item(1, 0)->foreground().color(), QColor(0xC8, 0, 0));
}

TEST_F(UserCardWindow, StopDuringAWaitEndsBeforeTheRetry)
{
    host(1, 1).faults.silent = true;
    enterCard(kCard);
    click("rzbtbtn2");
    QTimer::singleShot(30, m_window.get(), [this] {
        EXPECT_TRUE(m_window->downloading());
        EXPECT_FALSE(child("rzbtbtnDownload2")->isEnabled());
        click("rzbtbtnStop2");
    });
    QSignalSpy frames(&m_sim, &sim::DoorSim::frameReceived);
    click("rzbtbtnDownload2");
    EXPECT_EQ(frames.count(), 1) << "neither the retry nor the next row was sent";
    EXPECT_FALSE(m_pacer.requested().contains(500)) << "no pause after a stopped row";
    EXPECT_EQ(rows(), (QList { r(1, false, false), r(2, false, false) }));
    EXPECT_FALSE(child("rzbtbtnStop2")->isEnabled());
    EXPECT_TRUE(child("rzbtbtnDownload2")->isEnabled());
}

TEST_F(UserCardWindow, ChosenRowAloneIsSent)
{
    enterCard(kCard);
    click("rzbtbtn2");
    child<QRadioButton>("rbFilter2")->click();
    click("rzbtbtnDownload2");
    EXPECT_EQ(m_prompt.texts(), QStringList { kNoChosenRowText }) << "nothing chosen yet";
    auto* grid = child<QTableWidget>("DBGridEh1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 0)).center());
    click("rzbtbtnDownload2");
    EXPECT_FALSE(host(1, 1).cards.contains(kCardValue));
    EXPECT_TRUE(host(1, 2).cards.contains(kCardValue));
    EXPECT_EQ(rows(), (QList { r(1, false, false), r(2, false, true) }));
}

TEST_F(UserCardWindow, RefusesToDownloadWhileAnotherRunHoldsTheStation)
{
    enterCard(kCard);
    click("rzbtbtn2");
    ConsoleWork::Run other = m_work.begin(QStringLiteral("下传黑名单卡"));
    click("rzbtbtnDownload2");
    ASSERT_EQ(m_prompt.texts().size(), 1);
    EXPECT_TRUE(m_prompt.texts().first().startsWith(TfrmUserCard::kBusyText + QLatin1Char('\n')));
    EXPECT_TRUE(m_prompt.texts().first().contains(QStringLiteral("下传黑名单卡")));
    EXPECT_EQ(host(1, 1).framesTaken + host(1, 2).framesTaken, 0);
}

TEST_F(UserCardWindow, OpensWithTheCardTheOpenerGaveAndFocusOnTheCardBox)
{
    addDoor(kCard, 1, 2, true, false);
    TfrmUserCard window(*m_context, kCard);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("edtCardID"));
    EXPECT_EQ(window.findChild<QTableWidget*>(QStringLiteral("dbgrdh2"))->rowCount(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("用户卡管理"));
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("RzBitBtn8"))->isEnabled());
}

} // namespace
} // namespace desk
