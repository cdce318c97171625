#pragma once

#include "data/DataModule.h"
#include "testkit/PgTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace desk::test {

// Two stations' data modules on one database, for the tests of what two
// operators do to the same record: one SQLite file opened twice, or one
// scratch database on the PostgreSQL test server. Both are made by the real
// creation script and upgrade.
class TwoStations {
public:
    // False (with the reason) when the database cannot be had; on the server
    // `skip` says there is no server to test against.
    bool open(dialect::SqlEngine engine, QString* error, bool* skip = nullptr)
    {
        if (skip)
            *skip = false;
        if (engine == dialect::SqlEngine::PostgreSQL) {
            if (!PgTestServer::admin()) {
                if (skip)
                    *skip = true;
                return false;
            }
            const auto options = m_server.scratch(error);
            if (!options)
                return false;
            m_options = *options;
            for (TDataModule1& db : m_db) {
                const OpenResult r = db.openServer(*options);
                if (!r.ok) {
                    *error = r.error;
                    return false;
                }
                db.UpgradeSchema();
            }
            return true;
        }
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no scratch folder");
            return false;
        }
        for (TDataModule1& db : m_db) {
            const OpenResult r = db.open(m_dir.filePath(QStringLiteral("MyData.GRes")));
            if (!r.ok) {
                *error = r.error;
                return false;
            }
            db.UpgradeSchema();
        }
        return true;
    }

    // The first station again, through a relay on loopback `port` in front
    // of the server (LoopbackCut), with replies waited for `replySeconds`.
    bool reopenFirstThrough(int port, int replySeconds = 2)
    {
        DatabaseOptions o = m_options;
        o.host = QStringLiteral("127.0.0.1");
        o.port = port;
        o.replyTimeoutSeconds = replySeconds;
        o.connectTimeoutSeconds = replySeconds;
        m_db[0].close();
        return m_db[0].openServer(o).ok;
    }

    TDataModule1& first() { return m_db[0]; }
    TDataModule1& second() { return m_db[1]; }
    // The server database both use (only on the server).
    const DatabaseOptions& serverOptions() const { return m_options; }

private:
    QTemporaryDir m_dir;
    PgTestServer m_server;
    DatabaseOptions m_options;
    std::array<TDataModule1, 2> m_db;
};

// The test's two stations, opened for the engine of the test's parameter;
// skips the test without a server.
#define DESK_OPEN_TWO_STATIONS(stations, engine)                                                                       \
    do {                                                                                                               \
        QString openError_;                                                                                            \
        bool skip_ = false;                                                                                            \
        if (!(stations).open((engine), &openError_, &skip_)) {                                                         \
            if (skip_)                                                                                                 \
                GTEST_SKIP() << ::desk::test::PgTestServer::kSkipReason;                                               \
            FAIL() << openError_.toStdString();                                                                        \
        }                                                                                                              \
    } while (false)

} // namespace desk::test
