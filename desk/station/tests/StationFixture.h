#pragma once

#include "station/StationRuntime.h"

#include "link/ForwardingService.h"
#include "operators/Password.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk::test {

// One list of everything the station did, in order: its own steps, the calls
// into the forwarding service and into the sign-in window.
struct CallLog {
    QStringList calls;
    QList<QByteArray> frames;
};

class FakeForwarder final : public ForwardingService {
public:
    explicit FakeForwarder(CallLog& log)
        : m_log(log)
    {
    }
    bool StartService(Delivery deliver) override
    {
        m_log.calls << QStringLiteral("StartService");
        m_deliver = std::move(deliver);
        return true;
    }
    bool BroadcastData(QByteArrayView frame) override
    {
        m_log.calls << QStringLiteral("BroadcastData");
        m_log.frames << frame.toByteArray();
        return !refuse;
    }
    void StopService() override { m_log.calls << QStringLiteral("StopService"); }
    // The network takes no frame (a cable pulled, the service gone).
    bool refuse = false;
    void deliver(const QByteArray& datagram) const
    {
        if (m_deliver)
            m_deliver(datagram);
    }

private:
    CallLog& m_log;
    Delivery m_deliver;
};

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
        installPrompt(&m_prompt);
        installPacer(&m_pacer);
        ASSERT_TRUE(m_dir.isValid());
        // Remembered window geometry goes to the test's own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    void TearDown() override
    {
        installPacer(nullptr);
        installPrompt(nullptr);
    }

    StationSetup setup()
    {
        StationSetup s;
        s.dataDirectory = m_dir.path();
        s.signIn = &m_signIn;
        s.forwarding = &m_forwarder;
        return s;
    }
    std::unique_ptr<StationRuntime> makeRuntime()
    {
        auto runtime = std::make_unique<StationRuntime>(setup());
        runtime->setStepObserver([this](const QString& name) { m_log.calls << name; });
        return runtime;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    CallLog m_log;
    FakeForwarder m_forwarder { m_log };
    FakeSignIn m_signIn { m_log };
    ScriptedPrompt m_prompt;
    // Refresh intervals of 100 ms are granted as 1 ms.
    TestPacer m_pacer { 100, 1 };
};

// The check-mode command as it travels: mode 0, frames carry the check byte.
inline QByteArray CheckModeWire()
{
    return QByteArray::fromHex("5AA00FFFFF000099 0000FFFF01006D");
}

} // namespace desk::test
