#include "station/StationRuntime.h"
#include "station/ui/FormMain.h"
#include "station/ui/LogonSignIn.h"

#include "cards/CardDoorState.h"
#include "data/DataModule.h"
#include "link/Frame.h"
#include "operators/Password.h"
#include "shell/SettingsFile.h"
#include "sim/DoorSim.h"
#include "testkit/ManualClock.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"
#include "testkit/WindowShot.h"
#include "widgets/DownloadPanel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>
#include <utility>

namespace desk {

void PrintTo(const CardDoorRow& row, std::ostream* os)
{
    *os << row.building << '-' << row.unit << (row.delFlag ? " withdrawn" : " authorised")
        << (row.downloadFlag ? " downloaded" : " pending");
}

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

// The estate on its own loopback net: the station listens on .1, the two
// converters are .2 and .3, as "初始化" numbers them from the settings'
// converter address 127.0.67.1.
const QHostAddress kStation = ip("127.0.67.1");
const QHostAddress kEast = ip("127.0.67.2");
const QHostAddress kWest = ip("127.0.67.3");
constexpr quint32 kCard = 12345678;
const QString kCardText = QStringLiteral("0012345678");

quint16 freeUdpPort(const QHostAddress& address)
{
    QUdpSocket probe;
    return probe.bind(address, 0) ? probe.localPort() : 0;
}

// Opens a modal window with `open` and, once the window named `name` is the
// active modal one, runs `body` on it and closes it if it is still open.
// False when that window never came up.
bool throughModal(const std::function<void()>& open, const QString& name, const std::function<void(QDialog&)>& body)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name)
            return;
        poll.stop();
        ran = true;
        body(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    open();
    poll.stop();
    return ran;
}

template <typename T = QPushButton> T* child(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types as the operator does: ASCII through key clicks, Chinese as committed
// text, then Enter when asked.
void type(QWidget* box, const QString& text, bool enter = true)
{
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
        spin->selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    if (enter)
        QTest::keyClick(box, Qt::Key_Return);
}

int rowOf(const QAbstractItemView& grid, int building, int unit)
{
    const QAbstractItemModel* model = grid.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == QString::number(building)
            && model->index(r, 1).data().toString() == QString::number(unit))
            return r;
    }
    return -1;
}

