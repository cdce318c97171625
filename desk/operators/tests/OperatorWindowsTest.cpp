/*
 * Drives the operator and password-change windows the way a user does: it finds widgets by object
 * name, fills boxes, clicks buttons, then checks the database, the recorded prompts and the
 * operation log. The fixture builds a desk signed in at level 3 and inserts two more operators, so
 * the tests start from the same rows. In the operator window a button such as btnAdd, btnModify or
 * btnDelete only chooses the action, and btnExecute carries it out. Hash cost and sign-in throttle
 * are process-wide, so the fixture sets them before each test.
 */
#include "operators/ui/FormOperator.h"
#include "operators/ui/FromUpdatePW.h"

#include "operators/OperatorRegister.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "operators/PasswordChange.h"
#include "operators/SignInThrottle.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

class OperatorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cost applies to the whole process, not to this fixture. Minimum keeps the many
        // hashes made here quick; TearDown puts the interactive cost back for whatever runs next.
        setPasswordHashCost(PasswordHashCost::Minimum);
        // The failure count outlives a test. Recording a success clears it, so failed sign-ins of
        // an earlier test cannot make CheckOperator wait here.
        signInThrottle().recordSuccess();
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // Differs from the password of the built-in operators, so a new operator signing in with
        // it shows that the option was used.
        m_desk.options().defaultPassword = QStringLiteral("1357");
        // The password goes in as plain text, which CheckOperator accepts and replaces with a hash
        // at the first successful sign-in.
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) "
                                               "values ('0102', '王五', '夜班', 2, 'old-0102')")));
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) "
                                               "values ('0103', '赵六', '白班', 1, 'old-0103')")));
    }
    void TearDown() override { setPasswordHashCost(PasswordHashCost::Interactive); }

    // Matches both type and object name. The function returns a value, so it cannot use ASSERT; a
    // missing widget is reported by name and null is returned.
    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The connected slots run before click() returns, so a test can check the outcome on its next
    // line. The window need not be shown, but a disabled button ignores the click.
    static void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
    // Compares the code with column 0 and makes the matching row current, as a mouse pick would.
    // The grid opens empty, so btnQuery has to be clicked first.
    static void pickRow(QWidget& w, const QString& code)
    {
        auto* grid = child<QTableView>(w, "dbgrdList");
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            if (grid->model()->index(r, 0).data().toString() == code) {
                grid->setCurrentIndex(grid->model()->index(r, 0));
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << code.toStdString();
    }
    int count(const QString& code)
    {
        return static_cast<int>(
            m_desk.db()
                .Query(QStringLiteral("select Idx from Operator where OptCode = :c"), { { QStringLiteral("c"), code } })
                .size());
    }

    testkit::TestDesk m_desk { { .level = 3 } };
};

TEST_F(OperatorWindows, AddsAnOperatorWithTheDefaultPasswordWhoThenSignsIn)
{
    TFormOperator window(m_desk.context());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("操作员管理"));
    EXPECT_EQ(child<QPushButton>(window, "btnQuery")->text(), QStringLiteral("查找"));
    // Nothing is listed until a query or a successful add fills the grid.
    EXPECT_EQ(child<QTableView>(window, "dbgrdList")->model()->rowCount(), 0) << "opens with an empty grid";

    click(window, "btnAdd");
    EXPECT_EQ(child<QSpinBox>(window, "seLevel")->value(), 1);
    child<QLineEdit>(window, "edtUserCode")->setText(QStringLiteral("0200"));
    child<QLineEdit>(window, "edtOptName")->setText(QStringLiteral("孙七"));
    child<QLineEdit>(window, "edtOptGroup")->setText(QStringLiteral("夜班"));
    child<QSpinBox>(window, "seLevel")->setValue(2);
    click(window, "btnExecute");
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'|').toStdString();
    EXPECT_EQ(child<QTableView>(window, "dbgrdList")->model()->rowCount(), 4) << "0001, 0102, 0103, 0200";
    EXPECT_TRUE(CheckOperator(m_desk.db(), QStringLiteral("0200"), QStringLiteral("1357")));
    EXPECT_EQ(LoadSignedInOperator(m_desk.db(), QStringLiteral("0200")).OptLevel, 2);
    EXPECT_FALSE(m_desk.operationLogText().contains(QStringLiteral("1357"))) << "the password is never logged";

    // The same code again is refused with its OK box.
    click(window, "btnExecute");
    // The boxes still hold 0200 after the add, so the second click tries the same insert. ASSERT
    // is needed because last() must not be called on an empty list.
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().last().text, kOperatorCodeExists);
    EXPECT_EQ(m_desk.prompt().shown().last().buttons, PromptButtons::Ok);
    EXPECT_EQ(count(QStringLiteral("0200")), 1);
    testkit::saveWindowShot(window, QStringLiteral("operator"));
}

