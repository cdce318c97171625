#pragma once

#include "context/ConsoleWork.h"
#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "operators/Operators.h"
#include "registry/DoorHosts.h"
#include "shell/DataLocation.h"
#include "shell/SettingsFile.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "station/DatabaseBackup.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace desk {

class AckWait;
class MigrationObserver;
struct MigrationReport;
class ConverterRoutes;
class DeviceLink;
class ForwardingService;
class RegistryChanged;
class RegistryRoutes;
class SerialLink;
class SwipeIntake;
class TssnRWLogFile;
class UdpForwarder;

// The sign-in and sign-out windows as the station sees them.
class StationSignIn {
public:
    struct Result {
        bool ok = false;
        QString optCode;
        QString versionText;
    };
    virtual ~StationSignIn() = default;
    virtual Result signIn(TDataModule1& db, const SystemInfo& settings) = 0;
    // True when the operator's password was given again: the station may close.
    virtual bool signOut(TDataModule1& db, const SystemInfo& settings, const QString& optCode) = 0;
};

// What the station is built on. Everything has a working default except the
// data directory and the sign-in window.
struct StationSetup {
    // Where MyData.GRes, SystemInfo.dat, Log, Debug, save and ad live.
    QString dataDirectory;
    StationSignIn* signIn = nullptr;
    // When set, frames travel through this service instead of the UDP one
    // built from the settings (the station does not own it).
    ForwardingService* forwarding = nullptr;
    // The address the UDP service listens on.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Bytes asked of the UDP service's receive buffer (0: the system's).
    int receiveBufferBytes = 4 * 1024 * 1024;
    // The options file as start-up read it (the default password of new
    // operators and of a new database). `create()` sets its stationName to
    // the name in use (EffectiveStationName).
    StationOptions options;
    // When MyData.GRes is an old station's Jet file and the operator agrees
    // to move its data over: progress of the migration, and its report once
    // it ended (either may be empty).
    MigrationObserver* migrationProgress = nullptr;
    std::function<void(const MigrationReport&)> migrationFinished;
};

inline const QString kMigrateQuestion
    = QStringLiteral("%1 是旧版门禁系统的 Access 数据库。\n\n是否把其中的全部数据导入本系统的新数据库？\n"
                     "旧数据库文件将原样保存在 save 文件夹中。");
inline const QString kMigrateDeclined
    = QStringLiteral("%1 是旧版门禁系统的 Access 数据库，本系统不能直接使用。\n下次启动时可以选择导入其中的数据。");

// What swapping another database in for the live one came to.
struct ReplaceResult {
    bool ok = false;
    QString keptAside; // where the database in use before was copied
    QString error; // why nothing was replaced, or why the old one is back
};

// How the interface pane `rzstspn1` reads: green while the interface works,
// red when it could not be opened (the UDP port taken, the serial port
// missing).
enum class InterfacePane { Udp, UdpDown, Rs485Open, Rs485Failed };

// The life of the station without its windows: the creation steps, the
// steps after sign-in and the close steps, each in its fixed order. The main
// window is its view: it shows what the signals carry.
class StationRuntime final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationRuntime)

