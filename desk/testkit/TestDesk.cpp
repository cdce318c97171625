/*
 * Builds a working station in a scratch folder: database, logs, operator, routes, link and
 * acknowledged wait, tied together in one DeskContext. The link talks either to an in-memory fake
 * or, on loopback, through the real forwarder to a simulator. A database or link that fails to
 * start ends construction with the reason in m_error, and nothing after that point is built.
 * addDoorHost() keeps the database, the routes and the simulator in step, since a frame reaches
 * its host only when all three know it.
 */
#include "TestDesk.h"

#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "registry/DoorHostRegister.h"
#include "registry/UnitAddress.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "sim/DoorSim.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace desk::testkit {

namespace {

// Each desk of a test process takes its own 127.<net>.<desk>.0/24, so tests
// that run side by side never share a converter's address and port.
quint8 NextDeskNumber()
{
    // Numbers run from 1 to 250 and then start over: the 251st desk of a process gets 1 again.
    static int next = 0;
    return static_cast<quint8>(1 + (next++ % 250));
}

} // namespace

TestDesk::TestDesk(TestDeskOptions options)
    : m_settingsOfDesk(options)
    , m_pacer(options.pacerDivisor, options.pacerFloorMs)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no scratch folder");
        return;
    }
    // This path is process-wide and applies to QSettings objects made after it, so the latest desk
    // decides where user-scope INI settings go.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    OpenResult opened;
    // The engine variable alone is not enough: without a test server the desk falls back to the
    // file database.
    if (qEnvironmentVariable("DESK_TESTDESK_ENGINE") == QStringLiteral("PostgreSQL") && test::PgTestServer::admin()) {
        QString error;
        const auto scratch = m_server.scratch(&error);
        opened = scratch ? m_db.openServer(*scratch) : OpenResult { false, false, error };
    } else {
        opened = m_db.open(path(QStringLiteral("MyData.GRes")));
    }
    if (!opened.ok) {
        m_error = QStringLiteral("database: ") + opened.error;
        return;
    }
    m_db.UpgradeSchema();
    m_opLog = std::make_unique<TssnRWLogFile>(path(QStringLiteral("Log")));
    m_debugLog = std::make_unique<TssnRWLogFile>(path(QStringLiteral("Debug")));
    m_operator.OptCode = QStringLiteral("0001");
    m_operator.OptName = QStringLiteral("管理员");
    m_operator.OptLevel = options.level;
    m_routes = std::make_unique<RegistryRoutes>(m_db);
    // Following starts before any host is registered, so the changes made by addDoorHost() reach
    // the routes.
    m_routes->follow(m_registryChanged);
    if (options.doorsim) {
        if (!startLoopback())
            return;
    } else {
        m_link = std::make_unique<DeviceLink>(&m_fake, m_debugLog.get());
        if (!m_link->start()) {
            m_error = QStringLiteral("the fake link did not start");
            return;
        }
    }
    m_ack = std::make_unique<AckWait>(*m_link);
    // Built last because it needs the link and the wait; after an early return the context is
    // still null.
    m_context = std::make_unique<DeskContext>(DeskContext {
        m_db, *m_link, *m_ack, *m_opLog, *m_debugLog, m_settings, m_options, m_operator, m_work, m_registryChanged });
}

TestDesk::~TestDesk()
{
    // Both stop before any member is destroyed, the link first, so it is not left running against
    // a stopped simulator.
    if (m_link)
        m_link->stop();
    if (m_sim)
        m_sim->stop();
}

