#include "BatchCards.h"

#include "Cards.h"
#include "data/DataModule.h"
#include "link/Frame.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"

namespace desk {

namespace {

bool truth(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

std::optional<int> packedNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return t.toInt();
}

DownloadStep batchStep(const DoorUnit& door, const CardNumber& card, const CardDoorRow& row, int id)
{
    DownloadStep s;
    s.id = id;
    s.building = door.building;
    s.unit = door.unit;
    s.payload = CardCommand(row.delFlag ? kCommandCardDelete : kCommandCardAdd, card, QString::number(door.building),
        QString::number(door.unit));
    s.alreadyDone = row.downloadFlag;
    return s;
}

SqlParams unitParams(const std::optional<DoorUnit>& door)
{
    return { { QStringLiteral("DongHao"), door ? door->building : 0 },
        { QStringLiteral("DanYuanHao"), door ? door->unit : 0 } };
}

bool ends(const DownloadReport& report)
{
    return report.end != RunEnd::Completed;
}

} // namespace

std::optional<DoorUnit> ParseDoorUnit(const QString& building, const QString& unit)
{
    const std::optional<int> b = packedNumber(building);
    const std::optional<int> u = packedNumber(unit);
    if (!b || !u)
        return std::nullopt;
    return DoorUnit { *b, *u };
}

BatchCardLists::BatchCardLists(TDataModule1& db, const TssnRWLogFile* debugLog)
    : m_db(db)
    , m_debugLog(debugLog)
{
}

bool BatchCardLists::load(const DoorUnit& door)
{
    m_unit = door;
    return reload();
}

bool BatchCardLists::reload()
{
    m_authorised.clear();
    m_withdrawn.clear();
    if (!m_unit)
        return true;
    const SqlRows rows = m_db.Query(QStringLiteral("select CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag from "
                                                   "CardidNDoor where DongHao = :DongHao and DanYuanHao = "
                                                   ":DanYuanHao order by CardID"),
        unitParams(m_unit));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CardDoorRow r;
        r.cardId = rows.value(i, QStringLiteral("CardID")).toString();
        r.building = rows.value(i, QStringLiteral("DongHao")).toInt();
        r.unit = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        r.delFlag = truth(rows.value(i, QStringLiteral("DelFlag")));
        r.downloadFlag = truth(rows.value(i, QStringLiteral("DownloadFlag")));
        (r.delFlag ? m_withdrawn : m_authorised).append(r);
    }
    return rows.ok;
}

void BatchCardLists::clear()
{
    m_unit.reset();
    reload();
}

AuthResult BatchCardLists::needUnit() const
{
    if (!m_unit)
        return { false, kBatchUnitHintText };
    return { true, {} };
}

AuthResult BatchCardLists::done(bool ok)
{
    reload();
    return { ok, {} };
}

AuthResult BatchCardLists::authorise(const CardNumber& card)
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    if (const QString range = UnitRangeText(*m_unit); !range.isEmpty())
        return { false, range };
    // The card window's model does exactly this for one card and one unit.
    UserCardLists one(m_db, m_debugLog);
    one.load(card);
    AuthResult r = one.authorise(*m_unit);
    if (r.ok && one.row(*m_unit) && one.row(*m_unit)->delFlag)
        r = one.restore(*m_unit);
    reload();
    return r;
}

AuthResult BatchCardLists::withdrawAll()
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    if (m_authorised.isEmpty())
        return { false, {} };
    bool ok = true;
    for (const CardDoorRow& row : m_authorised)
        ok = SetCardDoorState(m_db, row.cardId, row.building, row.unit, true) && ok;
    return done(ok);
}

AuthResult BatchCardLists::restoreAll()
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    if (m_withdrawn.isEmpty())
        return { false, {} };
    bool ok = true;
    for (const CardDoorRow& row : m_withdrawn)
        ok = SetCardDoorState(m_db, row.cardId, row.building, row.unit, false) && ok;
    return done(ok);
}

AuthResult BatchCardLists::withdraw(const QString& cardId)
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    return done(SetCardDoorState(m_db, cardId, m_unit->building, m_unit->unit, true));
}

AuthResult BatchCardLists::restore(const QString& cardId)
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    return done(SetCardDoorState(m_db, cardId, m_unit->building, m_unit->unit, false));
}

AuthResult BatchCardLists::remove(const QString& cardId)
{
    if (const AuthResult r = needUnit(); !r.ok)
        return r;
    SqlParams params = unitParams(m_unit);
    params.append({ QStringLiteral("CardID"), cardId });
    return done(m_db.ExecSql(QStringLiteral("delete from CardidNDoor where CardID = :CardID and DongHao = :DongHao "
                                            "and DanYuanHao = :DanYuanHao"),
        params));
}

bool BatchCardLists::resetDownloadFlags()
{
    if (!m_unit)
        return false;
    const bool ok = m_db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = false where DongHao = "
                                                ":DongHao and DanYuanHao = :DanYuanHao"),
        unitParams(m_unit));
    reload();
    return ok;
}

bool BatchCardLists::tableCleared()
{
    if (!m_unit)
        return false;
    const bool ok = m_db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = false where DongHao = "
                                                ":DongHao and DanYuanHao = :DanYuanHao and DelFlag = false"),
        unitParams(m_unit));
    reload();
    return ok;
}

