#pragma once

#include "data/RegisterFlow.h"

#include <QString>

#include <functional>
#include <optional>

namespace desk {

class TDataModule1;

inline const QString kNoUnitHostText = QStringLiteral("该单元未定义IP地址，操作终止");

// The fields of the residents window. Names, telephones and remark are kept
// exactly as typed; the card number is empty or any form the card boxes
// take, stored in its 10-digit form.
struct ResidentInput {
    int DongHao = 0;
    int DanYuanHao = 0;
    int FangHao = 0;
    QString XinMing;
    QString GuHua;
    QString YiDongDianHua;
    QString BeiZhu;
    QString CardID;
};

// The converter number of the unit's door host (`IPAddr` of its DoorIP row,
// null when the row has none), read afresh at every save. Nothing, and the
// message to show, when no door host has that building and unit, or when
// several do and the unit's converter cannot be told.
struct UnitConverter {
    bool found = false;
    QVariant switchIdx;
    QString message;
};
UnitConverter ConverterOfUnit(TDataModule1& db, int dongHao, int danYuanHao);

// Residents ordered by Idx; those of converter `switchIdx` only when it is
// not 0. Rows carry `Idx` and the columns of ZhuHuXinXi.
SqlRows QueryResidents(TDataModule1& db, int switchIdx = 0);

// "执行" in add and modify mode: the unit's converter number is taken from
// its door host first (refused with kNoUnitHostText when it has none) and
// handed to `converterTaken` before anything is written; `UserCode` is
// written empty. A card number that is no number is refused. A database
// error has the statement executor's report and an empty message.
RegisterResult AddResident(
    TDataModule1& db, const ResidentInput& resident, const std::function<void(const QVariant&)>& converterTaken = {});
// Modify and delete write only while the row still holds `loaded` (the
// listed row the fields came from; empty: any values) and answer
// RegisterResult::changed() otherwise.
RegisterResult ModifyResident(TDataModule1& db, qint64 idx, const ResidentInput& resident,
    const std::function<void(const QVariant&)>& converterTaken = {}, const LoadedRow& loaded = {});
// "执行" in delete mode; a key below 0 writes nothing.
RegisterResult DeleteResident(TDataModule1& db, qint64 idx, const LoadedRow& loaded = {});
// The columns of a listed resident a modify or delete compares.
QStringList ResidentCompared();

// The residents register as the register window works it. Fields by column:
// `DongHao`, `DanYuanHao`, `FangHao`, `XinMing`, `GuHua`, `YiDongDianHua`,
// `BeiZhu`, `CardID`.
class ResidentSource final : public RegisterSource {
public:
    // `switchIdx`: the converter number the list is restricted to (0: all),
    // read at every list; `converterTaken`: told the converter number a save
    // takes from the unit's door host, before the list that follows.
    explicit ResidentSource(
        std::function<int()> switchIdx = {}, std::function<void(const QVariant&)> converterTaken = {})
        : m_filter(std::move(switchIdx))
        , m_converterTaken(std::move(converterTaken))
    {
    }

    SqlRows list(TDataModule1& db) override;
    RegisterResult add(TDataModule1& db, const RegisterFields& fields) override;
    RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded) override;
    RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) override;

    static ResidentInput inputOf(const RegisterFields& fields);

private:
    std::function<int()> m_filter;
    std::function<void(const QVariant&)> m_converterTaken;
};

} // namespace desk
