/*
 * Checks how the table model takes a new list of rows when it is built with its second argument
 * true. One model goes through three setRows calls, and signal spies placed after the first call
 * tell a merge, which adds and removes single rows, from a full reset.
 */
#include "readers/ui/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace desk {
namespace {

QList<QVariantList> rows(std::initializer_list<int> idxs)
{
    QList<QVariantList> out;
    // Odd numbers get the refused text, so row 7 has a status colour and row 6 has none.
    for (int idx : idxs)
        out.append(
            { idx, QStringLiteral("r%1").arg(idx), idx % 2 ? QStringLiteral("无效卡") : QStringLiteral("注册卡") });
    return out;
}

TEST(RecordTableModel, LiveListMergesNewRowsInAndOldOnesOut)
{
    RecordTableModel model({ QStringLiteral("a"), QStringLiteral("b") }, true);
    model.setStatusColumn(1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows({ 5, 4, 3 }));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // Going from 5, 4, 3 to 7, 6, 5, 4 brings in two rows and drops row 3, while 5 and 4 stay.
    model.setRows(rows({ 7, 6, 5, 4 }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 2);
    EXPECT_EQ(removals.count(), 1);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("r7"));
    EXPECT_EQ(model.index(0, 0).data(RecordTableModel::IdxRole).toLongLong(), 7);
    EXPECT_TRUE(model.index(0, 1).data(Qt::ForegroundRole).isValid()) << "a refused swipe is red";
    EXPECT_FALSE(model.index(1, 1).data(Qt::ForegroundRole).isValid());
    model.setRows(rows({ 4, 5 }));
    EXPECT_EQ(resets.count(), 1) << "another order is taken whole";
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("r4"));
}

} // namespace
} // namespace desk
