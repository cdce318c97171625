/*
 * Signs the administrator in through the real logon window and checks when the notice about a
 * default password appears and what follows from the answer. Each case sets the configured
 * default, the stored password and the reply, then signIn runs its modal windows while timers fill
 * them in. Both watches must be running before signIn is called, because it returns after the
 * windows have closed. The outcome is read from the prompt's texts and by testing passwords
 * against the database.
 */
#include "station/ui/LogonSignIn.h"

#include "data/DataModule.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "operators/PasswordChange.h"
#include "operators/SignInThrottle.h"
#include "shell/SystemInfo.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace desk::test {
namespace {

// Acts on the modal window with that object name as soon as it shows; the
// watch ends with `owner`.
void whenModal(QObject* owner, const QString& name, std::function<void(QWidget&)> act)
{
    // Owned by `owner`, so a watch whose window never comes up is removed with it.
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    // Captures by value, because this function has returned long before the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || window->objectName() != name)
            return;
        // Stopped before acting, since the action may open another modal window whose event loop
        // would fire this timer again. Deletion is deferred because the timer's own signal is
        // still being handled.
        timer->stop();
        timer->deleteLater();
        act(*window);
    });
    timer->start();
}

void fill(QWidget& window, const char* box, const QString& text)
{
    auto* edit = window.findChild<QLineEdit*>(QLatin1String(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(text);
}

struct NoticeCase {
    const char* name;
    QString defaultPassword; // as the options give it; empty: not told
    QString stored; // the administrator's password
    PromptAnswer answer;
    bool told;
    bool changed;
};
// Found by GoogleTest through the argument's namespace; failures then print the case name instead
// of raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultPasswordNotice : public ::testing::TestWithParam<NoticeCase> {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        // The throttle outlives the fixture, so failures recorded by an earlier test must not
        // count against this sign-in.
        signInThrottle().recordSuccess();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes")), &HashPassword).ok);
        m_db.UpgradeSchema();
    }
    void TearDown() override
    {
        m_db.close();
        // The hash cost outlives the fixture as well and is put back for whatever runs next.
        setPasswordHashCost(PasswordHashCost::Interactive);
    }

    // Declared before the database, so the folder is removed after the database object is gone.
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
    TestPacer m_pacer;
    ScopedPacer m_pacerInstall { m_pacer };
};

TEST_P(DefaultPasswordNotice, IsToldOnceAndOfferedTheChange)
{
    const NoticeCase& c = GetParam();
    // A fresh database already holds this password for the administrator, so a change is needed
    // only for a case that stores another one.
    if (c.stored != QStringLiteral("6957")) {
        ASSERT_TRUE(ChangePassword(m_db, QStringLiteral("0001"), QStringLiteral("6957"), c.stored, c.stored).ok);
    }
    LogonSignIn logon;
    logon.setDefaultPassword(c.defaultPassword);
    m_prompt.setNextAnswer(c.answer);
    QObject watches;
    whenModal(&watches, QStringLiteral("FormLogon"), [&c](QWidget& w) {
        fill(w, "EditGongHao", QStringLiteral("0001"));
        fill(w, "EditMima", c.stored);
        w.findChild<QPushButton*>(QStringLiteral("btn1"))->click();
    });
    // Acts only if the notice is accepted; otherwise the window does not open and the watch ends
    // with `watches`.
    whenModal(&watches, QStringLiteral("TfromUpdatePW"), [&c](QWidget& w) {
        fill(w, "edtOldPw", c.stored);
        fill(w, "edtNewPw1", QStringLiteral("n3w"));
        fill(w, "edtNewPw2", QStringLiteral("n3w"));
        w.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });

    const StationSignIn::Result result = logon.signIn(m_db, SystemInfo());

    EXPECT_TRUE(result.ok) << "the change is offered, never forced";
    EXPECT_EQ(result.optCode, QStringLiteral("0001"));
    // Counts exact matches among the boxes, so a notice shown twice fails just like a missing one.
    EXPECT_EQ(m_prompt.texts().count(kDefaultPasswordNotice), c.told ? 1 : 0)
        << m_prompt.texts().join(u'|').toStdString();
    // The two checks mirror each other: exactly one of the new and the stored password may work
    // afterwards.
    EXPECT_EQ(OperatorHasPassword(m_db, QStringLiteral("0001"), QStringLiteral("n3w")), c.changed);
    EXPECT_EQ(OperatorHasPassword(m_db, QStringLiteral("0001"), c.stored), !c.changed);
}

// The notice is due only when the configured default equals the stored password; a different or
// empty default gives none. The untold cases still answer Yes, so a notice shown by mistake would
// lead on to a changed password and fail there too.
INSTANTIATE_TEST_SUITE_P(SignIn, DefaultPasswordNotice,
    ::testing::Values(NoticeCase { "DeclinedKeepsThePassword", QStringLiteral("6957"), QStringLiteral("6957"),
                          PromptAnswer::No, true, false },
        NoticeCase {
            "AcceptedOpensTheChange", QStringLiteral("6957"), QStringLiteral("6957"), PromptAnswer::Yes, true, true },
        NoticeCase {
            "OwnPasswordIsNotTold", QStringLiteral("6957"), QStringLiteral("mine"), PromptAnswer::Yes, false, false },
        NoticeCase {
            "OtherDefaultIsNotTold", QStringLiteral("2468"), QStringLiteral("6957"), PromptAnswer::Yes, false, false },
        NoticeCase { "NoDefaultGivenIsNotTold", QString(), QStringLiteral("6957"), PromptAnswer::Yes, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk::test
