#include "ExpiredSweep.h"

#include "cards/CardDoorState.h"
#include "cards/CardNumber.h"
#include "cards/Cards.h"
#include "data/DataModule.h"

namespace desk {

SweepResult ExpiredSweep(TDataModule1& dm, const QDate& today)
{
    // Only cards with authorisations still in force: a card withdrawn at an
    // earlier start costs nothing again.
    const SqlRows cards = dm.Query(
        QStringLiteral("select z.CardID, z.ExpDate from ZhuHuCard z where z.ExpDate is not null and exists "
                       "(select 1 from CardidNDoor c where c.CardID = z.CardID and c.DelFlag = false) order by z.idx"));
    SweepResult result;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (!CardExpiredOn(CardExpiry(cards.value(i, QStringLiteral("ExpDate"))), today))
            continue;
        ++result.expiredCards;
        // Withdrawing a row changes what its door host must hold, so the
        // host's earlier acknowledgement no longer stands (the one DelFlag
        // rule): the row becomes pending for the blacklist download.
        if (!SetCardDoorStateAll(dm, cards.value(i, QStringLiteral("CardID")).toString(), true))
            ++result.failed;
    }
    return result;
}

namespace {

const QString kPending = QStringLiteral("from CardidNDoor where DelFlag = true and DownloadFlag = false");

} // namespace

bool HasPendingBlacklist(TDataModule1& dm)
{
    return !dm.Query(QStringLiteral("select top 1 CardID ") + kPending).isEmpty();
}

QList<BlacklistRow> PendingBlacklist(TDataModule1& dm)
{
    const SqlRows rows = dm.Query(QStringLiteral("select CardID, DongHao, DanYuanHao ") + kPending);
    QList<BlacklistRow> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        out.append({ rows.value(i, QStringLiteral("CardID")).toString(),
            rows.value(i, QStringLiteral("DongHao")).toInt(), rows.value(i, QStringLiteral("DanYuanHao")).toInt() });
    }
    return out;
}

BlacklistDownload::BlacklistDownload(
    TDataModule1& dm, AckWait& wait, std::function<bool()> busy, const TssnRWLogFile* debugLog)
    : m_dm(dm)
    , m_wait(wait)
    , m_busy(std::move(busy))
    , m_debugLog(debugLog)
{
}

BlacklistReport BlacklistDownload::run(DownloadObserver* observer)
{
    BlacklistReport report;
    if (m_running || (m_busy && m_busy())) {
        report.refused = true;
        report.refusalText = kBlacklistBusyText;
        return report;
    }
    m_running = true;
    report.rows = PendingBlacklist(m_dm);
    QList<DownloadStep> steps;
    for (int id = 0; id < report.rows.size(); ++id) {
        const BlacklistRow& row = report.rows.at(id);
        // A row the engine would refuse must not hold back the others.
        const std::optional<CardNumber> card = CardNumber::parse(row.CardID);
        if (!card || !FitsPackedByte(row.DongHao) || !FitsPackedByte(row.DanYuanHao)) {
            report.unsendable.append(id);
            continue;
        }
        DownloadStep step;
        step.id = id;
        step.building = row.DongHao;
        step.unit = row.DanYuanHao;
        step.payload
            = CardCommand(kCommandCardDelete, *card, QString::number(row.DongHao), QString::number(row.DanYuanHao));
        steps.append(step);
    }
    DownloadRun engine(m_wait, m_debugLog);
    report.download = engine.run(steps, kBlacklistPolicy, observer);
    for (const int id : std::as_const(report.download.acknowledgedIds)) {
        const BlacklistRow& row = report.rows.at(id);
        // Still withdrawn: a card authorised again meanwhile has a new state
        // its host has not seen.
        if (MarkDownloaded(m_dm, row.CardID, row.DongHao, row.DanYuanHao, true))
            ++report.marked;
    }
    m_running = false;
    return report;
}

} // namespace desk