public:
    explicit StationRuntime(StationSetup setup, QObject* parent = nullptr);
    ~StationRuntime() override;

    // Creation: settings, data module, logs, database and its upgrade,
    // serial port. False when the database cannot be opened (`errorText`).
    // An old station's Jet file in place of the database is offered for
    // migration first; declined or failed, the station does not start.
    bool create();
    // After creation: sign-in, then (only when it succeeded) forwarding
    // service, "save" folder, history purge, swipe list, memo, door-host
    // list, acknowledgement flags, check-mode command. False when sign-in
    // failed: the program ends, the forwarding service never started.
    bool startSession();
    // The sign-out window; true when the station may close.
    bool closeQuery();
    // Frees the data module, saves the settings, frees the logs, stops the
    // forwarding service. Safe to call twice.
    void shutdown();

    // The interface choice of the settings, applied after the options
    // window closed: RS-485 closes the serial port and opens it again with
    // the settings' port and baud rate; the network interface closes it. The
    // pane follows at once (interfacePaneChanged).
    void applyInterfaceChoice();
    // Stores the default password of new operators in the options file and
    // in the options every window reads. False (reason in `error`, nothing
    // changed) when it is refused or cannot be written.
    bool saveDefaultPassword(const QString& password, QString* error = nullptr);
    // The database was initialised: the swipe lists are read again (the
    // registers' followers hear it from the options window itself).
    void databaseReplaced();

    // Swaps the checked database file `staged` in for the live one: the live
    // database is first copied into "save/" (refused when that fails), the
    // data module every window holds is closed, the file replaced, and the
    // same module opened on it and upgraded; the routes, the door-host list
    // and the swipe lists follow. When the new file cannot be opened the old
    // one is put back and opened again. `staged` is gone afterwards either
    // way.
    ReplaceResult replaceDatabase(const QString& staged, CopyKind keepAsideAs);
    // After a replaced database: the sign-in window again. Refused, the
    // session is over: closeQuery lets the station close without a second
    // password, as after a sign-out.
    bool signInAgain();
    bool signInLost() const { return m_signInLost; }
    // The daily copy of the session's start (see DailyBackup).
    const DailyBackupResult& dailyBackup() const { return m_dailyBackup; }

    // Sends the check-mode command (mode 0: frames carry the check byte).
    bool sendCheckMode();
    // Sends the network reset to every door host, without waiting.
    bool sendNetworkReset();

    // Each step's name as it runs ("settings", "dataModule", ...), for
    // diagnostics and for tests that check the order.
    void setStepObserver(std::function<void(const QString&)> observer) { m_observer = std::move(observer); }

    const StationSetup& setup() const { return m_setup; }
    // Where the station's files are: the setup's data directory.
    const DataLocation& location() const { return m_location; }
    QString filePath(const QString& name) const { return m_location.filePath(name); }
    QString settingsPath() const { return m_location.settingsFile(); }
    QString errorText() const { return m_error; }
    SystemInfo& settings() { return m_settings; }
    TDataModule1* dataModule() const { return m_db.get(); }
    DeviceLink* link() const { return m_link.get(); }
    // Where the station's own UDP service sends each door host's frames: the
    // registers as they are now (null before the session began).
    ConverterRoutes* routes() const;
    // Told after every register change; null before the session began.
    RegistryChanged* registryChanged() const { return m_registryChanged.get(); }
    // What the windows work with; null before the session began and after
    // shutdown.
    const DeskContext* context() const { return m_context.get(); }
    // The swipe intake of the session (null before it began) and the UDP
    // service the station built itself (null when one was given).
    SwipeIntake* swipeIntake() const { return m_intake.get(); }
    UdpForwarder* udpForwarder() const { return m_ownForwarding.get(); }
    const TssnRWLogFile* operationLog() const { return m_opLog.get(); }
    const TssnRWLogFile* debugLog() const { return m_debugLog.get(); }
    const SignedInOperator& signedIn() const { return m_operator; }
    QDateTime signedInAt() const { return m_signedInAt; }
    QString versionText() const { return m_versionText; }
    InterfacePane interfacePane() const { return m_pane; }
    // False when the forwarding service could not start: no swipe is
    // received and every send fails until the station is started again.
    bool linkUp() const { return m_linkUp; }
    // How start-up found the settings file.
    const SettingsStartResult& settingsStart() const { return m_settingsStart; }
    // The latest failure of either log writer; empty while both write.
    QString logFailure() const;
    bool sessionStarted() const { return m_started; }
    // The door hosts the main window lists: real units only.
    const DoorList& doorList() const { return m_doorList; }
    // The statement of the main window's swipe list, as the engine runs it.
    static QString swipeListStatement();

signals:
    // The memo was cleared and filled with these lines.
    void memoReset(const QStringList& lines);
    // A device trace line for the memo.
    void traceLine(const QString& line);
    // The swipe list must be queried again: once per stored batch, with the
    // rows it stored (0 when the store failed or the session just began).
    void swipeListChanged(int stored);
    // Swipes kept in memory because the database refused them, and the
    // failed store attempts, for the status bar.
    void swipeStoreStateChanged(int unstored, int failures);
    void doorListChanged();
    // The session has begun: the view fills its status bar and level rules.
    void signedInChanged();
    // The data module is about to go: grids on its connection must let go.
    void dataModuleClosing();
    // interfacePane() changed (the forwarding service did not start).
    void interfacePaneChanged();
    // A log writer stopped writing (once per run of failures): lines are
    // being lost; the text names the file and what to do.
    void logFailed(const QString& text);

private:
    void step(const QString& name);
    void purgeHistory();
    void loadDoorList();
    void startForwarding();
    void reportSettingsStart();
    void watchLogs();
    bool migrateOldDatabase();
    void makeDailyBackup();

    StationSetup m_setup;
    DataLocation m_location;
    std::function<void(const QString&)> m_observer;
    SystemInfo m_settings;
    SettingsStartResult m_settingsStart;
    std::unique_ptr<TDataModule1> m_db;
    std::unique_ptr<TssnRWLogFile> m_opLog;
    std::unique_ptr<TssnRWLogFile> m_debugLog;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<RegistryChanged> m_registryChanged;
    std::unique_ptr<RegistryRoutes> m_routes;
    std::unique_ptr<UdpForwarder> m_ownForwarding;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<AckWait> m_ackWait;
    std::unique_ptr<SwipeIntake> m_intake;
    ConsoleWork m_work;
    std::unique_ptr<DeskContext> m_context;
    SignedInOperator m_operator;
    QDateTime m_signedInAt;
    QString m_versionText;
    QString m_error;
    DoorList m_doorList;
    InterfacePane m_pane = InterfacePane::Udp;
    bool m_linkUp = false;
    bool m_created = false;
    bool m_started = false;
    bool m_shutDown = false;
    bool m_signInLost = false;
    DailyBackupResult m_dailyBackup;
};

} // namespace desk
