#include "RegistrySources.h"

#include "ConverterRegister.h"
#include "DoorHostRegister.h"

#include <limits>

namespace desk {

namespace {

int filterValue(const std::function<int()>& filter, bool& listAllOnce)
{
    const bool all = listAllOnce;
    listAllOnce = false;
    return all || !filter ? 0 : filter();
}

DoorHostInput doorHostInput(const RegisterFields& fields)
{
    return { fields.value(QStringLiteral("IPAddr")).toInt(), fields.value(QStringLiteral("DongHao")).toInt(),
        fields.value(QStringLiteral("DanYuanHao")).toInt(), fields.value(QStringLiteral("BeiZhu")).toString() };
}

// The listed columns a modify or delete compares with the stored row.
const QStringList kDoorHostCompared { QStringLiteral("IPAddr"), QStringLiteral("DongHao"), QStringLiteral("DanYuanHao"),
    QStringLiteral("BeiZhu") };
const QStringList kConverterCompared { QStringLiteral("SwitchIdx"), QStringLiteral("IP4"), QStringLiteral("BeiZhu") };

// Keys the register window uses are the table's Idx, which fits an int.
int keyOf(qint64 idx)
{
    return idx < 0 || idx > std::numeric_limits<int>::max() ? -1 : static_cast<int>(idx);
}

} // namespace

RegisterResult ToRegisterResult(const RegistryResult& result)
{
    if (result.ok())
        return RegisterResult::done();
    if (result.outcome == RegisterOutcome::Changed)
        return RegisterResult::changed();
    return RegisterResult::refused(result.outcome == RegisterOutcome::NothingToDo ? QString() : result.message);
}

SqlRows DoorHostSource::list(TDataModule1& db)
{
    const DoorList hosts = QueryDoorHosts(db, filterValue(m_filter, m_listAllOnce));
    SqlRows rows;
    rows.ok = hosts.ok;
    rows.error = hosts.error;
    rows.columns = { QStringLiteral("Idx"), QStringLiteral("IPAddr"), QStringLiteral("DongHao"),
        QStringLiteral("DanYuanHao"), QStringLiteral("BeiZhu") };
    for (const DoorHost& h : hosts.rows)
        rows.rows.append({ h.Idx, h.IPAddr ? QVariant(*h.IPAddr) : QVariant(), h.DongHao, h.DanYuanHao, h.BeiZhu });
    return rows;
}

RegisterResult DoorHostSource::add(TDataModule1& db, const RegisterFields& fields)
{
    const RegistryResult result = AddDoorHost(db, doorHostInput(fields), m_changes);
    if (result.ok())
        m_listAllOnce = true;
    return ToRegisterResult(result);
}

RegisterResult DoorHostSource::modify(
    TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded)
{
    return ToRegisterResult(
        ModifyDoorHost(db, keyOf(idx), doorHostInput(fields), m_changes, RowCondition(loaded, kDoorHostCompared)));
}

RegisterResult DoorHostSource::remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded)
{
    return ToRegisterResult(DeleteDoorHost(db, keyOf(idx), m_changes, RowCondition(loaded, kDoorHostCompared)));
}

SqlRows ConverterSource::list(TDataModule1& db)
{
    const ConverterList converters = QueryConverters(db, m_filter ? m_filter() : 0);
    SqlRows rows;
    rows.ok = converters.ok;
    rows.error = converters.error;
    rows.columns
        = { QStringLiteral("Idx"), QStringLiteral("SwitchIdx"), QStringLiteral("IP4"), QStringLiteral("BeiZhu") };
    for (const Converter& c : converters.rows)
        rows.rows.append({ c.Idx, c.SwitchIdx, c.address[3], c.BeiZhu });
    return rows;
}

RegisterResult ConverterSource::add(TDataModule1&, const RegisterFields&)
{
    // Converters come only from "初始化": 1 to 255, each its own number.
    return RegisterResult::refused({});
}

RegisterResult ConverterSource::modify(
    TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded)
{
    return ToRegisterResult(ModifyConverterRemark(db, keyOf(idx), fields.value(QStringLiteral("BeiZhu")).toString(),
        m_changes, RowCondition(loaded, kConverterCompared)));
}

RegisterResult ConverterSource::remove(TDataModule1&, qint64, const LoadedRow&)
{
    return RegisterResult::refused({});
}

} // namespace desk
