/*
 * Reads and writes residents in ZhuHuXinXi and offers them to the register flow through
 * ResidentSource. Add and modify share prepare, which normalises the card number, looks up the
 * unit's converter in DoorIP and builds the bound values; a message from it stops the save before
 * any write. Modify and delete address the row by Idx and add a RowCondition on the loaded values,
 * so a row changed in the meantime is not overwritten. ResidentSource holds no rows, just the
 * filter and converter callbacks it uses when calling these functions.
 */
#include "Residents.h"

#include "cards/CardNumber.h"
#include "cards/CardRegister.h"
#include "data/DataModule.h"
#include "registry/UnitAddress.h"

namespace desk {

namespace {

// Serves both as the select list and, split at ", ", as the list of compared columns. Keep that
// exact separator and keep Idx first, because ResidentCompared drops the first entry.
const QString kColumns = QStringLiteral(
    "Idx, UserCode, SwitchIdx, DongHao, DanYuanHao, FangHao, XinMing, GuHua, YiDongDianHua, BeiZhu, CardID");

// An empty message means the checks passed; params are filled in that case only.
struct Prepared {
    QString message;
    SqlParams params;
};

// The checks add and modify share, then the values to write.
Prepared prepare(TDataModule1& db, const ResidentInput& r, const std::function<void(const QVariant&)>& converterTaken)
{
    Prepared p;
    QString card;
    // A blank card box is allowed and stored as an empty string; other text must parse and is
    // replaced by its normal form, so "1234" is saved as "0000001234".
    if (!r.CardID.trimmed().isEmpty()) {
        const std::optional<CardNumber> number = CardNumber::parse(r.CardID.trimmed());
        if (!number) {
            p.message = kBadCardText;
            return p;
        }
        card = number->text();
    }
    const UnitConverter unit = ConverterOfUnit(db, r.DongHao, r.DanYuanHao);
    if (!unit.found) {
        p.message = unit.message;
        return p;
    }
    // Runs after the checks and before the write, so the callback may have been told a converter
    // even though the statement then fails.
    if (converterTaken)
        converterTaken(unit.switchIdx);
    p.params = { { QStringLiteral("UserCode"), QString() }, { QStringLiteral("SwitchIdx"), unit.switchIdx },
        { QStringLiteral("DongHao"), r.DongHao }, { QStringLiteral("DanYuanHao"), r.DanYuanHao },
        { QStringLiteral("FangHao"), r.FangHao }, { QStringLiteral("XinMing"), r.XinMing },
        { QStringLiteral("GuHua"), r.GuHua }, { QStringLiteral("YiDongDianHua"), r.YiDongDianHua },
        { QStringLiteral("BeiZhu"), r.BeiZhu }, { QStringLiteral("CardID"), card } };
    return p;
}

RegisterResult written(bool ok)
{
    // The executor has reported a failure itself.
    return ok ? RegisterResult::done() : RegisterResult::refused({});
}

} // namespace

UnitConverter ConverterOfUnit(TDataModule1& db, int dongHao, int danYuanHao)
{
    UnitConverter unit;
    const SqlRows hosts = db.Query(
        QStringLiteral("select Idx, IPAddr from DoorIP where DongHao = :DongHao and DanYuanHao = :DanYuanHao order "
                       "by Idx"),
        { { QStringLiteral("DongHao"), dongHao }, { QStringLiteral("DanYuanHao"), danYuanHao } });
    if (!hosts.ok) {
        unit.message = QStringLiteral("执行错误：") + hosts.error;
        return unit;
    }
    if (hosts.isEmpty()) {
        unit.message = kNoUnitHostText;
        return unit;
    }
    // With two hosts for one unit, taking the first would be a guess at the converter, so the save
    // is refused with a second line built from the unit and the number of hosts.
    if (hosts.size() > 1) {
        unit.message = kNoUnitHostText + QLatin1Char('\n') + DuplicateDoorHostText(dongHao, danYuanHao, hosts.size());
        return unit;
    }
    unit.found = true;
    unit.switchIdx = hosts.value(0, QStringLiteral("IPAddr"));
    return unit;
}

SqlRows QueryResidents(TDataModule1& db, int switchIdx)
{
    if (switchIdx != 0)
        return db.Query(QStringLiteral("select ") + kColumns
                + QStringLiteral(" from ZhuHuXinXi where SwitchIdx = :SwitchIdx order by Idx"),
            { { QStringLiteral("SwitchIdx"), switchIdx } });
    return db.Query(QStringLiteral("select ") + kColumns + QStringLiteral(" from ZhuHuXinXi order by Idx"));
}

RegisterResult AddResident(
    TDataModule1& db, const ResidentInput& resident, const std::function<void(const QVariant&)>& converterTaken)
{
    const Prepared p = prepare(db, resident, converterTaken);
    if (!p.message.isEmpty())
        return RegisterResult::refused(p.message);
    return written(db.ExecSql(QStringLiteral("insert into ZhuHuXinXi (UserCode, SwitchIdx, DongHao, DanYuanHao, "
                                             "FangHao, XinMing, GuHua, YiDongDianHua, BeiZhu, CardID) values "
                                             "(:UserCode, :SwitchIdx, :DongHao, :DanYuanHao, :FangHao, :XinMing, "
                                             ":GuHua, :YiDongDianHua, :BeiZhu, :CardID)"),
        p.params));
}

// mid(1) leaves out Idx, which the where clause already matches, and keeps the other ten columns.
QStringList ResidentCompared()
{
    return kColumns.split(QStringLiteral(", ")).mid(1);
}

RegisterResult ModifyResident(TDataModule1& db, qint64 idx, const ResidentInput& resident,
    const std::function<void(const QVariant&)>& converterTaken, const LoadedRow& loaded)
{
    // Checked before prepare, so a negative key neither queries the door host nor calls
    // converterTaken.
    if (idx < 0)
        return RegisterResult::refused({});
    Prepared p = prepare(db, resident, converterTaken);
    if (!p.message.isEmpty())
        return RegisterResult::refused(p.message);
    p.params.append({ QStringLiteral("Idx"), idx });
    // Without a loaded row the column list is empty and Idx alone decides. Otherwise sql() extends
    // the where clause and with() adds the values it binds, so both must come from the same
    // object.
    const RowCondition same(loaded, loaded.isEmpty() ? QStringList() : ResidentCompared());
    return RegisterResult::of(WriteRow(db,
        QStringLiteral("update ZhuHuXinXi set UserCode = :UserCode, SwitchIdx = :SwitchIdx, DongHao = :DongHao, "
                       "DanYuanHao = :DanYuanHao, FangHao = :FangHao, XinMing = :XinMing, GuHua = :GuHua, "
                       "YiDongDianHua = :YiDongDianHua, BeiZhu = :BeiZhu, CardID = :CardID where Idx = :Idx")
            + same.sql(),
        same.with(p.params)));
}

RegisterResult DeleteResident(TDataModule1& db, qint64 idx, const LoadedRow& loaded)
{
    if (idx < 0)
        return RegisterResult::refused({});
    const RowCondition same(loaded, loaded.isEmpty() ? QStringList() : ResidentCompared());
    return RegisterResult::of(WriteRow(db, QStringLiteral("delete from ZhuHuXinXi where Idx = :Idx") + same.sql(),
        same.with({ { QStringLiteral("Idx"), idx } })));
}

// Takes the values over without checking them; the card number and the unit are checked later, in
// prepare.
ResidentInput ResidentSource::inputOf(const RegisterFields& fields)
{
    const auto text = [&](const char* column) { return fields.value(QLatin1String(column)).toString(); };
    ResidentInput r;
    r.DongHao = fields.value(QStringLiteral("DongHao")).toInt();
    r.DanYuanHao = fields.value(QStringLiteral("DanYuanHao")).toInt();
    r.FangHao = fields.value(QStringLiteral("FangHao")).toInt();
    r.XinMing = text("XinMing");
    r.GuHua = text("GuHua");
    r.YiDongDianHua = text("YiDongDianHua");
    r.BeiZhu = text("BeiZhu");
    r.CardID = text("CardID");
    return r;
}

SqlRows ResidentSource::list(TDataModule1& db)
{
    // The filter is called anew for each list, so a changed converter choice takes effect at the
    // next one; without a filter, 0 lists all residents.
    return QueryResidents(db, m_filter ? m_filter() : 0);
}

RegisterResult ResidentSource::add(TDataModule1& db, const RegisterFields& fields)
{
    return AddResident(db, inputOf(fields), m_converterTaken);
}

RegisterResult ResidentSource::modify(
    TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded)
{
    return ModifyResident(db, idx, inputOf(fields), m_converterTaken, loaded);
}

RegisterResult ResidentSource::remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded)
{
    return DeleteResident(db, idx, loaded);
}

} // namespace desk
