// Two stations taking in swipes at once on one PostgreSQL database on
// loopback, each in a thread of its own with its own data module and swipe
// intake (the holder's look-ups, then the batch stored in one transaction,
// as a dispatch batch of ten is), against two plain libpq clients inserting
// the same rows in the same shape at the same time: one transaction per
// batch of ten, a prepared insert of the intake's columns, synchronous
// commits. Needs DESK_PG_TEST; `deskbench pg-two-stations`.
#include "Bench.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "data/PgLink.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "testkit/PgTestServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr int kBatch = 10;
constexpr int kStations = 2;
// Cards 0 .. kRegistered-1 are in the card register; the swipes alternate
// between registered and unknown cards.
constexpr int kRegistered = 10'000;

QList<desk::SwipeReport> reports(int station, int first)
{
    QList<desk::SwipeReport> batch;
    for (int i = 0; i < kBatch; ++i) {
        const int n = first + i;
        desk::SwipeReport r;
        r.building = static_cast<quint8>(1 + station);
        r.unit = 1;
        r.card = static_cast<quint32>(n % 2 == 0 ? n % kRegistered : 0x20000000 + n);
        r.verdict = 1;
        batch.append(r);
    }
    return batch;
}

// Each station's `work` in a thread of its own. A thread first makes what
// it needs (its connection, its records) and returns the timed part; the
// timed parts start together. The wall time of those in milliseconds.
using Timed = std::function<bool()>;
double together(const std::function<Timed(int)>& prepare, bool* ok)
{
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::array<bool, kStations> done {};
    std::vector<std::thread> threads;
    for (int s = 0; s < kStations; ++s) {
        threads.emplace_back([&, s] {
            const Timed work = prepare(s);
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            done[static_cast<size_t>(s)] = work && work();
        });
    }
    while (ready.load() < kStations)
        std::this_thread::yield();
    QElapsedTimer t;
    t.start();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    *ok = std::all_of(done.begin(), done.end(), [](bool b) { return b; });
    return ms;
}

// One station: its own module on the server and its own intake, fed the
// reports of `batches` dispatch batches. The module and intake live in the
// station's thread.
struct Station {
    desk::TDataModule1 dm;
    desk::DeviceLink link { nullptr, nullptr };
    std::unique_ptr<desk::SwipeIntake> intake;
    QList<QList<desk::SwipeRecord>> records; // for the store alone
    qint64 stored = 0;

    bool open(const desk::DatabaseOptions& options)
    {
        if (!dm.openServer(options).ok)
            return false;
        intake = std::make_unique<desk::SwipeIntake>(dm, link, nullptr);
        QObject::connect(
            intake.get(), &desk::SwipeIntake::swipeListChanged, intake.get(), [this](int n) { stored += n; });
        return true;
    }
    bool takeIn(int s, int batches)
    {
        for (int b = 0; b < batches; ++b)
            intake->onSwipesReported(reports(s, b * kBatch));
        return intake->unstoredSwipes() == 0 && intake->storeFailures() == 0;
    }
    bool store()
    {
        for (const QList<desk::SwipeRecord>& batch : std::as_const(records)) {
            if (desk::StoreSwipes(dm, batch) != batch.size())
                return false;
        }
        return true;
    }
};

