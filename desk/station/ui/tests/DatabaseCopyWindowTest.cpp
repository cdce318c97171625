/*
 * Drives the window that copies a station's database to a PostgreSQL server and back, by filling
 * its boxes and clicking its buttons. The first test goes through the refusals in the order the
 * window meets them and needs no server. The second makes the round trip and needs a test server
 * as well as a station running on SQLite, otherwise it is skipped. Prompts and file choices are
 * answered in advance through the test desk, and each click returns with its outcome ready to
 * check.
 */
#include "station/ui/DatabaseCopyWindow.h"

#include "data/DataModule.h"
#include "operators/Password.h"
#include "testkit/PgTestServer.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include "station/ui/tests/WindowTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

using namespace Qt::StringLiterals;

// Each test gets a fresh desk with 30 swipes and one registered card, the rows the round trip
// counts and reads back.
class CopyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // Settings in INI format go to the desk's own folder, so a window neither reads nor
        // changes those of the person running the tests.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(u"user"_s));
        ASSERT_TRUE(QDir().mkpath(m_desk.path(u"save"_s)));
        // The cards run from 0000012345 to 0000012374, padded to ten digits as the station stores
        // them.
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(m_desk.exec(u"insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao) "
                                    u"values ('注册卡', '2026-05-20 08:15:30', :c, 1, 2)"_s,
                { { u"c"_s, QString::number(12345 + i).rightJustified(10, u'0') } }));
        // The name is Chinese text on purpose of the last check: it must come back unchanged from
        // the server and the second file.
        ASSERT_TRUE(m_desk.exec(u"insert into ZhuHuCard (CardID, XinMing, DongHao, DanYuanHao, FangHao) "
                                u"values ('0000012345', '张三', 1, 2, 301)"_s));
    }
    QString liveFile() { return m_desk.context().data.filePath(); }
    testkit::TestDesk m_desk;
};

// What the window refuses before it touches anything: the boxes left empty,
// the station's own file as the file to write, a server that is not there.
TEST_F(CopyWindow, RefusesWithoutTouchingAnything)
{
    DatabaseOptions suggested;
    suggested.host = u"127.0.0.1"_s;
    suggested.port = 1; // nothing listens there
    suggested.name = u"estate"_s;
    suggested.user = u"desk"_s;
    // The third argument is the file to write and the fourth the station's own file, which the
    // window must refuse as a target.
    TfrmCopyDatabase window(
        m_desk.context(), CopyDirection::FromServer, m_desk.path(u"save/copy.GRes"_s), liveFile(), suggested);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"从数据库服务器复制回本地文件"_s);
    EXPECT_EQ(childOf<QLineEdit>(window, "edtHost")->text(), u"127.0.0.1"_s);
    EXPECT_EQ(childOf<QSpinBox>(window, "spnPort")->value(), 1);
    // The password is never typed here: there is no box that takes it.
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << edit->objectName().toStdString();

    auto& prompt = m_desk.prompt();
    childOf<QLineEdit>(window, "edtUser")->clear();
    childOf<QPushButton>(window, "btnStart")->click();
    // value(0) gives an empty string when no prompt was shown, so the check fails with a message
    // instead of an invalid access.
    EXPECT_TRUE(prompt.texts().value(0).startsWith(u"请填写数据库服务器"_s))
        << prompt.texts().join(u'\n').toStdString();
    // The user is filled in again so that the next refusal can come only from the file, not from
    // the empty box.
    childOf<QLineEdit>(window, "edtUser")->setText(u"desk"_s);

    // A station on a server has no file of its own to protect.
    if (!liveFile().isEmpty()) {
        // Clearing the prompts makes value(0) the first text of the next step.
        prompt.clear();
        prompt.setNextFileName(liveFile());
        childOf<QPushButton>(window, "btnFile")->click();
        ASSERT_EQ(prompt.fileRequests().size(), 1);
        // The file dialog must not ask about replacing, because the window asks that itself when
        // the copy starts; otherwise the operator would be asked twice.
        EXPECT_FALSE(prompt.fileRequests()[0].dialogAsksBeforeReplacing);
        childOf<QPushButton>(window, "btnStart")->click();
        EXPECT_TRUE(prompt.texts().value(0).startsWith(u"不能写入本站正在使用的数据库文件"_s))
            << prompt.texts().join(u'\n').toStdString();
    }

    prompt.clear();
    // With the boxes filled and an allowed file, the window gets as far as connecting, and port 1
    // makes that fail.
    const QString target = m_desk.path(u"save/copy.GRes"_s);
    prompt.setNextFileName(target);
    childOf<QPushButton>(window, "btnFile")->click();
    childOf<QPushButton>(window, "btnStart")->click();
    EXPECT_TRUE(prompt.texts().value(0).startsWith(u"复制失败。\n无法连接数据库服务器 127.0.0.1:1/estate"_s))
        << prompt.texts().join(u'\n').toStdString();
    EXPECT_FALSE(window.report().ok);
    // A failed connection must leave no file behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(target));
    // After the failure the window is ready for another attempt: not busy, with Start enabled.
    EXPECT_FALSE(window.busy());
    EXPECT_TRUE(childOf<QPushButton>(window, "btnStart")->isEnabled());
}

