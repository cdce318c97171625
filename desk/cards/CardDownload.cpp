#include "CardDownload.h"

#include "Cards.h"
#include "data/DataModule.h"
#include "data/RowCondition.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"

namespace desk {

namespace {

DownloadStep stepFor(const CardNumber& card, const CardDoorRow& row, int id)
{
    DownloadStep s;
    s.id = id;
    s.building = row.building;
    s.unit = row.unit;
    s.payload = CardCommand(row.delFlag ? kCommandCardDelete : kCommandCardAdd, card, QString::number(row.building),
        QString::number(row.unit));
    s.alreadyDone = row.downloadFlag;
    return s;
}

bool endsDownload(const DownloadReport& report)
{
    return report.end != RunEnd::Completed;
}

} // namespace

CardSteps BuildCardSteps(
    const CardNumber& card, const QList<CardDoorRow>& authorised, const QList<CardDoorRow>& withdrawn)
{
    CardSteps s;
    for (const CardDoorRow& row : authorised) {
        s.adds.append(stepFor(card, row, static_cast<int>(s.rows.size())));
        s.rows.append(row);
    }
    for (const CardDoorRow& row : withdrawn) {
        s.deletes.append(stepFor(card, row, static_cast<int>(s.rows.size())));
        s.rows.append(row);
    }
    return s;
}

bool ApplyDownloadReport(TDataModule1& db, const CardSteps& steps, const DownloadReport& report, bool tell)
{
    QList<CardDoorRow> marked;
    for (const int id : report.acknowledgedIds) {
        if (id >= 0 && id < steps.rows.size())
            marked.append(steps.rows[id]);
    }
    if (marked.isEmpty())
        return true;
    QString error;
    const bool stored = InOneTransaction(
        db,
        [&](QString* why) {
            for (const CardDoorRow& row : std::as_const(marked)) {
                if (!db.Exec(MarkDownloadedStatement(),
                        MarkDownloadedParams(row.cardId, row.building, row.unit, row.delFlag), why))
                    return false;
            }
            return true;
        },
        &error);
    if (stored)
        return true;
    if (const TssnRWLogFile* log = db.operationLog()) {
        log->Write(kMarksNotSavedText);
        log->Write(error);
    }
    if (tell)
        prompt().warning(kMarksNotSavedText, PromptButtons::Ok);
    return false;
}

void ApplyAfterDownload(TDataModule1& db, const CardSteps& steps, const DownloadReport& deletes, AfterDownload choice)
{
    if (choice == AfterDownload::KeepAll)
        return;
    QString error;
    const bool stored = InOneTransaction(
        db,
        [&](QString* why) {
            for (const int id : deletes.acknowledgedIds) {
                if (id < 0 || id >= steps.rows.size() || !steps.rows[id].delFlag)
                    continue;
                const CardDoorRow& row = steps.rows[id];
                // Still withdrawn and acknowledged: a row restored during the wait stays.
                if (!db.Exec(QStringLiteral("delete from CardidNDoor where CardID = :CardID and DongHao = :DongHao "
                                            "and DanYuanHao = :DanYuanHao and DelFlag = true and DownloadFlag = true"),
                        { { QStringLiteral("CardID"), row.cardId }, { QStringLiteral("DongHao"), row.building },
                            { QStringLiteral("DanYuanHao"), row.unit } },
                        why))
                    return false;
            }
            return true;
        },
        &error);
    if (!stored) {
        if (const TssnRWLogFile* log = db.operationLog())
            log->Write(error);
    }
}

CardDownloadResult DownloadCardLists(UserCardLists& lists, DownloadRun& run, DownloadFilter filter, AfterDownload after,
    DownloadObserver* authorisedObserver, DownloadObserver* withdrawnObserver)
{
    CardDownloadResult result;
    if (!lists.card()) {
        result.message = kNoCardText;
        return result;
    }
    const CardNumber card = *lists.card();
    if (filter == DownloadFilter::All)
        lists.resetDownloadFlags();
    else
        lists.reload();

    // Every unit must fit its byte before anything of this card is sent.
    for (const QList<CardDoorRow>* list : { &lists.authorised(), &lists.withdrawn() }) {
        for (const CardDoorRow& row : *list) {
            if (const QString text = UnitRangeText({ row.building, row.unit }); !text.isEmpty()) {
                result.message = text;
                return result;
            }
        }
    }

    const CardSteps steps = BuildCardSteps(card, lists.authorised(), lists.withdrawn());
    result.ran = true;
    result.adds = run.run(steps.adds, kCardListPolicy, authorisedObserver);
    const bool addsStored = ApplyDownloadReport(lists.db(), steps, result.adds);
    if (!endsDownload(result.adds)) {
        pacer().sleep(kBetweenListsMs);
        result.deletes = run.run(steps.deletes, kCardListPolicy, withdrawnObserver);
        // The operator has been told once already.
        ApplyDownloadReport(lists.db(), steps, result.deletes, addsStored);
    }
    if (result.adds.end == RunEnd::Refused)
        result.message = result.adds.refusalText;
    else if (result.deletes.end == RunEnd::Refused)
        result.message = result.deletes.refusalText;
    ApplyAfterDownload(lists.db(), steps, result.deletes, after);
    lists.reload();
    return result;
}

CardDownloadResult DownloadChosenRow(
    UserCardLists& lists, DownloadRun& run, const std::optional<DoorUnit>& chosen, DownloadObserver* observer)
{
    CardDownloadResult result;
    if (!lists.card()) {
        result.message = kNoCardText;
        return result;
    }
    if (!chosen) {
        result.message = kNoChosenRowText;
        return result;
    }
    const CardNumber card = *lists.card();
    // The row as it stands now, not as the list showed it when clicked.
    const CardDoorRows rows = LoadCardDoors(lists.db(), card.text());
    std::optional<CardDoorRow> row;
    for (const CardDoorRow& r : rows.rows) {
        if (r.building == chosen->building && r.unit == chosen->unit)
            row = r;
    }
    if (!row) {
        result.message = kNoChosenRowText;
        return result;
    }
    if (const QString text = UnitRangeText(*chosen); !text.isEmpty()) {
        result.message = text;
        return result;
    }
    CardDoorRow sent = *row;
    sent.downloadFlag = false; // the operator asked for this row: always sent
    CardSteps steps = BuildCardSteps(card, sent.delFlag ? QList<CardDoorRow> {} : QList { sent },
        sent.delFlag ? QList { sent } : QList<CardDoorRow> {});
    result.ran = true;
    const DownloadReport report = run.run(sent.delFlag ? steps.deletes : steps.adds, kSingleRowPolicy, observer);
    (sent.delFlag ? result.deletes : result.adds) = report;
    if (report.end == RunEnd::Refused)
        result.message = report.refusalText;
    if (report.acknowledgedIds.isEmpty() && !report.sentIds.isEmpty())
        SetDownloadFlag(lists.db(), sent.cardId, sent.building, sent.unit, false);
    ApplyDownloadReport(lists.db(), steps, report);
    lists.reload();
    return result;
}

} // namespace desk