TEST_F(OperatorWindows, AnOperatorIsEnteredFromTheKeyboardAlone)
{
    TFormOperator window(m_desk.context());
    click(window, "btnAdd");
    QTest::keyClicks(child<QLineEdit>(window, "edtUserCode"), QStringLiteral("0400"));
    QTest::keyClick(child<QLineEdit>(window, "edtUserCode"), Qt::Key_Return);
    QTest::keyClicks(child<QLineEdit>(window, "edtOptName"), QStringLiteral("Li Lei"));
    QTest::keyClick(child<QLineEdit>(window, "edtOptName"), Qt::Key_Return);
    // The group is left empty, which does not stop the operator from being added.
    QTest::keyClick(child<QLineEdit>(window, "edtOptGroup"), Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("0400")), 0) << "Enter before the last box only moves on";
    // Return in the level box, the last one, does the work of btnExecute.
    QTest::keyClick(child<QSpinBox>(window, "seLevel"), Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("0400")), 1);
    EXPECT_EQ(LoadSignedInOperator(m_desk.db(), QStringLiteral("0400")).OptName, QStringLiteral("Li Lei"));
}

TEST_F(OperatorWindows, RefusesALevelAboveTheOperatorsOwnWithAbort)
{
    // Changed before the window is built, so the lower level counts whether the window reads it at
    // construction or at the click.
    m_desk.signedIn().OptLevel = 2;
    m_desk.signedIn().OptCode = QStringLiteral("0102");
    TFormOperator window(m_desk.context());
    click(window, "btnAdd");
    child<QLineEdit>(window, "edtUserCode")->setText(QStringLiteral("0300"));
    // QSpinBox clamps to its range, so the box itself must admit 3. The refusal comes at
    // btnExecute, where 3 is compared with the operator's own 2.
    child<QSpinBox>(window, "seLevel")->setValue(3);
    click(window, "btnExecute");
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().last().text, kOperatorLevelExceeded);
    EXPECT_EQ(m_desk.prompt().shown().last().buttons, PromptButtons::Abort);
    EXPECT_EQ(count(QStringLiteral("0300")), 0);
}

TEST_F(OperatorWindows, TheSignedInOperatorsRowCannotBeDeleted)
{
    TFormOperator window(m_desk.context());
    click(window, "btnQuery");
    pickRow(window, QStringLiteral("0001"));
    click(window, "btnDelete");
    click(window, "btnExecute");
    // Exactly one box: the refusal is shown once, and the row count below proves that nothing was
    // deleted.
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_TRUE(m_desk.prompt().shown().last().text.startsWith(kOperatorOwnRow));
    EXPECT_EQ(count(QStringLiteral("0001")), 1);

    // Another row, picked after "取消", goes; the key followed the pick.
    click(window, "btnCancel");
    pickRow(window, QStringLiteral("0103"));
    // The Idx label carries the key of the picked row. It must match 0103 before the delete, or
    // the action would reach another row.
    EXPECT_EQ(child<QLabel>(window, "Idx")->text(),
        m_desk.db()
            .Query(QStringLiteral("select Idx from Operator where OptCode = '0103'"))
            .value(0, QStringLiteral("Idx"))
            .toString());
    click(window, "btnDelete");
    click(window, "btnExecute");
    EXPECT_EQ(count(QStringLiteral("0103")), 0);
    EXPECT_EQ(count(QStringLiteral("0102")), 1);
    // After the delete the key goes back to -1, which matches no row, so executing again leaves
    // 0102 alone.
    EXPECT_EQ(child<QLabel>(window, "Idx")->text(), QStringLiteral("-1"));
    // A second "执行" has no row to reach.
    click(window, "btnExecute");
    EXPECT_EQ(count(QStringLiteral("0102")), 1);
}