// The station's file to an empty server database and back into a file
// that exists already: the operator says Yes, the old file is kept aside,
// and the grid shows the rows of both sides.
TEST_F(CopyWindow, CopiesToTheServerAndBackShowingTheRowsOfBothSides)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    if (m_desk.context().data.engine() != dialect::SqlEngine::SQLite)
        GTEST_SKIP() << "the station runs on the server: it has no file to copy there";
    // Stays in scope to the end of the test, since both the copy to the server and the copy back
    // use its database.
    PgTestServer scratch;
    QString error;
    const auto server = scratch.scratch(&error);
    ASSERT_TRUE(server) << error.toStdString();
    auto& prompt = m_desk.prompt();
    {
        TfrmCopyDatabase window(m_desk.context(), CopyDirection::ToServer, liveFile(), liveFile(), *server);
        window.show();
        // The server's password travels as the path of a file; the window shows the path, not the
        // password.
        EXPECT_EQ(childOf<QLineEdit>(window, "edtPasswordFile")->text(), server->passwordFile);
        childOf<QPushButton>(window, "btnStart")->click();
        ASSERT_TRUE(window.report().ok) << window.report().text().toStdString();
        EXPECT_TRUE(prompt.texts().value(0).startsWith(u"复制完成，各表行数一致。"_s))
            << prompt.texts().join(u'\n').toStdString();
        auto* grid = childOf<QTableWidget>(window, "grdReport");
        // The grid has one row per table: the name in column 0, the row counts of the two sides in
        // columns 1 and 2, and the verdict in column 3.
        ASSERT_EQ(grid->rowCount(), window.report().tables.size());
        bool sawSwipes = false;
        for (int row = 0; row < grid->rowCount(); ++row) {
            EXPECT_EQ(grid->item(row, 3)->text(), u"一致"_s) << grid->item(row, 0)->text().toStdString();
            if (grid->item(row, 0)->text() == u"HistReadCard"_s) {
                // Without this flag the two counts below would go unchecked if the table were
                // missing from the grid, and the test would still pass.
                sawSwipes = true;
                EXPECT_EQ(grid->item(row, 1)->text(), u"30"_s);
                EXPECT_EQ(grid->item(row, 2)->text(), u"30"_s);
            }
        }
        EXPECT_TRUE(sawSwipes);
        EXPECT_TRUE(childOf<QPushButton>(window, "btnCopyReport")->isEnabled());
        testkit::saveWindowShot(window, u"copy-database"_s);
    }

    const QString target = m_desk.path(u"save/back.GRes"_s);
    {
        // The inner scope closes the file, so its content is on disk before the window finds it
        // there.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older copy");
    }
    prompt.clear();
    TfrmCopyDatabase window(m_desk.context(), CopyDirection::FromServer, target, liveFile(), *server);
    window.show();
    // This Yes answers the question about the existing file, the first prompt after the clear; the
    // report of the result follows as a later one.
    prompt.setNextAnswer(PromptAnswer::Yes);
    childOf<QPushButton>(window, "btnStart")->click();
    ASSERT_TRUE(window.report().ok) << window.report().text().toStdString();
    ASSERT_GE(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(prompt.shown()[0].text.contains(u"已存在"_s));
    // The old content must survive under the name in keptAside, byte for byte, while the copy
    // takes over the original name.
    QFile aside(window.report().keptAside);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("an older copy"));
    // The new file is opened through a data module of its own, so these counts come from the file
    // itself and not from the window's report.
    TDataModule1 back;
    ASSERT_TRUE(back.open(target).ok);
    // A failed or empty query would give 0 here, so it cannot pass for the 30 swipes.
    EXPECT_EQ(back.Query(u"select count(*) from HistReadCard"_s).rows.value(0).value(0).toLongLong(), 30);
    EXPECT_EQ(back.Query(u"select XinMing from ZhuHuCard"_s).rows.value(0).value(0).toString(), u"张三"_s);
}

} // namespace
} // namespace desk::test
