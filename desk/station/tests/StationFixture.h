#pragma once

#include "station/StationRuntime.h"

#include "operators/Password.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"
#include "testkit/FakeService.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace desk::test {

using testkit::CallLog;

class FakeSignIn final : public StationSignIn {
public:
    explicit FakeSignIn(CallLog& log)
        : m_log(log)
    {
    }
    Result signIn(TDataModule1&, const SystemInfo&) override
    {
        m_log.calls << QStringLiteral("signIn");
        return { signInOk, optCode, QStringLiteral("Ver:2.1.0") };
    }
    bool signOut(TDataModule1&, const SystemInfo&, const QString& code) override
    {
        m_log.calls << QStringLiteral("signOut ") + code;
        return signOutOk;
    }
    bool signInOk = true;
    bool signOutOk = true;
    QString optCode = QStringLiteral("0001");

private:
    CallLog& m_log;
};

// A station in its own folder with fakes for the forwarding service and the
// sign-in window; the prompt is scripted.
class StationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_dir.isValid());
        // Remembered window geometry goes to the test's own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    StationSetup setup()
    {
        StationSetup s;
        s.dataDirectory = m_dir.path();
        s.signIn = &m_signIn;
        s.forwarding = &m_forwarder;
        // With DESK_TESTDESK_ENGINE=PostgreSQL (and a test server given) the
        // station's options point it at one scratch database on the server,
        // the same one for every runtime the test makes, as TestDesk does.
        if (onServer()) {
            if (!m_serverDatabase) {
                QString error;
                m_serverDatabase = m_server.scratch(&error);
                EXPECT_TRUE(m_serverDatabase) << error.toStdString();
            }
            if (m_serverDatabase)
                s.options.database = *m_serverDatabase;
        }
        return s;
    }
    static bool onServer()
    {
        return qEnvironmentVariable("DESK_TESTDESK_ENGINE") == QStringLiteral("PostgreSQL") && PgTestServer::admin();
    }
    std::unique_ptr<StationRuntime> makeRuntime()
    {
        auto runtime = std::make_unique<StationRuntime>(setup());
        runtime->setStepObserver([this](const QString& name) { m_log.calls << name; });
        return runtime;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    PgTestServer m_server;
    std::optional<DatabaseOptions> m_serverDatabase;
    CallLog m_log;
    testkit::FakeService m_forwarder { m_log };
    FakeSignIn m_signIn { m_log };
    ScriptedPrompt m_prompt;
    // Refresh intervals of 100 ms are granted as 1 ms.
    TestPacer m_pacer { 100, 1 };
    ScopedPrompt m_promptInstall { m_prompt };
    ScopedPacer m_pacerInstall { m_pacer };
};

// The check-mode command as it travels: mode 0, frames carry the check byte.
inline QByteArray CheckModeWire()
{
    return QByteArray::fromHex("5AA00FFFFF000099 0000FFFF01006D");
}

} // namespace desk::test
