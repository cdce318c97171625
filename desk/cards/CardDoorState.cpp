/*
 * Reads and changes the rows that tie a card to a door unit. DelFlag tells whether the
 * authorisation is withdrawn, DownloadFlag whether the host has acknowledged that state. Changing
 * DelFlag clears DownloadFlag, which makes the row pending; MarkDownloaded sets it again after an
 * acknowledgement. WithdrawSwipedCard combines these steps with an immediate delete command to the
 * host.
 */
#include "CardDoorState.h"

#include "Cards.h"
#include "data/DataModule.h"

namespace desk {

namespace {

SqlParams rowParams(const QString& cardId, int building, int unit)
{
    return { { QStringLiteral("CardID"), cardId }, { QStringLiteral("DongHao"), building },
        { QStringLiteral("DanYuanHao"), unit } };
}

// A null flag counts as false; a bool converts to 1 or 0, so both bool and numeric columns are
// read.
bool truth(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

// Uses the three names bound by rowParams(); the two must change together.
const QString kRowCondition = QStringLiteral("CardID = :CardID and DongHao = :DongHao and DanYuanHao = :DanYuanHao");

} // namespace

CardDoorRows LoadCardDoors(TDataModule1& db, const QString& cardId)
{
    const SqlRows rows = db.Query(QStringLiteral("select CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag from "
                                                 "CardidNDoor where CardID = :CardID order by DongHao, DanYuanHao"),
        { { QStringLiteral("CardID"), cardId } });
    CardDoorRows out;
    // An empty list with ok false is a failed query, not a card without doors, so callers need to
    // test ok first.
    out.ok = rows.ok;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CardDoorRow r;
        r.cardId = rows.value(i, QStringLiteral("CardID")).toString();
        r.building = rows.value(i, QStringLiteral("DongHao")).toInt();
        r.unit = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        r.delFlag = truth(rows.value(i, QStringLiteral("DelFlag")));
        r.downloadFlag = truth(rows.value(i, QStringLiteral("DownloadFlag")));
        out.rows.append(r);
    }
    return out;
}

bool HasCardDoors(TDataModule1& db, const QString& cardId)
{
    const SqlRows rows = db.Query(QStringLiteral("select top 1 CardID from CardidNDoor where CardID = :CardID"),
        { { QStringLiteral("CardID"), cardId } });
    // A failed look-up counts as "has rows": it must not let a delete through.
    return !rows.ok || !rows.isEmpty();
}

// The last condition leaves a row alone that already has the wanted state, so its DownloadFlag
// survives: withdrawing a card twice does not make an acknowledged delete pending again.
bool SetCardDoorState(TDataModule1& db, const QString& cardId, int building, int unit, bool delFlag)
{
    SqlParams params = rowParams(cardId, building, unit);
    params.append({ QStringLiteral("DelFlag"), delFlag ? 1 : 0 });
    return db.ExecSql(QStringLiteral("update CardidNDoor set DelFlag = :DelFlag, DownloadFlag = false where ")
            + kRowCondition + QStringLiteral(" and DelFlag <> :DelFlag"),
        params);
}

bool SetCardDoorStateAll(TDataModule1& db, const QString& cardId, bool delFlag)
{
    return db.ExecSql(QStringLiteral("update CardidNDoor set DelFlag = :DelFlag, DownloadFlag = false where CardID = "
                                     ":CardID and DelFlag <> :DelFlag"),
        { { QStringLiteral("CardID"), cardId }, { QStringLiteral("DelFlag"), delFlag ? 1 : 0 } });
}

bool SetDownloadFlag(TDataModule1& db, const QString& cardId, int building, int unit, bool flag)
{
    SqlParams params = rowParams(cardId, building, unit);
    params.append({ QStringLiteral("DownloadFlag"), flag ? 1 : 0 });
    return db.ExecSql(
        QStringLiteral("update CardidNDoor set DownloadFlag = :DownloadFlag where ") + kRowCondition, params);
}

// The DelFlag condition guards against a change made during the download. If an add was sent and
// the card is withdrawn before the answer comes, the row no longer matches, and the withdrawal
// stays pending instead of being marked as done.
QString MarkDownloadedStatement()
{
    return QStringLiteral("update CardidNDoor set DownloadFlag = true where ") + kRowCondition
        + QStringLiteral(" and DelFlag = :DelFlag");
}

SqlParams MarkDownloadedParams(const QString& cardId, int building, int unit, bool delFlagSent)
{
    SqlParams params = rowParams(cardId, building, unit);
    params.append({ QStringLiteral("DelFlag"), delFlagSent ? 1 : 0 });
    return params;
}

bool MarkDownloaded(TDataModule1& db, const QString& cardId, int building, int unit, bool delFlagSent)
{
    return db.ExecSql(MarkDownloadedStatement(), MarkDownloadedParams(cardId, building, unit, delFlagSent));
}

// Returns whether the send succeeded; the results of the database writes do not enter into it. The
// row is looked up by the text as passed, so that must have the form stored in CardID.
bool WithdrawSwipedCard(
    TDataModule1& db, DeviceLink& link, const QString& swipedCardText, const QString& building, const QString& unit)
{
    const auto card = CardNumber::parse(swipedCardText);
    if (!card)
        return false;
    const int b = building.toInt();
    const int u = unit.toInt();
    const SqlParams params = rowParams(swipedCardText, b, u);
    const SqlRows existing
        = db.Query(QStringLiteral("select top 1 CardID from CardidNDoor where ") + kRowCondition, params);
    // Inserts only when the look-up worked and found nothing. After a failed look-up the updates
    // run instead, which cannot create a second row.
    if (existing.ok && existing.isEmpty()) {
        db.ExecSql(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) "
                                  "values (:CardID, :DongHao, :DanYuanHao, true, false)"),
            params);
    } else {
        SetCardDoorState(db, swipedCardText, b, u, true);
        // A delete goes out now and nobody waits for its answer: whatever the
        // host acknowledged before, the row is pending again.
        SetDownloadFlag(db, swipedCardText, b, u, false);
    }
    // Sent after the row is recorded as withdrawn and pending, so a delete that does not reach the
    // host is still due in a later download.
    return SendCardDelete(link, *card, building, unit);
}

} // namespace desk