bool TestDesk::startLoopback()
{
    // The process id picks the second octet, from 20 to 219: id 4321 gives 20 + 121 = 141.
    m_net = static_cast<quint8>(20 + QCoreApplication::applicationPid() % 200);
    const quint8 desk = NextDeskNumber();
    m_converterPort = 0;
    {
        // Binding to port 0 lets the system pick a free port. The inner scope closes the probe,
        // which frees the port for the simulated converters; they share the number, each on its
        // own address.
        QUdpSocket probe;
        const QHostAddress first(QStringLiteral("127.%1.%2.1").arg(m_net).arg(desk));
        if (!probe.bind(first, 0)) {
            m_error = QStringLiteral("cannot bind ") + first.toString();
            return false;
        }
        m_converterPort = probe.localPort();
    }
    m_deskOctet = desk;
    m_sim = std::make_unique<sim::DoorSim>();
    m_forwarder = std::make_unique<UdpForwarder>(
        UdpForwarderConfig { 0, m_converterPort, QHostAddress(), QHostAddress(QHostAddress::LocalHost) },
        m_routes.get());
    m_link = std::make_unique<DeviceLink>(m_forwarder.get(), m_debugLog.get());
    if (!m_link->start()) {
        m_error = QStringLiteral("forwarding service: ") + m_forwarder->errorText();
        return false;
    }
    // The bound port can be asked for only once the link has started the forwarder.
    m_sim->setStation({ QHostAddress(QHostAddress::LocalHost), m_forwarder->boundPort() });
    return true;
}

QString TestDesk::path(const QString& name) const
{
    return m_dir.filePath(name);
}

bool TestDesk::exec(const QString& statement, const SqlParams& values)
{
    QString why;
    const bool ok = m_db.Exec(statement, values, &why);
    EXPECT_TRUE(ok) << statement.toStdString() << ": " << why.toStdString();
    return ok;
}

QString TestDesk::operationLogText() const
{
    QFile file(m_opLog->currentFile());
    return file.open(QIODevice::ReadOnly) ? fromGbk(file.readAll()) : QString();
}

QHostAddress TestDesk::converterAddress(int converter) const
{
    // Without doorsim both middle octets stay 0, so converter 2 is 127.0.0.2.
    return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(m_net).arg(m_deskOctet).arg(converter));
}

bool TestDesk::addDoorHost(int building, int unit, int converter)
{
    if (converter < 1 || converter > 254) {
        ADD_FAILURE() << "converter number " << converter;
        return false;
    }
    // Several hosts may share a converter; its row and its simulated twin are made for the first
    // of them only.
    if (!m_converters.contains(converter)) {
        const QHostAddress address = converterAddress(converter);
        const quint32 ip = address.toIPv4Address();
        if (!exec(QStringLiteral("insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu) values "
                                 "(:n, :a, :b, :c, :d, '')"),
                { { QStringLiteral("n"), converter }, { QStringLiteral("a"), (ip >> 24) & 0xFF },
                    { QStringLiteral("b"), (ip >> 16) & 0xFF }, { QStringLiteral("c"), (ip >> 8) & 0xFF },
                    { QStringLiteral("d"), ip & 0xFF } }))
            return false;
        m_converters.append(converter);
        if (m_sim) {
            m_simConverters.insert(converter, m_sim->addConverter({ address, m_converterPort }));
            QString why;
            if (!m_sim->start(&why)) {
                ADD_FAILURE() << why.toStdString();
                return false;
            }
        }
    }
    const RegistryResult added = AddDoorHost(m_db, { converter, building, unit, QString() }, &m_registryChanged);
    if (!added.ok()) {
        ADD_FAILURE() << "door host " << building << '-' << unit << ": " << added.message.toStdString();
        return false;
    }
    // PackedByte converts both numbers here and in host(), so a host is looked up by the same
    // values it was added with.
    if (m_sim
        && !m_sim->addHost(m_simConverters.value(converter), PackedByte(QString::number(building)),
            PackedByte(QString::number(unit)))) {
        ADD_FAILURE() << "doorsim host " << building << '-' << unit;
        return false;
    }
    return true;
}

sim::DoorSim& TestDesk::sim()
{
    EXPECT_TRUE(m_sim) << "a desk without doorsim";
    return *m_sim;
}

sim::SimHost* TestDesk::host(int building, int unit)
{
    return m_sim ? m_sim->host(PackedByte(QString::number(building)), PackedByte(QString::number(unit))) : nullptr;
}

} // namespace desk::testkit
