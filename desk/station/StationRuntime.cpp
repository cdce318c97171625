#include "StationRuntime.h"

#include "cards/CardRegister.h"
#include "console/SwipeIntake.h"
#include "data/Schema.h"
#include "link/AckWait.h"
#include "link/ConverterRoutes.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "link/Frame.h"
#include "link/SerialLink.h"
#include "link/UdpForwarder.h"
#include "migration/JetMigration.h"
#include "operators/Password.h"
#include "registry/RegistryChanged.h"
#include "registry/UnitAddress.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/OwnerFiles.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"
#include "station/DatabaseBackup.h"

#include <QDir>
#include <QFile>

namespace desk {

namespace {

quint16 portOf(qint32 value)
{
    return value > 0 && value <= 0xFFFF ? static_cast<quint16>(value) : 0;
}

} // namespace

StationRuntime::StationRuntime(StationSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_location(DataLocation::at(m_setup.dataDirectory))
{
}

StationRuntime::~StationRuntime()
{
    shutdown();
}

ConverterRoutes* StationRuntime::routes() const
{
    return m_routes.get();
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
    MakeOwnerDirectory(m_setup.dataDirectory);

    step(QStringLiteral("settings"));
    m_settingsStart = LoadSettingsAtStartup(settingsPath(), m_settings);

    // The log writers come before the data module: it reports database
    // failures to the operation log from its first statement on.
    step(QStringLiteral("logs"));
    const QString logDir = m_location.logDirectory();
    const QString debugDir = m_location.debugDirectory();
    MakeOwnerDirectory(logDir);
    MakeOwnerDirectory(debugDir);
    m_opLog = std::make_unique<TssnRWLogFile>(logDir);
    m_debugLog = std::make_unique<TssnRWLogFile>(debugDir);
    watchLogs();
    reportSettingsStart();

    step(QStringLiteral("dataModule"));
    m_db = std::make_unique<TDataModule1>(m_opLog.get());

    step(QStringLiteral("database"));
    // From here on every reader of the options sees the name in use.
    m_setup.options.stationName = EffectiveStationName(m_setup.options);
    // A station on a database server (or with a database setting it refuses)
    // leaves the data folder's file alone.
    const DatabaseOptions& database = m_setup.options.database;
    const bool localFile = database.engine == DatabaseOptions::Engine::SQLite && database.error.isEmpty();
    if (localFile && RecoverInterruptedSwap(m_location.databaseFile()))
        m_opLog->Write(QStringLiteral("上次更换数据库未完成，已换回原来的数据库"));
    if (localFile && JetFile::looksLikeJet(m_location.databaseFile()) && !migrateOldDatabase())
        return false;
    const OpenResult opened
        = m_db->openConfigured(database, m_location.databaseFile(), &HashPassword, m_setup.options.defaultPassword);
    if (!opened.ok) {
        m_error = opened.error;
        return false;
    }
    m_db->UpgradeSchema();
    ListNonCanonicalCards(*m_db, m_opLog.get());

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

// The station's data folder holds an old station's Access database: its data
// moves into a new database of ours, with the operator's consent, and the old
// file is kept aside untouched.
bool StationRuntime::migrateOldDatabase()
{
    const QString file = m_location.databaseFile();
    if (!prompt().confirm(kMigrateQuestion.arg(file))) {
        m_error = kMigrateDeclined.arg(file);
        return false;
    }
    step(QStringLiteral("migration"));
    const MigrationReport report = MigrateStationDatabase(m_location, &HashPassword, m_setup.migrationProgress);
    if (m_setup.migrationFinished)
        m_setup.migrationFinished(report);
    for (const QString& line : report.lines())
        m_opLog->Write(line);
    if (!report.ok) {
        m_error = QStringLiteral("旧数据库未能导入：%1\n旧数据库 %2 未作任何改动。").arg(report.error, file);
        return false;
    }
    return true;
}

QString StationRuntime::logFailure() const
{
    if (m_opLog && m_opLog->failing())
        return m_opLog->lastFailure();
    if (m_debugLog && m_debugLog->failing())
        return m_debugLog->lastFailure();
    return {};
}

// A log that stops writing is said once: to the view, and into the other log
// when that one still writes.
void StationRuntime::watchLogs()
{
    m_opLog->setFailureObserver([this](const QString& text) {
        if (m_debugLog)
            m_debugLog->Write(text);
        emit logFailed(text);
    });
    m_debugLog->setFailureObserver([this](const QString& text) {
        if (m_opLog)
            m_opLog->Write(text);
        emit logFailed(text);
    });
}

// The settings were read before the logs existed; what start-up made of the
// file goes into the operation log now.
void StationRuntime::reportSettingsStart()
{
    const QString file = QDir::toNativeSeparators(settingsPath());
    switch (m_settingsStart.outcome) {
    case SettingsStart::Loaded:
        if (m_settingsStart.historyDaysReset)
            m_opLog->Write(QStringLiteral("%1: 保留历史记录的天数超出 0–%2，按 %3 天执行")
                               .arg(file)
                               .arg(kMaxHistoryDays)
                               .arg(kDefaultHistoryDays));
        break;
    case SettingsStart::Created:
        m_opLog->Write(QStringLiteral("%1: 新建设置文件，使用默认设置").arg(file));
        break;
    case SettingsStart::CreateFailed:
        m_opLog->Write(
            QStringLiteral("%1: 无法创建设置文件（%2），本次以默认设置运行").arg(file, m_settingsStart.error));
        break;
    case SettingsStart::Refused:
        m_opLog->Write(
            QStringLiteral("%1: 打开项目文件失败（%2），另存为 %3，本次以默认设置运行")
                .arg(file, m_settingsStart.error,
                    m_settingsStart.keptCopy.isEmpty() ? QStringLiteral("（无法另存）")
                                                       : QDir::toNativeSeparators(m_settingsStart.keptCopy)));
        break;
    }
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
        m_ownForwarding = std::make_unique<UdpForwarder>(config, m_routes.get());
        m_ownForwarding->setDebugLog(m_debugLog.get());
        service = m_ownForwarding.get();
    }
    m_link = std::make_unique<DeviceLink>(service, m_debugLog.get());
    connect(m_link.get(), &DeviceLink::traceLine, this, &StationRuntime::traceLine);
    m_linkUp = m_link->start();
    if (m_linkUp)
        return;
    // The station runs on (the registers still work), but it is deaf: the
    // operator is told which port failed, and the pane turns red.
    QString line = QStringLiteral("Forward_StartService Error");
    QString why;
    if (m_ownForwarding) {
        line += QStringLiteral(": ") + m_ownForwarding->errorText();
        why = QStringLiteral("本机UDP端口 %1 无法打开（%2）")
                  .arg(m_ownForwarding->config().localPort)
                  .arg(m_ownForwarding->errorText());
    } else {
        why = QStringLiteral("转发服务无法启动");
    }
    m_opLog->Write(line);
    prompt().warning(QStringLiteral("错误：网络连接失败，请稍候操作\n%1：收不到门口机的刷卡记录，也发不出命令。"
                                    "请关闭占用该端口的程序，或在“IP设置”中换一个本机端口，然后重新启动本系统。")
                         .arg(why),
        PromptButtons::Ok);
    if (!m_settings.UseRs485()) {
        m_pane = InterfacePane::UdpDown;
        emit interfacePaneChanged();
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
    // The routes follow every register change: a host added in the register
    // window is reached by its next frame, without a restart.
    m_registryChanged = std::make_unique<RegistryChanged>();
    m_routes = std::make_unique<RegistryRoutes>(*m_db);
    m_routes->follow(*m_registryChanged);
    connect(m_registryChanged.get(), &RegistryChanged::doorHostsChanged, this, &StationRuntime::loadDoorList);
    startForwarding();
    m_ackWait = std::make_unique<AckWait>(*m_link);
    m_context.reset(new DeskContext { *m_db, *m_link, *m_ackWait, *m_opLog, *m_debugLog, m_settings, m_setup.options,
        m_operator, m_work, *m_registryChanged });

    step(QStringLiteral("saveFolder"));
    MakeOwnerDirectory(m_location.saveDirectory());
    makeDailyBackup();

    step(QStringLiteral("purge"));
    purgeHistory();
    step(QStringLiteral("swipeList"));
    m_intake = std::make_unique<SwipeIntake>(*m_db, *m_link, m_debugLog.get(), m_opLog.get());
    m_intake->setStationName(m_setup.options.stationName);
    connect(m_intake.get(), &SwipeIntake::swipeListChanged, this, &StationRuntime::swipeListChanged);
    connect(m_intake.get(), &SwipeIntake::storeStateChanged, this, &StationRuntime::swipeStoreStateChanged);
    // Swipes a closed or killed station could not store wait in the data
    // folder and are written first.
    m_intake->useSpool(m_location.filePath(kSwipeSpoolFileName));
    m_intake->attach();
    emit swipeListChanged(0);

    step(QStringLiteral("memo"));
    emit memoReset({ m_settings.TitleText(), QStringLiteral("=============================") });

    step(QStringLiteral("doorList"));
    loadDoorList();

    step(QStringLiteral("flags"));
    m_link->clearAckFlag();

    step(QStringLiteral("checkMode"));
    // Without the service the send could only fail with a second box.
    if (m_linkUp)
        sendCheckMode();
    m_started = true;
    return true;
}

void StationRuntime::purgeHistory()
{
    // Only a retention read from a good settings file decides what is
    // deleted: the record of a refused or missing file holds stand-ins, and
    // a zero there would delete everything before today. A negative value
    // would put the cut-off after today and delete today's swipes too.
    const int days = m_settings.HistoryDays();
    const QDate cutoff = clock().today().addDays(-days);
    if (!m_settingsStart.readFromFile()) {
        if (m_opLog)
            m_opLog->Write(QStringLiteral("设置文件未能读取: history kept"));
        return;
    }
    if (!IsSoundHistoryDays(days) || !cutoff.isValid()) {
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

void StationRuntime::applyInterfaceChoice()
{
    if (!m_serial)
        return;
    if (m_settings.UseRs485()) {
        m_serial->close();
        m_pane = m_serial->open(m_settings.ComPort(), m_settings.BaudRate()) ? InterfacePane::Rs485Open
                                                                             : InterfacePane::Rs485Failed;
    } else {
        m_serial->close();
        // Before the session the service has not been asked to start yet.
        m_pane = m_linkUp || !m_link ? InterfacePane::Udp : InterfacePane::UdpDown;
    }
    emit interfacePaneChanged();
}

bool StationRuntime::saveDefaultPassword(const QString& password, QString* error)
{
    if (!SaveDefaultPassword(filePath(QString::fromLatin1(StationOptionsFileName)), password, error))
        return false;
    m_setup.options.defaultPassword = password;
    return true;
}

void StationRuntime::databaseReplaced()
{
    emit swipeListChanged(0);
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
    if (!m_started || !m_db || m_signInLost)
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
    // The windows are closed by now; nothing may reach the pieces through
    // the context while they go.
    m_context.reset();
    // The routes keep the table they hold while the service stops; no
    // change may rebuild them from a database that is going.
    if (m_registryChanged)
        m_registryChanged->disconnect();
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
    // A refused file that could not be copied aside is not overwritten.
    const QString path = settingsPath();
    const bool keepRefused = m_settingsStart.outcome == SettingsStart::Refused && m_settingsStart.keptCopy.isEmpty();
    QString error;
    if (m_started && QFile::exists(path) && !keepRefused && !SaveSettings(path, m_settings, &error))
        m_opLog->Write(QStringLiteral("doSaveDataFile(@SystemInfo) Error"));

    step(QStringLiteral("freeLogs"));
    // The link traces into the debug log until it stops; it is detached from
    // the log before the writers go.
    m_opLog.reset();
    m_debugLog.reset();

    step(QStringLiteral("stopForwarding"));
    if (m_link)
        m_link->stop();
    m_ackWait.reset();
    m_link.reset();
    m_ownForwarding.reset();
    m_routes.reset();
    if (m_serial)
        m_serial->close();
    m_serial.reset();
}

} // namespace desk