TEST_F(OperatorWindows, ModifyChangesThePickedRowAndNotTheCodeOrPassword)
{
    TFormOperator window(m_desk.context());
    click(window, "btnQuery");
    pickRow(window, QStringLiteral("0103"));
    click(window, "btnModify");
    // A code typed during a modify is not saved: 0103 is still found afterwards and 9999 does not
    // exist.
    child<QLineEdit>(window, "edtUserCode")->setText(QStringLiteral("9999"));
    child<QLineEdit>(window, "edtOptName")->setText(QStringLiteral("赵六六"));
    // Level 3 equals the signed-in operator's own level, the highest that may be granted, so it
    // passes.
    child<QSpinBox>(window, "seLevel")->setValue(3);
    click(window, "btnExecute");
    const SignedInOperator changed = LoadSignedInOperator(m_desk.db(), QStringLiteral("0103"));
    EXPECT_EQ(changed.OptName, QStringLiteral("赵六六"));
    EXPECT_EQ(changed.OptLevel, 3);
    EXPECT_EQ(count(QStringLiteral("9999")), 0);
    // The old password still matches, so the update left the Pw column alone.
    EXPECT_TRUE(CheckOperator(m_desk.db(), QStringLiteral("0103"), QStringLiteral("old-0103")));
    EXPECT_EQ(LoadSignedInOperator(m_desk.db(), QStringLiteral("0102")).OptName, QStringLiteral("王五"));
}

TEST_F(OperatorWindows, PasswordChangeThenSignInWithTheNewOne)
{
    TfromUpdatePW window(m_desk.context());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("修改操作员密码"));
    child<QLineEdit>(window, "edtOldPw")->setText(QStringLiteral("6957"));
    child<QLineEdit>(window, "edtNewPw1")->setText(QStringLiteral("s3cret"));
    child<QLineEdit>(window, "edtNewPw2")->setText(QStringLiteral("s3cret"));
    EXPECT_EQ(child<QLineEdit>(window, "edtNewPw1")->echoMode(), QLineEdit::Password);
    // Shown first because a window that was never shown is not visible either, and the isVisible
    // check after the click would then prove nothing.
    window.show();
    testkit::saveWindowShot(window, QStringLiteral("update-pw"));
    click(window, "btnOK");
    EXPECT_TRUE(window.changed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(CheckOperator(m_desk.db(), QStringLiteral("0001"), QStringLiteral("s3cret")));
    EXPECT_FALSE(CheckOperator(m_desk.db(), QStringLiteral("0001"), QStringLiteral("6957")));
    EXPECT_FALSE(m_desk.operationLogText().contains(QStringLiteral("s3cret")));
}

TEST_F(OperatorWindows, FailedPasswordChangeClosesAfterItsWarning)
{
    TfromUpdatePW window(m_desk.context());
    window.show();
    child<QLineEdit>(window, "edtOldPw")->setText(QStringLiteral("6957"));
    child<QLineEdit>(window, "edtNewPw1")->setText(QStringLiteral("a"));
    child<QLineEdit>(window, "edtNewPw2")->setText(QStringLiteral("b"));
    click(window, "btnOK");
    // Comparing the whole list also proves that no second box followed. The window then closes
    // instead of offering another try, and changed() stays false.
    EXPECT_EQ(m_desk.prompt().texts(), QStringList { kNewPasswordsDiffer });
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.changed());
    EXPECT_TRUE(CheckOperator(m_desk.db(), QStringLiteral("0001"), QStringLiteral("6957")));
}

} // namespace
} // namespace desk::test
