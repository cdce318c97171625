// Arbitrary report bytes through the one swipe reader into the swipe intake:
// every report that carries a card number gives exactly one stored row, one
// too short for it gives none, and nothing crashes.
#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "link/Frame.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "testkit/TestPacer.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Answers at once, so an error box raised by some input cannot hold up the run.
class SilentPrompt final : public desk::Prompt {
public:
    desk::PromptAnswer ask(const desk::PromptRequest&) override { return desk::PromptAnswer::Abort; }
};

// One station serves all inputs, so rows and scheduled withdrawals carry over from one input to
// the next. Link and intake are pointers because they are made only once the database is open and
// has its schema.
struct Station {
    QCoreApplication* app = nullptr;
    QTemporaryDir dir;
    desk::TDataModule1 db;
    desk::NoForwarder service;
    desk::DeviceLink* link = nullptr;
    desk::SwipeIntake* intake = nullptr;
    desk::TestPacer pacer { 1000000 };
    SilentPrompt prompt;
    // Reports accepted so far; the table is not emptied between inputs.
    qint64 rows = 0;
};

Station* g_station = nullptr;

// Gives -1 when the query returns nothing, which no expected count can equal, so a failed query
// ends the run too.
qint64 rowCount(desk::TDataModule1& db)
{
    const desk::SqlRows rows = db.Query(QStringLiteral("select count(*) as n from HistReadCard"));
    return rows.isEmpty() ? -1 : rows.value(0, QStringLiteral("n")).toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QCoreApplication keeps references to these for its whole life, so they are static. Only the
    // program name is passed on, without the fuzzer's own options.
    static int appArgc = 1;
    static char* appArgv[] = { (*argv)[0], nullptr };
    (void)argc;
    g_station = new Station;
    g_station->app = new QCoreApplication(appArgc, appArgv);
    desk::installPacer(&g_station->pacer);
    desk::installPrompt(&g_station->prompt);
    if (!g_station->db.open(g_station->dir.filePath(QStringLiteral("MyData.GRes"))).ok)
        std::abort();
    g_station->db.UpgradeSchema();
    // Registered cards, one of them expired, so that some inputs schedule a
    // withdrawal.
    if (!g_station->db.Exec(
            QStringLiteral("insert into ZhuHuCard (CardID, XinMing, ExpDate) values ('0000000001', 'a', :e), "
                           "('0000000002', null, null)"),
            { { QStringLiteral("e"), QDate(2000, 1, 1) } }))
        std::abort();
    g_station->link = new desk::DeviceLink(&g_station->service, nullptr);
    g_station->intake = new desk::SwipeIntake(g_station->db, *g_station->link, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Station& s = *g_station;
    const QByteArray report(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    desk::SwipeReport swipe;
    if (desk::ParseSwipeReport(report, &swipe)) {
        s.intake->onSwipeReported(swipe);
        ++s.rows;
    }
    // Lets timers that are due fire, so that the withdrawal code runs as well.
    QCoreApplication::processEvents();
    // Compares running totals: after five accepted reports there have to be exactly five rows, so
    // a lost row and a surplus one both stop the run.
    if (rowCount(s.db) != s.rows)
        std::abort();
    return 0;
}