void clickRow(QAbstractItemView& grid, int row)
{
    ASSERT_GE(row, 0);
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// A new installation's whole day, through its windows, against doorsim on
// loopback: door host 1-1 behind converter 2 ("东"), 1-2 behind converter 3
// ("西"). The maintainer signs in, because only level 4 may fill the
// converter table of a new database.
class OperatorDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        // The sign-in window shows the program's version, as main() sets it.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0"));
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());

        const quint16 converterPort = freeUdpPort(kEast);
        const quint16 stationPort = freeUdpPort(kStation);
        ASSERT_NE(converterPort, 0);
        ASSERT_NE(stationPort, 0);
        const int east = m_sim.addConverter({ kEast, converterPort });
        const int west = m_sim.addConverter({ kWest, converterPort });
        ASSERT_TRUE(m_sim.addHost(east, PackedByte(QStringLiteral("1")), PackedByte(QStringLiteral("1"))));
        ASSERT_TRUE(m_sim.addHost(west, PackedByte(QStringLiteral("1")), PackedByte(QStringLiteral("2"))));
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_sim.setStation({ kStation, stationPort });

        // What the installer sets up before the first start.
        SystemInfo settings = DefaultSettings();
        settings.setConverterIp({ 127, 0, 67, 1 });
        settings.setRemotePort(converterPort);
        settings.setLocalPort(stationPort);
        ASSERT_TRUE(SaveSettings(m_dir.filePath(QStringLiteral("SystemInfo.dat")), settings));
    }
    void TearDown() override
    {
        if (m_window && m_window->isVisible())
            stopStation();
        m_window.reset();
        m_runtime.reset();
    }

    // Starts the program as main() does and signs in through the sign-in window.
    void startStation()
    {
        StationSetup setup;
        setup.dataDirectory = m_dir.path();
        setup.signIn = &m_logon;
        setup.bindAddress = kStation;
        m_runtime = std::make_unique<StationRuntime>(setup);
        ASSERT_TRUE(m_runtime->create()) << m_runtime->errorText().toStdString();
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        bool started = false;
        const bool signedIn = throughModal([&] { started = m_window->start(); }, QStringLiteral("FormLogon"),
            [](QDialog& logon) {
                type(child<QLineEdit>(logon, "EditGongHao"), QStringLiteral("8888"));
                type(child<QLineEdit>(logon, "EditMima"), QStringLiteral("6957"));
            });
        ASSERT_TRUE(signedIn);
        ASSERT_TRUE(started);
        m_window->show();
    }
    // Closes the main window through the sign-out window.
    void stopStation()
    {
        const bool signedOut = throughModal([&] { m_window->close(); }, QStringLiteral("FormLogon"),
            [](QDialog& logon) { type(child<QLineEdit>(logon, "EditMima"), QStringLiteral("6957")); });
        EXPECT_TRUE(signedOut);
        EXPECT_FALSE(m_window->isVisible());
        m_window.reset();
        m_runtime.reset();
    }
    QPushButton* mainButton(const char* name) const { return child(*m_window, name); }

    bool holds(int unit, quint32 card)
    {
        const sim::SimHost* host = m_sim.host(PackedByte(QStringLiteral("1")), PackedByte(QString::number(unit)));
        return host && host->cards.contains(card);
    }
    QList<CardDoorRow> doors() const { return LoadCardDoors(*m_runtime->dataModule(), kCardText).rows; }
    static CardDoorRow door(int unit, bool withdrawn, bool downloaded)
    {
        return { kCardText, 1, unit, withdrawn, downloaded };
    }
    void setSilent(int unit, bool silent)
    {
        m_sim.host(PackedByte(QStringLiteral("1")), PackedByte(QString::number(unit)))->faults.silent = silent;
    }
    // The boxes shown since the last call, and forgets them.
    QStringList boxes()
    {
        const QStringList texts = m_prompt.texts();
        m_prompt.clear();
        return texts;
    }

    QTemporaryDir m_dir;
    ManualClock m_clock { QDateTime(QDate(2026, 6, 1), QTime(8, 30)) };
    ScopedClock m_clockInstall { m_clock };
    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
    // Waits of 3000 ms are granted as 300 ms: loopback answers within that.
    TestPacer m_pacer { 10, 1 };
    ScopedPacer m_pacerInstall { m_pacer };
    sim::DoorSim m_sim;
    LogonSignIn m_logon;
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

