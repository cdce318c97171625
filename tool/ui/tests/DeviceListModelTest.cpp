#include "DeviceListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

namespace brindle {
namespace {

DEVINFO Device(quint8 last, const char* nickname = "")
{
    DEVINFO d;
    d.ip = { 127, 0, 0, last };
    d.mask = { 255, 0, 0, 0 };
    d.gateway = { 127, 0, 0, 1 };
    d.mac = { 0x04, 0x0C, 0x1B, 0x14, 0x16, last };
    std::strncpy(d.nickname.data(), nickname, d.nickname.size() - 1);
    return d;
}

TEST(DeviceListModel, ColumnsAreNamedInOrder)
{
    DeviceListModel model;
    const QStringList expected { QStringLiteral("MAC"), QStringLiteral("IP"), QStringLiteral("子网掩码"),
        QStringLiteral("网关"), QStringLiteral("内核"), QStringLiteral("主模块"), QStringLiteral("制式"),
        QStringLiteral("主机号"), QStringLiteral("别名") };
    const int widths[] = { 120, 90, 90, 90, 90, 90, 48, 48, 60 };
    ASSERT_EQ(model.columnCount(), expected.size());
    for (int c = 0; c < model.columnCount(); ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), expected.at(c));
        EXPECT_EQ(DeviceListModel::columnWidth(c), widths[c]);
    }
}

// Over several ticks: a device that keeps answering the same keeps its row,
// one that falls silent leaves, one whose reply changed moves to the end,
// and two identical replies in one tick give two rows.
TEST(DeviceListModel, TicksKeepRemoveAndAppendRows)
{
    DeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.reconcile({ Device(2), Device(3), Device(4) });
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.text(0, DeviceListModel::IpColumn), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(model.text(0, 0), QStringLiteral("04:0C:1B:14:16:02"));

    model.reconcile({ Device(4), Device(3, "changed"), Device(2) });
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.text(0, DeviceListModel::IpColumn), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(model.text(1, DeviceListModel::IpColumn), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(model.text(2, 8), QStringLiteral("changed"));
    EXPECT_EQ(removed.count(), 1);

    model.reconcile({ Device(5), Device(5) });
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.record(0), Device(5));
    EXPECT_EQ(model.record(1), Device(5));

    model.reconcile({});
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace brindle
