#include "station/ui/MigrationWindow.h"

#include "operators/Password.h"
#include "testkit/WindowShot.h"

#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(MigrationReportWindow, ListsEveryTableAndTheVerdict)
{
    setPasswordHashCost(PasswordHashCost::Minimum);
    QTemporaryDir dir;
    const MigrationReport report = MigrateJetDatabase(
        QStringLiteral(DESK_JET_FIXTURES "/MyData.GRes"), dir.filePath(QStringLiteral("new.GRes")), &HashPassword);
    setPasswordHashCost(PasswordHashCost::Interactive);
    ASSERT_TRUE(report.ok);
    TfrmMigrationReport window(report);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("grdTables"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("ZhuHuXinXi"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblVerdict"))->text(),
        QStringLiteral("迁移完成：所有表的行数一致。"));
    EXPECT_LE(window.frameGeometry().width(), 1366);
    testkit::saveWindowShot(window, QStringLiteral("migration-report"));

    MigrationReport failed = report;
    failed.ok = false;
    failed.tables[7].written = 4999;
    failed.error = QStringLiteral("表 HistReadCard 的行数不一致");
    TfrmMigrationReport bad(failed);
    EXPECT_TRUE(bad.findChild<QLabel*>(QStringLiteral("lblVerdict"))
                    ->text()
                    .contains(QStringLiteral("当前数据库未作任何改动")));
    EXPECT_EQ(
        bad.findChild<QTableWidget*>(QStringLiteral("grdTables"))->item(7, 3)->foreground().color(), QColor(Qt::red));
}

} // namespace
} // namespace desk
