#include "SimDialogFixture.h"

#include "DeviceListModel.h"
#include "core/Discovery.h"
#include "core/Seal.h"

#include <QNetworkDatagram>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUdpSocket>

namespace brindle::test {
namespace {

// The tick is driven by hand: the dialog's own timer is stopped once its
// interval has been checked.
class DiscoveryTest : public SimDialogTest {
protected:
    void SetUp() override
    {
        SimDialogTest::SetUp();
        auto* timer = dlg->findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(pacer.requested().contains(1000));
        timer->stop();
        ASSERT_TRUE(waitFor([this] { return dlg->discovery().isOpen(); }));
    }
    // Plays the network: a socket on the command port that sees the broadcasts.
    void listen()
    {
        ASSERT_TRUE(
            network.bind(QHostAddress::AnyIPv4, 34000, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    }
    QList<QByteArray> broadcasts(int expected)
    {
        QList<QByteArray> out;
        waitFor(
            [&] {
                while (network.hasPendingDatagrams())
                    out << network.receiveDatagram().data();
                return out.size() >= expected;
            },
            2000);
        return out;
    }
    QUdpSocket network;
};

// Each tick shows the devices that answered the previous request: unchanged
// ones keep their rows and the selection, and a click copies the row's IP.
TEST_F(DiscoveryTest, ListShowsTheConvertersThatAnswered)
{
    ConverterSetup first = QuickConverter();
    first.alias = QStringLiteral("一号楼");
    ConverterSetup second = QuickConverter();
    second.address = QHostAddress(QStringLiteral("127.0.0.2"));
    second.shortReply = true;
    startSim({ first, second });
    QString error;
    ASSERT_TRUE(sim.run([&](SimEstate& e) { return e.listenForDiscovery(QHostAddress::AnyIPv4, 34000, &error); }))
        << error.toStdString();

    auto* model = dlg->deviceModel();
    dlg->OnTimer();
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_TRUE(waitFor([this] { return dlg->discovery().gathered().size() == 2; }));
    dlg->OnTimer();
    ASSERT_EQ(model->rowCount(), 2);
    int full = model->text(0, 1) == QStringLiteral("127.0.0.1") ? 0 : 1;
    EXPECT_EQ(model->text(full, 0), QStringLiteral("00:12:34:56:78:90"));
    EXPECT_EQ(model->text(full, 4), QStringLiteral("V2.1.3"));
    EXPECT_EQ(model->text(full, 8), QStringLiteral("一号楼"));
    EXPECT_EQ(model->text(1 - full, 1), QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(model->text(1 - full, 4).isEmpty());
    EXPECT_TRUE(model->text(1 - full, 8).isEmpty());

    auto* list = control<QTableView>(1000);
    const QString before = text(1001);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(text(1001), before);

    const QRect row = list->visualRect(model->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(text(1001), model->text(1, 1));

    ASSERT_TRUE(waitFor([this] { return dlg->discovery().gathered().size() == 2; }));
    // The converters go quiet before this tick sends its request, so that
    // nobody answers it (their replies come on another thread at any time).
    ASSERT_TRUE(sim.run([](SimEstate& e) {
        e.stopDiscovery();
        return true;
    }));
    dlg->OnTimer();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 1);

    // Nobody answered this tick's request: the list empties.
    QTest::qWait(50);
    dlg->OnTimer();
    EXPECT_EQ(model->rowCount(), 0);
}

// With nobody on the network, every tick still sends one request.
TEST_F(DiscoveryTest, EveryTickBroadcastsOneRequest)
{
    listen();
    dlg->OnTimer();
    dlg->OnTimer();
    const QList<QByteArray> seen = broadcasts(2);
    EXPECT_EQ(seen, (QList<QByteArray> { QByteArray("\x59\x04\x04\x00", 4), QByteArray("\x59\x04\x04\x00", 4) }));
    EXPECT_EQ(dlg->deviceModel()->rowCount(), 0);
}

// The armed reset broadcasts the sealed script once, with the zero
// challenge, and confirms at once; a declined question sends nothing.
TEST_F(DiscoveryTest, GlobalResetBroadcastsTheSealedScript)
{
    listen();
    click(1029);
    ASSERT_TRUE(control(1028)->isEnabled());
    prompt.clear();
    prompt.setNextAnswer(BoxAnswer::Cancel);
    click(1028);
    EXPECT_EQ(prompt.texts(), QStringList { QStringLiteral("即将发出恢复出厂设置命令，是否继续？") });
    EXPECT_EQ(prompt.shown().at(0).buttons, BoxButtons::YesNoCancel);

    prompt.clear();
    click(1028);
    EXPECT_EQ(prompt.texts(),
        (QStringList {
            QStringLiteral("即将发出恢复出厂设置命令，是否继续？"), QStringLiteral("恢复出厂设置命令已发出！") }));
    EXPECT_EQ(prompt.shown().at(1).title, QStringLiteral("信息："));
    const QList<QByteArray> seen = broadcasts(1);
    ASSERT_EQ(seen.size(), 1);
    const QByteArray& frame = seen.at(0);
    ASSERT_EQ(frame.size(), 291 + 36);
    EXPECT_EQ(quint8(frame[1]), 0x05);
    const auto text = OpenSealedBlock(QByteArrayView(frame).sliced(4), QByteArray(8, '\0'));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, FactoryResetCommandText());
    EXPECT_TRUE(control<QCheckBox>(1029)->isChecked());
    EXPECT_TRUE(control(1028)->isEnabled());
}

} // namespace
} // namespace brindle::test
