#include "StationRuntime.h"

#include "console/SwipeIntake.h"
#include "data/Schema.h"
#include "link/ConverterRoutes.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "link/Frame.h"
#include "link/SerialLink.h"
#include "link/UdpForwarder.h"
#include "operators/Password.h"
#include "registry/UnitAddress.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/SettingsFile.h"

#include <QDir>
#include <QFile>

namespace desk {

namespace {

const QString kDatabaseFile = QStringLiteral("MyData.GRes");

quint16 portOf(qint32 value)
{
    return value > 0 && value <= 0xFFFF ? static_cast<quint16>(value) : 0;
}

} // namespace

StationRuntime::StationRuntime(StationSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
}

StationRuntime::~StationRuntime()
{
    shutdown();
}

QString StationRuntime::filePath(const QString& name) const
{
    return QDir(m_setup.dataDirectory).filePath(name);
}

QString StationRuntime::settingsPath() const
{
    return filePath(QLatin1String(SettingsFileName));
}

QString StationRuntime::swipeListStatement()
{
    return TDataModule1::translate(kSwipeListStatement);
}

void StationRuntime::step(const QString& name)
{
    if (m_observer)
        m_observer(name);
}

bool StationRuntime::create()
{
    if (m_created)
        return true;
    QDir().mkpath(m_setup.dataDirectory);

    step(QStringLiteral("settings"));
    LoadSettingsAtStartup(settingsPath(), m_settings);

    // The log writers come before the data module: it reports database
    // failures to the operation log from its first statement on.
    step(QStringLiteral("logs"));
    const QString logDir = filePath(QStringLiteral("Log"));
    const QString debugDir = filePath(QStringLiteral("Debug"));
    QDir().mkpath(logDir);
    QDir().mkpath(debugDir);
    m_opLog = std::make_unique<TssnRWLogFile>(logDir);
    m_debugLog = std::make_unique<TssnRWLogFile>(debugDir);

    step(QStringLiteral("dataModule"));
    m_db = std::make_unique<TDataModule1>(m_opLog.get());

    step(QStringLiteral("database"));
    const OpenResult opened = m_db->open(filePath(kDatabaseFile), &HashPassword, m_setup.defaultPassword);
    if (!opened.ok) {
        m_error = opened.error;
        return false;
    }
    m_db->UpgradeSchema();

    step(QStringLiteral("serial"));
    m_serial = std::make_unique<SerialLink>();
    if (m_settings.UseRs485()) {
        m_pane = m_serial->open(m_settings.ComPort(), m_settings.BaudRate()) ? InterfacePane::Rs485Open
                                                                             : InterfacePane::Rs485Failed;
    } else {
        m_pane = InterfacePane::Udp;
    }
    m_created = true;
    return true;
}

void StationRuntime::startForwarding()
{
    ForwardingService* service = m_setup.forwarding;
    if (!service) {
        UdpForwarderConfig config;
        config.localPort = portOf(m_settings.LocalPort());
        config.remotePort = portOf(m_settings.RemotePort());
        config.converterIp = OctetsToAddress(m_settings.ConverterIp());
        config.bindAddress = m_setup.bindAddress;
        config.receiveBufferBytes = m_setup.receiveBufferBytes;
        m_routes = std::make_unique<DatabaseRoutes>(*m_db);
        m_ownForwarding = std::make_unique<UdpForwarder>(config, m_routes.get());
        m_ownForwarding->setDebugLog(m_debugLog.get());
        service = m_ownForwarding.get();
    }
    m_link = std::make_unique<DeviceLink>(service, m_debugLog.get());
    connect(m_link.get(), &DeviceLink::traceLine, this, &StationRuntime::traceLine);
    if (!m_link->start()) {
        // The station runs on: every send then fails with the network warning.
        QString line = QStringLiteral("Forward_StartService Error");
        if (m_ownForwarding)
            line += QStringLiteral(": ") + m_ownForwarding->errorText();
        m_opLog->Write(line);
    }
}

bool StationRuntime::startSession()
{
    if (!m_created || m_started)
        return m_started;

    step(QStringLiteral("signIn"));
    const StationSignIn::Result signIn
        = m_setup.signIn ? m_setup.signIn->signIn(*m_db, m_settings) : StationSignIn::Result {};
    if (!signIn.ok)
        return false;
    m_versionText = signIn.versionText;
    m_signedInAt = clock().now();
    m_operator = LoadSignedInOperator(*m_db, signIn.optCode);
    m_opLog->Write(SignInLogLine(m_operator));
    emit signedInChanged();

    step(QStringLiteral("forwarding"));
    startForwarding();

    step(QStringLiteral("saveFolder"));
    QDir().mkpath(filePath(QStringLiteral("save")));

    step(QStringLiteral("purge"));
    purgeHistory();
    step(QStringLiteral("swipeList"));
    m_intake = std::make_unique<SwipeIntake>(*m_db, *m_link, m_debugLog.get(), m_opLog.get());
    connect(m_intake.get(), &SwipeIntake::swipeListChanged, this, &StationRuntime::swipeListChanged);
    connect(m_intake.get(), &SwipeIntake::storeStateChanged, this, &StationRuntime::swipeStoreStateChanged);
    m_intake->attach();
    emit swipeListChanged(0);

    step(QStringLiteral("memo"));
    emit memoReset({ m_settings.TitleText(), QStringLiteral("=============================") });

    step(QStringLiteral("doorList"));
    loadDoorList();

    step(QStringLiteral("flags"));
    m_link->clearAckFlag();

    step(QStringLiteral("checkMode"));
    sendCheckMode();
    m_started = true;
    return true;
}

void StationRuntime::purgeHistory()
{
    // A negative retention would put the cut-off after today and delete the
    // whole history, today's swipes included; such a value is never a choice.
    const int days = m_settings.HistoryDays();
    const QDate cutoff = clock().today().addDays(-days);
    if (days < 0 || !cutoff.isValid()) {
        if (m_opLog)
            m_opLog->Write(QStringLiteral("HistoryDays %1: history kept").arg(days));
        return;
    }
    // Each statement on its own: a failure is reported and the next still runs.
    for (const QString& statement : HistoryPurgeStatements(cutoff))
        m_db->ExecSql(statement);
}

void StationRuntime::loadDoorList()
{
    m_doorList = LoadDoorList(*m_db, 0, true);
    emit doorListChanged();
}

bool StationRuntime::sendCheckMode()
{
    return m_link && m_link->SendFrame(CheckModePayload(0));
}

bool StationRuntime::sendNetworkReset()
{
    return m_link && m_link->SendFrame(NetworkResetFrame());
}

bool StationRuntime::closeQuery()
{
    if (!m_started || !m_db)
        return true;
    step(QStringLiteral("signOut"));
    return m_setup.signIn && m_setup.signIn->signOut(*m_db, m_settings, m_operator.OptCode);
}

void StationRuntime::shutdown()
{
    if (m_shutDown || !m_opLog)
        return;
    m_shutDown = true;

    step(QStringLiteral("freeDataModule"));
    // Withdrawals still waiting go out while the link is up, and swipes the
    // database refused get one more try while it is open.
    if (m_intake)
        m_intake->finish();
    m_intake.reset();
    emit dataModuleClosing();
    if (m_db) {
        m_db->close();
        if (m_db->isOpen())
            m_opLog->Write(QStringLiteral("dm.Free Error"));
        m_db.reset();
    }

    step(QStringLiteral("saveSettings"));
    // Only a closed session writes the settings back, and only over an
    // existing file (start-up creates it for a new installation). A station
    // that ends at sign-in leaves the file as it found it.
    const QString path = settingsPath();
    QString error;
    if (m_started && QFile::exists(path) && !SaveSettings(path, m_settings, &error))
        m_opLog->Write(QStringLiteral("doSaveDataFile(@SystemInfo) Error"));

    step(QStringLiteral("freeLogs"));
    // The link traces into the debug log until it stops; it is detached from
    // the log before the writers go.
    m_opLog.reset();
    m_debugLog.reset();

    step(QStringLiteral("stopForwarding"));
    if (m_link)
        m_link->stop();
    m_link.reset();
    m_ownForwarding.reset();
    m_routes.reset();
    if (m_serial)
        m_serial->close();
    m_serial.reset();
}

} // namespace desk
