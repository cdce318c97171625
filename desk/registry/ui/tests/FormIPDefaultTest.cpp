#include "registry/ui/FormIPDefault.h"

#include "registry/ManagementAddress.h"
#include "sim/DoorSim.h"
#include "testkit/EventLoop.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <ostream>

namespace desk::test {
namespace {

template <typename T> T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QList<int> octetsShown(QWidget& w, const char* prefix, int count)
{
    QList<int> out;
    for (int i = 1; i <= count; ++i)
        out << child<QSpinBox>(w, (QByteArray(prefix) + QByteArray::number(i)).constData())->value();
    return out;
}

class IpDefaultWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 1));
        ASSERT_TRUE(m_desk.addDoorHost(1, 2, 1));
        ASSERT_TRUE(m_desk.addDoorHost(2, 1, 2));
        // No converter row 9: this host cannot be reached.
        ASSERT_TRUE(m_desk.exec(
            QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (9, 3, 1, '')")));
        // The office PC and the converters in different subnets.
        m_desk.settings().setConverterIp(kTarget);
        m_desk.settings().setManagementIp({ 192, 168, 1, 100 });
        m_desk.settings().setRemotePort(10001);
        m_desk.settings().setLocalPort(10000);
    }

    static constexpr IpOctets kTarget { 10, 0, 0, 5 };
    testkit::TestDesk m_desk { { .doorsim = true } };
};

TEST_F(IpDefaultWindow, ShowsTheManagementAddressApartFromTheConverterTarget)
{
    TFormIPDefault window(m_desk.context());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("IP"));
    EXPECT_EQ(child<QTabWidget>(window, "pgcIP")->currentIndex(), 0);
    EXPECT_EQ(child<QTabWidget>(window, "pgcIP")->tabText(0), QStringLiteral("更新主机的管理机IP"));
    EXPECT_EQ(octetsShown(window, "seIP", 4), (QList<int> { 192, 168, 1, 100 }));
    EXPECT_EQ(octetsShown(window, "seSwitchIP", 3), (QList<int> { 10, 0, 0 }));
    EXPECT_EQ(child<QLabel>(window, "pnlManagementIp")->text(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(child<QLineEdit>(window, "edt5")->text(), QStringLiteral("10001"));
    EXPECT_EQ(child<QLineEdit>(window, "edt6")->text(), QStringLiteral("10000"));
    EXPECT_EQ(child<QTableView>(window, "dbgrdHosts")->model()->rowCount(), 4);
    EXPECT_TRUE(child<QRadioButton>(window, "rbAll")->isChecked());
    child<QSpinBox>(window, "seIP4")->setValue(7);
    EXPECT_EQ(child<QLabel>(window, "pnlManagementIp")->text(), QStringLiteral("192.168.1.7"));
    child<QTabWidget>(window, "pgcIP")->setCurrentIndex(1);
    window.show();
    testkit::saveWindowShot(window, QStringLiteral("ip-default-ports"));
}

TEST_F(IpDefaultWindow, PushesToEveryHostThatResolvesAndNamesTheRest)
{
    TFormIPDefault window(m_desk.context());
    window.show();
    m_desk.pacer().clear();
    child<QPushButton>(window, "btnDownload")->click();

    for (const auto& [b, u] : QList<std::pair<int, int>> { { 1, 1 }, { 1, 2 }, { 2, 1 } }) {
        sim::SimHost* host = m_desk.host(b, u);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(testkit::waitUntil([host] { return !host->managementAddress.isEmpty(); }));
        EXPECT_EQ(host->managementAddress, QStringLiteral("192.168.1.100"));
    }
    EXPECT_EQ(m_desk.pacer().requested().count(200), 3);
    ASSERT_EQ(m_desk.prompt().shown().size(), 1) << m_desk.prompt().texts().join(u'|').toStdString();
    const QStringList lines = m_desk.prompt().shown().first().text.split(u'\n');
    EXPECT_EQ(lines.first(), kInvalidAddressText);
    EXPECT_TRUE(lines.value(1).contains(QStringLiteral("3-1")));
    EXPECT_EQ(m_desk.settings().ConverterIp(), kTarget) << "the push keeps the converter target";
    EXPECT_EQ(m_desk.settings().ManagementIp(), (IpOctets { 192, 168, 1, 100 }));
    EXPECT_TRUE(child<QLabel>(window, "lblResult")->text().contains(QStringLiteral("已发送 3 台，未发送 1 台")));
    EXPECT_FALSE(window.pushRunning());
    EXPECT_FALSE(m_desk.work().busy());
    child<QTableView>(window, "dbgrdHosts")
        ->setCurrentIndex(child<QTableView>(window, "dbgrdHosts")->model()->index(0, 0));
    testkit::saveWindowShot(window, QStringLiteral("ip-default"));
}

TEST_F(IpDefaultWindow, PushesToTheOneHostPickedInTheGrid)
{
    TFormIPDefault window(m_desk.context());
    child<QSpinBox>(window, "seIP4")->setValue(55);
    child<QRadioButton>(window, "rbOne")->setChecked(true);
    auto* grid = child<QTableView>(window, "dbgrdHosts");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(child<QLineEdit>(window, "edtDongHao")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(window, "edtDanYuanHao")->text(), QStringLiteral("2"));
    child<QPushButton>(window, "btnDownload")->click();
    sim::SimHost* host = m_desk.host(1, 2);
    EXPECT_TRUE(testkit::waitUntil([host] { return !host->managementAddress.isEmpty(); }));
    EXPECT_EQ(host->managementAddress, QStringLiteral("192.168.1.55"));
    EXPECT_TRUE(m_desk.host(1, 1)->managementAddress.isEmpty());
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'|').toStdString();
    EXPECT_EQ(m_desk.settings().ManagementIp(), (IpOctets { 192, 168, 1, 55 }));
}