CardSteps BuildBatchSteps(
    const DoorUnit& door, const QList<CardDoorRow>& authorised, const QList<CardDoorRow>& withdrawn, int* skipped)
{
    CardSteps s;
    int bad = 0;
    for (const QList<CardDoorRow>* list : { &authorised, &withdrawn }) {
        for (const CardDoorRow& row : *list) {
            const std::optional<CardNumber> card = CardNumber::parse(row.cardId);
            if (!card) {
                ++bad;
                continue;
            }
            const int id = static_cast<int>(s.rows.size());
            (row.delFlag ? s.deletes : s.adds).append(batchStep(door, *card, row, id));
            s.rows.append(row);
        }
    }
    if (skipped)
        *skipped = bad;
    return s;
}

BatchDownloadResult DownloadBatch(
    BatchCardLists& lists, DownloadRun& run, const BatchDownloadRequest& request, const BatchObservers& observers)
{
    BatchDownloadResult result;
    // Every check comes before command 107: nothing goes out for a request
    // that is refused.
    if (!lists.unit()) {
        result.message = kBatchUnitHintText;
        return result;
    }
    const DoorUnit door = *lists.unit();
    if (const QString range = UnitRangeText(door); !range.isEmpty()) {
        result.message = range;
        return result;
    }
    std::optional<CardDoorRow> chosen;
    if (request.filter == BatchFilter::Chosen) {
        if (request.clearFirst) {
            result.message = kChosenWithClearText;
            return result;
        }
        lists.reload();
        for (const QList<CardDoorRow>* list : { &lists.authorised(), &lists.withdrawn() }) {
            for (const CardDoorRow& row : *list) {
                if (request.chosenCard && row.cardId == *request.chosenCard)
                    chosen = row;
            }
        }
        if (!chosen || !CardNumber::parse(chosen->cardId)) {
            result.message = kNoChosenCardText;
            return result;
        }
    }

    result.ran = true;
    DownloadStep start;
    start.payload = NetworkResetFrame();
    start.everyHost = true;
    const DownloadReport started = run.run({ start }, kBatchStartPolicy);
    if (started.end == RunEnd::SendFailed)
        return result;

    if (request.clearFirst) {
        DownloadStep clear;
        clear.building = door.building;
        clear.unit = door.unit;
        clear.payload = CardCommand(
            kCommandCardClear, *CardNumber::parse(u"0"), QString::number(door.building), QString::number(door.unit));
        result.clear = run.run({ clear }, kClearCardTablePolicy, observers.clear);
        if (result.clear.acknowledgedIds.isEmpty()) {
            result.message = kClearTableFailedText;
            return result;
        }
        result.cleared = true;
        lists.tableCleared();
        pacer().sleep(kAfterClearMs);
    }

    if (chosen) {
        CardDoorRow sent = *chosen;
        sent.downloadFlag = false; // the operator asked for this card: always sent
        const CardSteps steps = BuildBatchSteps(door, sent.delFlag ? QList<CardDoorRow> {} : QList { sent },
            sent.delFlag ? QList { sent } : QList<CardDoorRow> {});
        const DownloadReport report = run.run(sent.delFlag ? steps.deletes : steps.adds, kSingleRowPolicy,
            sent.delFlag ? observers.withdrawn : observers.authorised);
        (sent.delFlag ? result.deletes : result.adds) = report;
        if (report.acknowledgedIds.isEmpty() && !report.sentIds.isEmpty())
            SetDownloadFlag(lists.db(), sent.cardId, door.building, door.unit, false);
        ApplyDownloadReport(lists.db(), steps, report);
        ApplyAfterDownload(lists.db(), steps, result.deletes, request.after);
        lists.reload();
        return result;
    }

    if (request.filter == BatchFilter::All)
        lists.resetDownloadFlags();
    else
        lists.reload();
    const CardSteps steps = BuildBatchSteps(door, lists.authorised(), lists.withdrawn(), &result.skippedBadCards);
    result.adds = run.run(steps.adds, kBatchAuthorisedPolicy, observers.authorised);
    ApplyDownloadReport(lists.db(), steps, result.adds);
    if (!ends(result.adds)) {
        pacer().sleep(kBetweenListsMs);
        result.deletes = run.run(steps.deletes, kBatchWithdrawnPolicy, observers.withdrawn);
        ApplyDownloadReport(lists.db(), steps, result.deletes);
    }
    ApplyAfterDownload(lists.db(), steps, result.deletes, request.after);
    lists.reload();
    return result;
}

bool DeleteUnitCards(TDataModule1& db, const DoorUnit& door, const TssnRWLogFile* operationLog)
{
    if (operationLog)
        operationLog->Write(
            QStringLiteral("删除指定单元的数据: 栋号 [%1] 单元号 [%2]").arg(door.building).arg(door.unit));
    return db.ExecSql(QStringLiteral("delete from CardidNDoor where DongHao = :DongHao and DanYuanHao = :DanYuanHao"),
        { { QStringLiteral("DongHao"), door.building }, { QStringLiteral("DanYuanHao"), door.unit } });
}

} // namespace desk
