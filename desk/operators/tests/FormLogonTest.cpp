/*
 * Drives the TFormLogon dialog with synthetic keys and clicks, then reads back its widgets, result
 * flag and the prompts it raised. The fixture gives each test its own database in a temporary
 * directory and a scripted prompt whose shown() list holds the warnings. Two parameterised suites
 * repeat the same checks in sign-in and sign-out mode, and the remaining tests cover one behaviour
 * each. Operators 0001 and 8888, used throughout, are already in a newly opened database and both
 * have the password 6957.
 */
#include "operators/ui/FormLogon.h"
#include "data/DataModule.h"
#include "operators/Password.h"
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

// Hash cost, application version and installed prompt are process-wide, so they are set before
// each test rather than once per form. A form built in a test must not outlive TearDown, which
// closes the database it refers to.
class FormLogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lowered before the database opens, so that any hashing from here on runs at the cheap
        // cost.
        setPasswordHashCost(PasswordHashCost::Minimum);
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0"));
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
    }
    void TearDown() override
    {
        // The installed prompt is a member of this fixture and is about to be destroyed, so the
        // global pointer is cleared first.
        installPrompt(nullptr);
        m_db.close();
        // The cost is global; left at Minimum it would carry over into whatever runs next in the
        // same process.
        setPasswordHashCost(PasswordHashCost::Interactive);
    }

    // Finds a widget by object name and type. ASSERT macros need a function returning void, so a
    // missing widget is reported with EXPECT, and the printed name tells which lookup failed.
    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    TDataModule1 m_db;
};

// One row per mode. The name becomes the test's suffix, and codeReadOnly also selects which branch
// of the test body runs.
struct ModeCase {
    const char* name;
    QString mode;
    QString caption;
    QString btn1;
    QString btn2;
    bool codeReadOnly;
};
// Without this GoogleTest would print the raw bytes of the struct in its messages.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormLogonModes : public FormLogonTest, public ::testing::WithParamInterface<ModeCase> { };

TEST_P(FormLogonModes, ShowsTheModesFace)
{
    const ModeCase& c = GetParam();
    // Operator code 0001 is handed over in both modes, yet only sign-out may show it: the else
    // branch below expects an empty code box for sign-in.
    TFormLogon form(m_db, c.mode, QStringLiteral("0001"), QString());
    EXPECT_EQ(form.windowTitle(), c.caption);
    EXPECT_EQ(form.size(), QSize(581, 425));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QPushButton>(form, "btn1")->text(), c.btn1);
    EXPECT_EQ(child<QPushButton>(form, "btn2")->text(), c.btn2);
    EXPECT_EQ(child<QLabel>(form, "lblVersion")->text(), QStringLiteral("Ver:2.1.0"));
    EXPECT_EQ(form.versionText(), QStringLiteral("Ver:2.1.0"));
    EXPECT_FALSE(form.resultFlag());

    auto* code = child<QLineEdit>(form, "EditGongHao");
    EXPECT_EQ(code->isReadOnly(), c.codeReadOnly);
    EXPECT_FALSE(code->accessibleName().isEmpty());
    if (c.codeReadOnly) {
        EXPECT_EQ(code->text(), QStringLiteral("0001"));
        // QWidget::focusWidget() is the form's own remembered focus child, so this works although
        // the form is never shown.
        EXPECT_EQ(form.focusWidget(), child<QLineEdit>(form, "EditMima"));
        // Read-only blocks typing but not setText(), so the check has to send a real key event.
        QTest::keyClicks(code, QStringLiteral("9"));
        EXPECT_EQ(code->text(), QStringLiteral("0001"));
    } else {
        EXPECT_TRUE(code->text().isEmpty());
    }
}