struct RefusalCase {
    const char* name;
    QString remote;
    QString local;
    QString start;
};
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}
class IpDefaultPorts : public IpDefaultWindow, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(IpDefaultPorts, RefusedPortsKeepTheWindowOpenAndTheSettings)
{
    const SystemInfo before = m_desk.settings();
    TFormIPDefault window(m_desk.context());
    window.show();
    child<QSpinBox>(window, "seIP1")->setValue(172);
    child<QLineEdit>(window, "edt5")->setText(GetParam().remote);
    child<QLineEdit>(window, "edt6")->setText(GetParam().local);
    child<QPushButton>(window, "btnOK")->click();
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_TRUE(m_desk.prompt().shown().first().text.startsWith(GetParam().start))
        << m_desk.prompt().shown().first().text.toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(child<QTabWidget>(window, "pgcIP")->currentIndex(), 1) << "the ports are shown";
    EXPECT_TRUE(m_desk.settings() == before);
}

INSTANTIATE_TEST_SUITE_P(Refusals, IpDefaultPorts,
    ::testing::Values(RefusalCase { "Same", QStringLiteral("10000"), QStringLiteral("10000"),
                          QStringLiteral("对方Port 与 本机Port 不能相同") },
        RefusalCase { "AboveRange", QStringLiteral("10001"), QStringLiteral("70000"), QStringLiteral("本机Port") },
        RefusalCase { "Zero", QStringLiteral("0"), QStringLiteral("10000"), QStringLiteral("对方Port") },
        RefusalCase { "Text", QStringLiteral("abc"), QStringLiteral("10000"), QStringLiteral("对方Port") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IpDefaultOk, AServiceThatCannotMoveSaysARestartIsNeeded)
{
    testkit::TestDesk desk;
    desk.settings().setConverterIp({ 10, 0, 0, 5 });
    desk.settings().setRemotePort(10001);
    desk.settings().setLocalPort(10000);
    TFormIPDefault window(desk.context());
    window.show();
    child<QSpinBox>(window, "seIP3")->setValue(9);
    child<QSpinBox>(window, "seSwitchIP2")->setValue(3);
    child<QLineEdit>(window, "edt6")->setText(QStringLiteral("10005"));
    child<QPushButton>(window, "btnOK")->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(desk.prompt().shown().size(), 1);
    EXPECT_EQ(desk.prompt().shown().first().icon, PromptIcon::Information);
    EXPECT_TRUE(desk.prompt().shown().first().text.contains(QStringLiteral("重新启动")));
    EXPECT_EQ(desk.settings().LocalPort(), 10005);
    EXPECT_EQ(desk.settings().ManagementIp(), (IpOctets { 0, 0, 9, 0 }));
    EXPECT_EQ(desk.settings().ConverterIp(), (IpOctets { 10, 3, 0, 5 }));
}

} // namespace
} // namespace desk::test
