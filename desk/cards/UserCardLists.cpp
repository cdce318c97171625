/*
 * Holds one card's door rows as an authorised and a withdrawn list, and changes them by writing
 * the database first and reading the rows back. A transition checks through needCard that a card
 * is loaded, writes under the number in m_card, and ends in done, which reloads both lists. What
 * the lists show is therefore what is stored, not what was asked for. load has to come first;
 * after clear the transitions are refused until the next load.
 */
#include "UserCardLists.h"

#include "data/DataModule.h"
#include "data/RowCondition.h"
#include "link/DownloadRun.h"
#include "shell/LogFile.h"

namespace desk {

QString UnitRangeText(const DoorUnit& door)
{
    // The empty string means "in range" to authoriseAll: {99, 99} gives it, {100, 1} gives the
    // text with 100 and 1 filled in.
    if (FitsPackedByte(door.building) && FitsPackedByte(door.unit))
        return {};
    return QStringLiteral("栋号或单元号超出范围（0～99）：栋号:%1, 单元:%2，操作终止")
        .arg(door.building)
        .arg(door.unit);
}

UserCardLists::UserCardLists(TDataModule1& db, const TssnRWLogFile* debugLog)
    : m_db(db)
    , m_debugLog(debugLog)
{
}

bool UserCardLists::load(const CardNumber& card)
{
    // Kept before the query runs, so after a database error a plain reload() tries the same card
    // again.
    m_card = card;
    return reload();
}

bool UserCardLists::reload()
{
    // Emptied before the query, so a failed look-up or a cleared card leaves no rows of the
    // previous card behind.
    m_authorised.clear();
    m_withdrawn.clear();
    if (!m_card)
        return true;
    const CardDoorRows rows = LoadCardDoors(m_db, m_card->text());
    for (const CardDoorRow& r : rows.rows)
        (r.delFlag ? m_withdrawn : m_authorised).append(r);
    return rows.ok;
}

void UserCardLists::clear()
{
    m_card.reset();
    reload();
}

std::optional<CardDoorRow> UserCardLists::row(const DoorUnit& door) const
{
    // The row is returned as a copy, so it stays valid when a later reload empties the lists.
    for (const QList<CardDoorRow>* list : { &m_authorised, &m_withdrawn }) {
        for (const CardDoorRow& r : *list) {
            if (r.building == door.building && r.unit == door.unit)
                return r;
        }
    }
    return std::nullopt;
}

AuthResult UserCardLists::needCard() const
{
    if (!m_card)
        return { false, kNoCardText };
    return { true, {} };
}

AuthResult UserCardLists::done(bool ok)
{
    reload();
    return { ok, {} };
}

// Needs m_card set and the table lock held by authoriseAll. A row that exists counts as success
// and is left as it is, even a withdrawn one: that takes restore.
AuthResult UserCardLists::insert(const DoorUnit& door)
{
    const SqlParams params = { { QStringLiteral("CardID"), m_card->text() },
        { QStringLiteral("DongHao"), door.building }, { QStringLiteral("DanYuanHao"), door.unit } };
    const SqlRows existing = m_db.Query(QStringLiteral("select top 1 CardID from CardidNDoor where CardID = :CardID "
                                                       "and DongHao = :DongHao and DanYuanHao = :DanYuanHao"),
        params);
    if (existing.ok && !existing.isEmpty())
        return { true, {} };
    const QString statement = QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                             "DownloadFlag) values (:CardID, :DongHao, :DanYuanHao, false, false)");
    QString error;
    // A failed look-up skips the insert, since a second row could otherwise be made; both failures
    // log the statement and give the same text.
    if (!existing.ok || !m_db.Exec(statement, params, &error)) {
        if (m_debugLog)
            m_debugLog->Write(statement + QStringLiteral(" -- ") + m_card->text() + QStringLiteral(", ")
                + QString::number(door.building) + QStringLiteral(", ") + QString::number(door.unit));
        return { false, kUnitWriteErrorText };
    }
    return { true, {} };
}

AuthResult UserCardLists::authorise(const DoorUnit& door)
{
    return authoriseAll({ door });
}

AuthResult UserCardLists::authoriseAll(const QList<DoorUnit>& doors)
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    // Checked before the lock is taken: with {1, 1} and {100, 1} neither is stored.
    for (const DoorUnit& door : doors) {
        if (const QString range = UnitRangeText(door); !range.isEmpty())
            return { false, range };
    }
    // All the doors or none, and the look-up for a row and its insert as one
    // step: another station authorising the same card there at the same
    // moment makes no second row.
    AuthResult failed { true, {} };
    const bool stored = WithTableLocked(m_db, QStringLiteral("CardidNDoor"), [&] {
        for (const DoorUnit& door : doors) {
            if (const AuthResult r = insert(door); !r.ok) {
                failed = r;
                return false;
            }
        }
        return true;
    });
    // The callback can only return a bool, so insert's message comes out through `failed`. If
    // `failed` is still ok but `stored` is false, the locked step itself did not succeed.
    if (!failed.ok) {
        reload();
        return failed;
    }
    if (!stored) {
        reload();
        return { false, kUnitWriteErrorText };
    }
    return done(true);
}

AuthResult UserCardLists::setState(const DoorUnit& door, bool delFlag, bool fromWithdrawn)
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    const auto current = row(door);
    // A move must start from the right list: withdrawing a unit already withdrawn writes nothing
    // and returns an empty message.
    if (!current || current->delFlag != fromWithdrawn)
        return { false, {} };
    return done(SetCardDoorState(m_db, m_card->text(), door.building, door.unit, delFlag));
}

AuthResult UserCardLists::withdraw(const DoorUnit& door)
{
    return setState(door, true, false);
}

AuthResult UserCardLists::restore(const DoorUnit& door)
{
    return setState(door, false, true);
}

AuthResult UserCardLists::withdrawAll()
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    return done(SetCardDoorStateAll(m_db, m_card->text(), true));
}

AuthResult UserCardLists::restoreAll()
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    return done(SetCardDoorStateAll(m_db, m_card->text(), false));
}

AuthResult UserCardLists::remove(const DoorUnit& door)
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    // Either list will do here, unlike in setState.
    if (!row(door))
        return { false, {} };
    return done(m_db.ExecSql(QStringLiteral("delete from CardidNDoor where CardID = :CardID and DongHao = :DongHao and "
                                            "DanYuanHao = :DanYuanHao"),
        { { QStringLiteral("CardID"), m_card->text() }, { QStringLiteral("DongHao"), door.building },
            { QStringLiteral("DanYuanHao"), door.unit } }));
}

AuthResult UserCardLists::resetDownloadFlags()
{
    if (const AuthResult r = needCard(); !r.ok)
        return r;
    // The condition names the card alone, so withdrawn rows are marked for sending again too.
    return done(m_db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = false where CardID = :CardID"),
        { { QStringLiteral("CardID"), m_card->text() } }));
}

} // namespace desk