// Registers two door hosts behind two converters, registers a card,
// authorises and downloads it to both, withdraws one unit and downloads the
// deletion; a silent host keeps its row pending with the red lamp; at the
// next start after the expiry the card is offered as blacklist and deleted.
TEST_F(OperatorDayTest, FromTheFirstSignInToTheBlacklist)
{
    startStation();
    ASSERT_EQ(m_runtime->signedIn().OptLevel, 4);
    EXPECT_TRUE(boxes().isEmpty()) << "a new database has nothing pending";

    // The converters, from the maintainer's tools menu: "初始化" fills the
    // table, the two in use get a remark.
    const auto converters = [](QDialog& w) {
        child(w, "btnInit")->click();
        auto* grid = child<QTableView>(w, "dbgrdList");
        ASSERT_EQ(grid->model()->rowCount(), 255);
        for (const auto& [number, remark] :
            { std::pair { 2, QStringLiteral("东区转换器") }, std::pair { 3, QStringLiteral("西区转换器") } }) {
            clickRow(*grid, number - 1);
            child(w, "btnModify")->click();
            type(child<QLineEdit>(w, "edtBeiZhu"), remark); // Enter runs "执行"
            child(w, "btnCancel")->click();
        }
        EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("东区转换器"));
        EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("西区转换器"));
        clickRow(*grid, 1);
        testkit::saveWindowShot(w, QStringLiteral("converters"));
    };
    ASSERT_TRUE(throughModal([&] { mainButton("btnSysTools")->click(); }, QStringLiteral("TformSysTools"),
        [&](QDialog& tools) {
            EXPECT_TRUE(throughModal([&] { child<QToolButton>(tools, "rzbtbtnSwitchMng")->click(); },
                QStringLiteral("TfrmSwitchIP"), converters));
        }));
    EXPECT_TRUE(boxes().isEmpty());

    // The door hosts, typed box by box; Enter in the last box adds.
    ASSERT_TRUE(throughModal([&] { mainButton("btnDoorIP")->click(); }, QStringLiteral("TFormDoorIP"),
        [](QDialog& w) {
            child(w, "btnAdd")->click();
            for (const auto& [unit, converter, remark] : { std::tuple { 1, 2, QStringLiteral("一栋一单元") },
                     std::tuple { 2, 3, QStringLiteral("一栋二单元") } }) {
                type(child<QSpinBox>(w, "seDongHao"), QStringLiteral("1"));
                type(child<QSpinBox>(w, "seDanYuanHao"), QString::number(unit));
                type(child<QSpinBox>(w, "seConverter"), QString::number(converter));
                type(child<QLineEdit>(w, "edtBeiZhu"), remark);
            }
            child(w, "btnCancel")->click();
            auto* grid = child<QTableView>(w, "dbgrdList");
            EXPECT_EQ(grid->model()->rowCount(), 2);
            clickRow(*grid, 1);
            EXPECT_EQ(child<QSpinBox>(w, "seConverter")->value(), 3) << "a clicked row shows its converter";
            testkit::saveWindowShot(w, QStringLiteral("door-hosts"));
        }));
    EXPECT_TRUE(boxes().isEmpty());
    auto* hostList = child<QTableWidget>(*m_window, "lstDoorHost");
    EXPECT_EQ(hostList->rowCount(), 2) << "the main window's host list follows the register";

    // The card, in the card register: number typed short, expiry 10 June.
    ASSERT_TRUE(throughModal([&] { mainButton("btnZhuHuXinXi")->click(); }, QStringLiteral("FormFuncUser"),
        [](QDialog& w) {
            child(w, "btn2")->click();
            type(child<QLineEdit>(w, "edtDongHao"), QStringLiteral("1"));
            type(child<QLineEdit>(w, "edtDanYuanHao"), QStringLiteral("1"));
            type(child<QLineEdit>(w, "edtFangHao"), QStringLiteral("101"));
            type(child<QLineEdit>(w, "edtName"), QStringLiteral("张三"));
            type(child<QLineEdit>(w, "edtDianHua"), QStringLiteral("13800000000"));
            auto* card = child<QLineEdit>(w, "edtCardID");
            type(card, QStringLiteral("12345678"));
            EXPECT_EQ(card->text(), kCardText) << "Enter puts the number in its 10-digit form";
            child<QDateEdit>(w, "dtp1")->setDate(QDate(2026, 6, 10));
            child(w, "BitBtn2")->click();
            EXPECT_EQ(child<QTableView>(w, "dbgrd1")->model()->rowCount(), 1);
            EXPECT_EQ(card->text(), QString()) << "the panel is emptied for the next card";
        }));
    EXPECT_TRUE(boxes().isEmpty());

    // The card panel's "发用户卡" opens the card window; 1-2 does not answer.
    setSilent(2, true);
    const auto cardWindow = [&](const std::function<void(QDialog&)>& body) {
        return throughModal([&] { mainButton("btnCardPanel")->click(); }, QStringLiteral("TFormFuncCard"),
            [&](QDialog& panel) {
                auto* tree = child<QTreeView>(panel, "trvUnits");
                tree->setCurrentIndex(tree->model()->index(0, 0));
                EXPECT_EQ(child<QTableView>(panel, "dbgrdUserCard")->model()->rowCount(), 1)
                    << "用户详细信息 lists the registered card";
                EXPECT_TRUE(
                    throughModal([&] { child(panel, "btnUserCard")->click(); }, QStringLiteral("TfrmUserCard"), body));
            });
    };
    ASSERT_TRUE(cardWindow([&](QDialog& w) {
        type(child<QLineEdit>(w, "edtCardID"), QStringLiteral("12345678"));
        EXPECT_EQ(child<QLineEdit>(w, "edtName2")->text(), QStringLiteral("张三")) << "the registered holder shows";
        child(w, "rzbtbtn2")->click(); // ">>": every unit
        EXPECT_EQ(child<QTableWidget>(w, "DBGridEh1")->rowCount(), 2);
        child<QTabWidget>(w, "pgcRight")->setCurrentIndex(1);
        child(w, "rzbtbtnDownload2")->click();
        EXPECT_TRUE(holds(1, kCard));
        EXPECT_FALSE(holds(2, kCard));
        EXPECT_EQ(doors(), (QList { door(1, false, true), door(2, false, false) }));
        EXPECT_EQ(child<DownloadPanel>(w, "pnlProcess")->lamp(), DownloadLamp::Bad);
        EXPECT_EQ(child<QLabel>(w, "lblSucc")->text(), QStringLiteral("1"));
        EXPECT_EQ(child<QLabel>(w, "lblFail")->text(), QStringLiteral("1"));
        auto* grid = child<QTableWidget>(w, "DBGridEh1");
        const int pending = rowOf(*grid, 1, 2);
        ASSERT_GE(pending, 0);
        EXPECT_EQ(grid->item(pending, 2)->checkState(), Qt::Unchecked);
        EXPECT_EQ(grid->item(pending, 2)->foreground().color(), QColor(0xC8, 0, 0)) << "a pending row is red";
        testkit::saveWindowShot(w, QStringLiteral("user-card"));

        // 1-2 answers again: the rows not yet downloaded go.
        setSilent(2, false);
        child<QRadioButton>(w, "rbFilter1")->click();
        child(w, "rzbtbtnDownload2")->click();
        EXPECT_TRUE(holds(1, kCard) && holds(2, kCard));
        EXPECT_EQ(doors(), (QList { door(1, false, true), door(2, false, true) }));
        EXPECT_EQ(child<DownloadPanel>(w, "pnlProcess")->lamp(), DownloadLamp::Good);

        // 1-2 is withdrawn and its deletion downloaded: gone from 1-2 only,
        // and the acknowledged withdrawal leaves the list.
        clickRow(*grid, rowOf(*grid, 1, 2));
        child(w, "RzBitBtn6")->click(); // ">"
        EXPECT_EQ(doors(), (QList { door(1, false, true), door(2, true, false) }));
        child(w, "rzbtbtnDownload2")->click();
        EXPECT_TRUE(holds(1, kCard));
        EXPECT_FALSE(holds(2, kCard));
        EXPECT_EQ(doors(), (QList { door(1, false, true) }));
        EXPECT_EQ(child<QTableWidget>(w, "dbgrdh2")->rowCount(), 0);
    }));
    EXPECT_TRUE(boxes().isEmpty());
    stopStation();

    // Two days after the expiry the station starts again: the sweep withdraws
    // the card and the question offers the blacklist.
    m_clock.set(QDateTime(QDate(2026, 6, 12), QTime(8, 30)));
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    startStation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_prompt.shown().isEmpty(); }, 5000));
    EXPECT_EQ(m_prompt.shown().first().text, TFormMain1::kBlacklistQuestion);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainButton("rzbtbtn13")->isEnabled() && !holds(1, kCard); }, 5000));
    EXPECT_EQ(doors(), (QList { door(1, true, true) })) << "the host confirmed the deletion";
    EXPECT_EQ(child<QLabel>(*m_window, "lblRow")->text(), QStringLiteral("1/1 - OK"));
    EXPECT_EQ(boxes(), QStringList { TFormMain1::kBlacklistQuestion });

    // The host now refuses the card; an unknown card is refused as well.
    QString error;
    ASSERT_TRUE(m_sim.swipe(kCard, PackedByte(QStringLiteral("1")), PackedByte(QStringLiteral("1")), 0, &error))
        << error.toStdString();
    ASSERT_TRUE(m_sim.swipe(99999, PackedByte(QStringLiteral("1")), PackedByte(QStringLiteral("2")), 0, &error))
        << error.toStdString();
    auto* swipes = child<QTableView>(*m_window, "dbgrdSwipe");
    ASSERT_TRUE(QTest::qWaitFor([&] { return swipes->model()->rowCount() == 2; }, 5000));
    testkit::saveWindowShot(*m_window, QStringLiteral("main-window"));
    testkit::saveWindowShot(*child<QWidget>(*m_window, "pnlBottom"), QStringLiteral("blacklist-panel"));
}

} // namespace
} // namespace desk
