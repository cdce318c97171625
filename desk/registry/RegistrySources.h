#pragma once

#include "RegistryResult.h"
#include "data/RegisterFlow.h"

#include <functional>

namespace desk {

class RegistryChanged;

// What the register window's steps get from a registry operation: a refusal
// carries its text; a key below 0 or an error the statement executor has
// already reported carries none, so nothing more is shown.
RegisterResult ToRegisterResult(const RegistryResult& result);

// The door-host register as the register window works it. Fields by column:
// `IPAddr` (converter number), `DongHao`, `DanYuanHao`, `BeiZhu`. The rows
// carry `Idx` and those four (`IPAddr` null when the row has none).
class DoorHostSource final : public RegisterSource {
public:
    // `converter`: the converter number "查询" lists the hosts of (0 or less,
    // or none given: all), read at every list. A successful add lists all
    // hosts once, whatever it says.
    explicit DoorHostSource(RegistryChanged* changes = nullptr, std::function<int()> converter = {})
        : m_changes(changes)
        , m_filter(std::move(converter))
    {
    }

    SqlRows list(TDataModule1& db) override;
    RegisterResult add(TDataModule1& db, const RegisterFields& fields) override;
    RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded) override;
    RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) override;

private:
    RegistryChanged* m_changes;
    std::function<int()> m_filter;
    bool m_listAllOnce = false;
};

// The converter register: no add or delete of single rows, only the remark
// changes (the whole table is initialised by InitialiseConverters). Fields: `BeiZhu`;
// rows carry `Idx`, `SwitchIdx`, `IP4` and `BeiZhu`.
class ConverterSource final : public RegisterSource {
public:
    // `number`: the converter number "查询" lists (0 or less, or none given:
    // all), read at every list.
    explicit ConverterSource(RegistryChanged* changes = nullptr, std::function<int()> number = {})
        : m_changes(changes)
        , m_filter(std::move(number))
    {
    }

    SqlRows list(TDataModule1& db) override;
    RegisterResult add(TDataModule1& db, const RegisterFields& fields) override;
    RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded) override;
    RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) override;

private:
    RegistryChanged* m_changes;
    std::function<int()> m_filter;
};

} // namespace desk