// An empty mode string means sign-in, while "Logon", despite its wording, selects sign-out.
INSTANTIATE_TEST_SUITE_P(Modes, FormLogonModes,
    ::testing::Values(ModeCase { "SignIn", QString(), QStringLiteral("系统登陆"), QStringLiteral("签到"),
                          QStringLiteral("退出"), false },
        ModeCase { "SignOut", QStringLiteral("Logon"), QStringLiteral("系统退出"), QStringLiteral("签退"),
            QStringLiteral("取消"), true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormLogonTest, PasswordShowsHashSigns)
{
    TFormLogon form(m_db, QString(), QString(), QString());
    auto* password = child<QLineEdit>(form, "EditMima");
    // text() keeps what was typed and displayText() is what gets painted, so the pair shows that
    // only the display is masked: 6957 is drawn as four hash signs.
    QTest::keyClicks(password, QStringLiteral("6957"));
    EXPECT_EQ(password->text(), QStringLiteral("6957"));
    EXPECT_EQ(password->displayText(), QStringLiteral("####"));
}

TEST_F(FormLogonTest, WrongPasswordWarnsEmptiesAndStaysOpen)
{
    TFormLogon form(m_db, QString(), QString(), QString());
    form.show();
    QTest::keyClicks(child<QLineEdit>(form, "EditGongHao"), QStringLiteral("0001"));
    auto* password = child<QLineEdit>(form, "EditMima");
    QTest::keyClicks(password, QStringLiteral("1234"));
    QTest::keyClick(password, Qt::Key_Return);

    // ASSERT rather than EXPECT, because the next lines index element 0 and must not run on an
    // empty list.
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_EQ(m_prompt.shown()[0].text, QStringLiteral("用户或密码错误，请重新输入"));
    EXPECT_EQ(m_prompt.shown()[0].buttons, PromptButtons::Abort);
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(form.focusWidget(), password);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.resultFlag());

    // Unlimited tries: the right password still gets in afterwards.
    QTest::keyClicks(password, QStringLiteral("6957"));
    // The first try was sent with Enter and this one with the button, so both routes are covered.
    // The prompt count staying at 1 shows that success raises no further warning.
    QTest::mouseClick(child<QPushButton>(form, "btn1"), Qt::LeftButton);
    EXPECT_TRUE(form.resultFlag());
    EXPECT_EQ(m_prompt.shown().size(), 1);
}

TEST_F(FormLogonTest, EnterInPasswordSignsInAndCloses)
{
    TFormLogon form(m_db, QString(), QString(), QString());
    form.show();
    // The spy records only signals emitted after it is connected, so it is created before the
    // Enter that accepts the dialog.
    QSignalSpy accepted(&form, &QDialog::accepted);
    QTest::keyClicks(child<QLineEdit>(form, "EditGongHao"), QStringLiteral("8888"));
    auto* password = child<QLineEdit>(form, "EditMima");
    QTest::keyClicks(password, QStringLiteral("6957"));
    QTest::keyClick(password, Qt::Key_Return);

    EXPECT_TRUE(form.resultFlag());
    EXPECT_EQ(form.operatorCode(), QStringLiteral("8888"));
    EXPECT_EQ(accepted.count(), 1); // once: Enter is not taken by a default button too
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

TEST_F(FormLogonTest, EnterInTheCodeBoxMovesToThePasswordBox)
{
    TFormLogon form(m_db, QString(), QString(), QString());
    form.show();
    // A display without a window manager activates only what asks for it.
    form.activateWindow();
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* code = child<QLineEdit>(form, "EditGongHao");
    auto* password = child<QLineEdit>(form, "EditMima");
    ASSERT_EQ(QApplication::focusWidget(), code);
    // What an operator-card reader types: the code, Enter; then the password.
    QTest::keyClicks(code, QStringLiteral("8888"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), password);
    // Sent to whatever holds the focus instead of to the password box by name; the four hash signs
    // below then show that the keys landed there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6957"));
    EXPECT_EQ(code->text(), QStringLiteral("8888"));
    EXPECT_EQ(password->displayText(), QStringLiteral("####"));
    EXPECT_FALSE(form.resultFlag()) << "Enter in the code box signs nobody in";
    testkit::saveWindowShot(form, QStringLiteral("signin"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(form.resultFlag());
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

TEST_F(FormLogonTest, SignOutSaysWhatItIsForAndOpensOverTheMainWindow)
{
    QWidget mainWindow;
    mainWindow.setGeometry(60, 40, 1024, 700);
    mainWindow.show();
    TFormLogon signOut(m_db, TFormLogon::kSignOutMode, QStringLiteral("0001"), QString(), &mainWindow);
    auto* purpose = child<QLabel>(signOut, "lblPurpose");
    EXPECT_EQ(purpose->text(), QStringLiteral("退出系统：请输入操作员 0001 的密码"));
    signOut.show();
    EXPECT_TRUE(purpose->isVisible());
    testkit::saveWindowShot(signOut, QStringLiteral("signout"));
    // Both rectangles must come from the same screen as the main window, which need not be the
    // primary one.
    const QRect area = mainWindow.screen()->availableGeometry();
    const QRect face = signOut.frameGeometry();
    EXPECT_TRUE(area.contains(face));
    // The main window spans x 60 to 1084 and y 40 to 740 before its frame is added. On a smaller
    // display the dialog may have to shift to stay visible, so the centres are compared only when
    // the whole window fits.
    if (area.contains(mainWindow.frameGeometry())) {
        // Centred over the window it closes (where the screen lets it be).
        EXPECT_EQ(face.center(), mainWindow.frameGeometry().center());
    }

    TFormLogon signIn(m_db, QString(), QString(), QString());
    // signIn is never shown, so its text and position are expected to be in place as soon as it is
    // constructed.
    EXPECT_NE(child<QLabel>(signIn, "lblPurpose")->text(), purpose->text());
    EXPECT_EQ(signIn.frameGeometry().center(), area.center()) << "sign-in opens in the middle of the screen";
}

TEST_F(FormLogonTest, SignOutNeedsTheSignedInOperatorsPassword)
{
    // No code is typed here: it comes from the constructor, and operatorCode() must return that
    // same value.
    TFormLogon form(m_db, TFormLogon::kSignOutMode, QStringLiteral("0001"), QString());
    form.show();
    auto* password = child<QLineEdit>(form, "EditMima");
    QTest::keyClicks(password, QStringLiteral("6957"));
    QTest::mouseClick(child<QPushButton>(form, "btn1"), Qt::LeftButton);
    EXPECT_TRUE(form.resultFlag());
    EXPECT_EQ(form.operatorCode(), QStringLiteral("0001"));
}

TEST_F(FormLogonTest, SecondButtonClosesWithoutSigningIn)
{
    TFormLogon form(m_db, QString(), QString(), QString());
    form.show();
    QTest::keyClicks(child<QLineEdit>(form, "EditGongHao"), QStringLiteral("0001"));
    // The credentials are correct on purpose, so the false result can only come from the button.
    QTest::keyClicks(child<QLineEdit>(form, "EditMima"), QStringLiteral("6957"));
    QTest::mouseClick(child<QPushButton>(form, "btn2"), Qt::LeftButton);
    EXPECT_FALSE(form.resultFlag());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

// Leaving the window other than by a matching password never signs in, in
// either mode, even with the right password typed.
struct LeaveCase {
    const char* name;
    QString mode;
    bool escape; // Escape in the password box; otherwise the window manager closes it
};
void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormLogonLeave : public FormLogonTest, public ::testing::WithParamInterface<LeaveCase> { };

TEST_P(FormLogonLeave, ClosesWithAFalseResult)
{
    const LeaveCase& c = GetParam();
    TFormLogon form(m_db, c.mode, QStringLiteral("0001"), QString());
    form.show();
    // In sign-out mode the code box is read-only and already filled, so only sign-in needs the
    // code typed.
    if (!form.isSignOut())
        QTest::keyClicks(child<QLineEdit>(form, "EditGongHao"), QStringLiteral("0001"));
    auto* password = child<QLineEdit>(form, "EditMima");
    QTest::keyClicks(password, QStringLiteral("6957"));
    if (c.escape)
        QTest::keyClick(password, Qt::Key_Escape);
    else
        form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.resultFlag());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Leaving is not a failed try, so no warning may appear.
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, FormLogonLeave,
    ::testing::Values(LeaveCase { "SignInEscape", QString(), true }, LeaveCase { "SignInClosed", QString(), false },
        LeaveCase { "SignOutEscape", QStringLiteral("Logon"), true },
        LeaveCase { "SignOutClosed", QStringLiteral("Logon"), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormLogonTest, TitlePictureReplacesTheFaceOnlyWhenItExists)
{
    const QString picture = m_dir.filePath(QStringLiteral("title.png"));
    // At 20 by 10 the picture cannot be confused with the 581 by 425 built-in face, so the pixmap
    // size alone tells which one is in use.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    TFormLogon withPicture(m_db, QString(), QString(), picture);
    EXPECT_EQ(child<QLabel>(withPicture, "Image1")->pixmap().size(), QSize(20, 10));

    TFormLogon missing(m_db, QString(), QString(), m_dir.filePath(QStringLiteral("none.png")));
    EXPECT_EQ(child<QLabel>(missing, "Image1")->pixmap().size(), QSize(581, 425));

    // This file exists but cannot be decoded, so a check for existence alone would not be enough
    // to reach the built-in face.
    const QString notAPicture = m_dir.filePath(QStringLiteral("bad.png"));
    QFile bad(notAPicture);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    // Closing flushes the bytes to disk before the form tries to load them.
    bad.close();
    TFormLogon broken(m_db, QString(), QString(), notAPicture);
    EXPECT_EQ(child<QLabel>(broken, "Image1")->pixmap().size(), QSize(581, 425));
}

} // namespace