// One plain client: the rows the intake stores, with what its look-ups
// found, in the same transactions.
bool plainClient(const QByteArray& conninfo, int s, int batches)
{
    PGconn* conn = PQconnectdb(conninfo.constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    const auto command = [&](PGresult* r) {
        ok = ok && r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    };
    if (ok) {
        command(PQexec(conn, "set synchronous_commit = on"));
        command(PQprepare(conn, "swipe",
            "insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, FangHao, XinMing, DongHao, "
            "DanYuanHao, ExpDate, SwipeKey, StationName) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
            "on conflict (SwipeKey) do nothing",
            12, nullptr));
    }
    const QDateTime start(QDate(2026, 6, 1), QTime(12, 0, 0));
    qint64 sequence = 0; // the key's running part, as the intake's
    for (int b = 0; ok && b < batches; ++b) {
        command(PQexec(conn, "BEGIN"));
        for (const desk::SwipeReport& r : reports(s, b * kBatch)) {
            const bool registered = r.card < kRegistered;
            const QByteArray values[12] = {
                registered ? QStringLiteral("注册卡").toUtf8() : QStringLiteral("有效卡").toUtf8(),
                start.addSecs(b).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8(),
                desk::SwipeCardNumberText(r.card).toUtf8(),
                QByteArray::number(r.building),
                QByteArray::number(r.unit),
                registered ? QByteArray("101") : QByteArray("0"),
                registered ? u"住户%1"_s.arg(r.card).toUtf8() : QByteArray("Null"),
                registered ? QByteArray("1") : QByteArray("0"),
                registered ? QByteArray("1") : QByteArray("0"),
                QByteArray("2027-12-31 00:00:01"),
                QByteArray("plain-") + QByteArray::number(s) + '-' + QByteArray::number(sequence++),
                QByteArray("plain-") + QByteArray::number(s),
            };
            std::array<const char*, 12> pointers {};
            for (size_t i = 0; i < pointers.size(); ++i)
                pointers[i] = values[i].constData();
            command(PQexecPrepared(conn, "swipe", 12, pointers.data(), nullptr, nullptr, 0));
        }
        command(PQexec(conn, "COMMIT"));
    }
    PQfinish(conn);
    return ok;
}

void run()
{
    if (!desk::test::PgTestServer::admin()) {
        deskbench::note(u"pg-two-stations: skipped, no DESK_PG_TEST server"_s);
        return;
    }
    const int perStation = std::max(kBatch * 10, static_cast<int>(10'000 * deskbench::scale()) / kBatch * kBatch);
    const int batches = perStation / kBatch;
    desk::test::PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    {
        desk::TDataModule1 dm;
        if (!options || !dm.openServer(*options).ok) {
            deskbench::note(u"pg-two-stations: no scratch database: "_s + error);
            return;
        }
        dm.UpgradeSchema();
    }
    const QString fill = u"insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, ExpDate) "
                         "select 1, 1, 101, lpad(i::text, 10, '0'), '住户' || i, '2027-12-31 00:00:00' "
                         "from generate_series(0, %1) as i"_s.arg(kRegistered - 1);
    // A database in use has its planner statistics (the server gathers them
    // after enough changes); without them every look-up is planned anew.
    if (!server.exec(*options, fill, &error) || !server.exec(*options, u"analyze"_s, &error)) {
        deskbench::note(u"pg-two-stations: cannot fill: "_s + error);
        return;
    }
    deskbench::note(u"%1 stations, %2 swipes each, batches of %3"_s.arg(kStations).arg(perStation).arg(kBatch));

    std::array<std::unique_ptr<Station>, kStations> stations;
    bool ok = false;
    const double stationsMs = together(
        [&](int s) -> Timed {
            auto& station = stations[static_cast<size_t>(s)];
            station = std::make_unique<Station>();
            if (!station->open(*options))
                return {};
            return [&station, s, batches] { return station->takeIn(s, batches); };
        },
        &ok);
    if (!ok || stations[0]->stored + stations[1]->stored != qint64(kStations) * perStation) {
        deskbench::note(u"pg-two-stations: a station did not store every swipe"_s);
        return;
    }
    const double storeMs = together(
        [&](int s) -> Timed {
            Station& station = *stations[static_cast<size_t>(s)];
            const QDateTime now(QDate(2026, 6, 1), QTime(12, 0, 0));
            station.records.clear();
            for (int b = 0; b < batches; ++b) {
                const QList<desk::SwipeReport> batch = reports(s, b * kBatch);
                station.records.append(desk::ReadSwipes(station.dm, batch, QList<QDateTime>(batch.size(), now)));
            }
            return [&station] { return station.store(); };
        },
        &ok);
    if (!ok) {
        deskbench::note(u"pg-two-stations: a store failed"_s);
        return;
    }

    const desk::pg::ServerAddress a = desk::test::PgTestServer::address(*options);
    const QByteArray conninfo = "host=" + a.host.toUtf8() + " port=" + QByteArray::number(a.port) + " dbname="
        + a.database.toUtf8() + " user=" + a.user.toUtf8() + " passfile=" + QFile::encodeName(a.passwordFile);
    const double plainMs = together(
        [&](int s) -> Timed { return [&conninfo, s, batches] { return plainClient(conninfo, s, batches); }; }, &ok);
    if (!ok) {
        deskbench::note(u"pg-two-stations: a plain client failed"_s);
        return;
    }
    const double rows = double(kStations) * perStation;
    const double stationRate = rows * 1000.0 / stationsMs;
    const double plainRate = rows * 1000.0 / plainMs;
    deskbench::report(u"pg two stations: swipes taken in and stored"_s, stationRate, u"rows/s"_s);
    deskbench::report(u"pg two stations: same rows by two plain clients"_s, plainRate, u"rows/s"_s);
    deskbench::report(
        u"pg two stations: the stores alone (look-ups made before)"_s, rows * 1000.0 / storeMs, u"rows/s"_s);
    deskbench::report(u"pg two stations: stations / plain (goal >= 50)"_s, 100.0 * stationRate / plainRate, u"%"_s);
}

const deskbench::Registrar registrar("pg-two-stations", run);

} // namespace
