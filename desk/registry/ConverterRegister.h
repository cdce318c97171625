#pragma once

#include "RegistryResult.h"
#include "data/RowCondition.h"
#include "shell/SystemInfo.h"

#include <QList>
#include <QString>

namespace desk {

class RegistryChanged;
class TDataModule1;

// One row of `DefaultIP`: an IP converter, its number and full address.
struct Converter {
    int Idx = 0;
    int SwitchIdx = 0;
    IpOctets address {};
    QString BeiZhu;
};

struct ConverterList {
    bool ok = false;
    QString error;
    QList<Converter> rows;
};

inline const QString kConverterWriteFailed = QStringLiteral("数据库写入错误，操作终止");
inline constexpr int kConverterCount = 255;

// "查询": DefaultIP ordered by SwitchIdx, only that number when `number` is
// above 0.
ConverterList QueryConverters(TDataModule1& dm, int number = 0);

// "执行" in modify mode: only the remark of the keyed row; a key below 0
// writes nothing.
// Written only while the row meets `loaded` (RegisterOutcome::Changed
// otherwise).
RegistryResult ModifyConverterRemark(TDataModule1& dm, int idx, const QString& remark,
    RegistryChanged* changes = nullptr, const RowCondition& loaded = {});

// "初始化": converters 1 to 255, each at the first three octets of `target`
// and its own number, with an empty remark, in place of whatever the table
// held. One transaction: on a failure the table is left as it was, the
// operation log gets kConverterWriteFailed and the statement, and the result
// carries kConverterWriteFailed (a warning with an Abort button).
RegistryResult InitialiseConverters(TDataModule1& dm, const IpOctets& target, RegistryChanged* changes = nullptr);

} // namespace desk
