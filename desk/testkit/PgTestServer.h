#pragma once

#include "data/PgLink.h"
#include "shell/StationOptions.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace desk::test {

// The PostgreSQL server the tests may use: DESK_PG_TEST=host:port:db:user
// names it and a maintenance database to sign in to, DESK_PG_PASSFILE the
// password file for that user (scripts/pg-test-server.sh prints both). Each
// test gets a database of its own, dropped when it ends.
class PgTestServer {
public:
    static constexpr const char* kSkipReason
        = "no PostgreSQL test server given (DESK_PG_TEST=host:port:db:user, see scripts/pg-test-server.sh)";

    // The maintenance database's options; nullopt when no server is given.
    static std::optional<DatabaseOptions> admin()
    {
        const QStringList parts = qEnvironmentVariable("DESK_PG_TEST").split(u':');
        if (parts.size() != 4)
            return std::nullopt;
        DatabaseOptions o;
        o.engine = DatabaseOptions::Engine::PostgreSQL;
        o.host = parts[0];
        o.port = parts[1].toInt();
        o.name = parts[2];
        o.user = parts[3];
        o.passwordFile = qEnvironmentVariable("DESK_PG_PASSFILE");
        return o;
    }

    static pg::ServerAddress address(const DatabaseOptions& o) { return pg::AddressOf(o); }

    // Runs statements on the maintenance database.
    static bool adminExec(const QString& sql, QString* error = nullptr)
    {
        const auto o = admin();
        if (!o)
            return false;
        pg::Link link;
        QString e;
        const bool ok = link.connect(address(*o), &e) && link.simple(sql, &e);
        if (error)
            *error = e;
        return ok;
    }

    ~PgTestServer()
    {
        if (!m_name.isEmpty())
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }

    // A new, empty database; nullopt (and `error`) when it cannot be made.
    std::optional<DatabaseOptions> scratch(QString* error)
    {
        auto o = admin();
        if (!o)
            return std::nullopt;
        const QString name = QStringLiteral("desk_t_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->bounded(1u << 30));
        if (!adminExec(QStringLiteral("CREATE DATABASE %1").arg(name), error))
            return std::nullopt;
        m_name = name;
        o->name = name;
        return o;
    }

    // Statements on the scratch database, beside the module's connection.
    bool exec(const DatabaseOptions& o, const QString& sql, QString* error = nullptr) const
    {
        pg::Link link;
        QString e;
        const bool ok = link.connect(address(o), &e) && link.simple(sql, &e);
        if (error)
            *error = e;
        return ok;
    }

private:
    QString m_name;
};

} // namespace desk::test
