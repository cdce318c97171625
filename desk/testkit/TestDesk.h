#pragma once

#include "context/ConsoleWork.h"
#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "operators/Operators.h"
#include "registry/RegistryChanged.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "testkit/FakeService.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace desk {
class AckWait;
class DeviceLink;
class RegistryRoutes;
class TssnRWLogFile;
class UdpForwarder;
namespace sim {
class DoorSim;
struct SimHost;
} // namespace sim
} // namespace desk

namespace desk::testkit {

struct TestDeskOptions {
    // The signed-in operator's level (code "0001").
    int level = 3;
    // True: the link runs the real forwarding service on loopback against
    // doorsim, each converter on its own 127.x.y.N; false: frames go to an
    // in-memory FakeService.
    bool doorsim = false;
    // The grants of the installed pacer: requested / divisor, at least floorMs.
    int pacerDivisor = 100;
    int pacerFloorMs = 0;
};

// A station without its main window, for window and engine tests: a scratch
// database made by the real schema and upgrade, operation and debug logs and
// the user settings in a temporary folder, a scripted prompt and a short
// pacer installed for the desk's lifetime, the one acknowledged wait over the
// link, the routes following the registers, and the DeskContext every window
// takes. Check error() first.
class TestDesk final {
public:
    explicit TestDesk(TestDeskOptions options = {});
    ~TestDesk();
    TestDesk(const TestDesk&) = delete;
    TestDesk& operator=(const TestDesk&) = delete;

    // Empty when the desk is ready; otherwise why it is not.
    const QString& error() const { return m_error; }

    DeskContext& context() { return *m_context; }
    TDataModule1& db() { return m_db; }
    ScriptedPrompt& prompt() { return m_prompt; }
    TestPacer& pacer() { return m_pacer; }
    SignedInOperator& signedIn() { return m_operator; }
    SystemInfo& settings() { return m_settings; }
    StationOptions& options() { return m_options; }
    ConsoleWork& work() { return m_work; }
    RegistryChanged& registryChanged() { return m_registryChanged; }
    TssnRWLogFile& operationLog() { return *m_opLog; }
    TssnRWLogFile& debugLog() { return *m_debugLog; }
    DeviceLink& link() { return *m_link; }
    AckWait& ackWait() { return *m_ack; }

    // A path inside the desk's scratch folder.
    QString path(const QString& name) const;
    // Runs one statement with bound values; false (and a gtest failure
    // naming it) when it fails.
    bool exec(const QString& statement, const SqlParams& values = {});
    // The text written to the operation log so far.
    QString operationLogText() const;

    // Registers door host building-unit behind converter `converter` (1 to
    // 254): its DefaultIP row (once per converter), its DoorIP row through the
    // register, so the routes follow, and with doorsim the simulated host.
    bool addDoorHost(int building, int unit, int converter = 1);
    // The loopback address of a converter number.
    QHostAddress converterAddress(int converter) const;

    // With doorsim only.
    sim::DoorSim& sim();
    sim::SimHost* host(int building, int unit);
    // Without doorsim only.
    FakeService& fake() { return m_fake; }

private:
    bool startLoopback();

    QString m_error;
    TestDeskOptions m_settingsOfDesk;
    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
    TestPacer m_pacer;
    ScopedPacer m_pacerInstall { m_pacer };
    QTemporaryDir m_dir;
    // With DESK_TESTDESK_ENGINE=PostgreSQL (and a test server given) the
    // desk's database is a scratch database on the server instead of a file.
    test::PgTestServer m_server;
    TDataModule1 m_db;
    std::unique_ptr<TssnRWLogFile> m_opLog;
    std::unique_ptr<TssnRWLogFile> m_debugLog;
    FakeService m_fake;
    std::unique_ptr<sim::DoorSim> m_sim;
    std::unique_ptr<RegistryRoutes> m_routes;
    std::unique_ptr<UdpForwarder> m_forwarder;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<AckWait> m_ack;
    SystemInfo m_settings;
    StationOptions m_options;
    SignedInOperator m_operator;
    ConsoleWork m_work;
    RegistryChanged m_registryChanged;
    std::unique_ptr<DeskContext> m_context;
    quint8 m_net = 0; // 127.<net>.<desk>.<converter number>
    quint8 m_deskOctet = 0;
    QHash<int, int> m_simConverters; // converter number -> doorsim's index
    QList<int> m_converters;
    quint16 m_converterPort = 0;
};

} // namespace desk::testkit
