#pragma once

#include "link/DownloadRun.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace desk {

class AckWait;
class TDataModule1;
class TssnRWLogFile;

struct SweepResult {
    int expiredCards = 0; // expired cards that still had authorisations in force
    int failed = 0; // of those, cards whose withdrawal the database refused (reported)
};

// Run when the main window is shown: every authorisation of a card whose
// expiry day is before `today` is withdrawn. A card without an expiry date
// does not expire. A withdrawal is new to the door hosts, so it is pending
// until they acknowledge it.
SweepResult ExpiredSweep(TDataModule1& dm, const QDate& today);

// A withdrawal not yet acknowledged by its door host.
struct BlacklistRow {
    QString CardID;
    int DongHao = 0;
    int DanYuanHao = 0;
};

bool HasPendingBlacklist(TDataModule1& dm);
// Rows with DelFlag true and DownloadFlag false, in the table's own order.
QList<BlacklistRow> PendingBlacklist(TDataModule1& dm);

struct BlacklistReport {
    bool refused = false; // nothing done: see refusalText
    QString refusalText;
    QList<BlacklistRow> rows; // the run's own copy, indexed by step id
    // Rows not sent: no card number, or a building or unit that no packed
    // byte carries (ids into `rows`); they stay pending.
    QList<int> unsendable;
    DownloadReport download;
    int marked = 0; // rows marked acknowledged afterwards
};

inline const QString kBlacklistBusyText = QStringLiteral("正在与门口主机通信，请等当前操作完成后再下传黑名单卡");

// The blacklist download ("下传黑名单卡"): one delete command per pending
// row through the download engine with the blacklist policy, then the rows
// their hosts acknowledged are marked done; the others stay pending.
// Refused, without reading or sending anything, while `busy` says another
// piece of work talks to the door hosts, or while a run of this object is
// under way (its waits run the event loop).
class BlacklistDownload final {
public:
    BlacklistDownload(
        TDataModule1& dm, AckWait& wait, std::function<bool()> busy = {}, const TssnRWLogFile* debugLog = nullptr);

    BlacklistReport run(DownloadObserver* observer = nullptr);

private:
    TDataModule1& m_dm;
    AckWait& m_wait;
    std::function<bool()> m_busy;
    const TssnRWLogFile* m_debugLog;
    bool m_running = false;
};

} // namespace desk
