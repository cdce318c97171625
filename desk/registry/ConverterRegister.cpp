#include "ConverterRegister.h"

#include "RegistryChanged.h"
#include "data/DataModule.h"
#include "shell/LogFile.h"

namespace desk {

ConverterList QueryConverters(TDataModule1& dm, int number)
{
    QString statement = QStringLiteral("select Idx, SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu from DefaultIP");
    SqlParams params;
    if (number > 0) {
        statement += QStringLiteral(" where SwitchIdx = :SwitchIdx");
        params.append({ QStringLiteral("SwitchIdx"), number });
    }
    statement += QStringLiteral(" order by SwitchIdx, Idx");
    const SqlRows rows = dm.Query(statement, params);
    ConverterList list;
    list.ok = rows.ok;
    list.error = rows.error;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Converter c;
        c.Idx = rows.value(i, QStringLiteral("Idx")).toInt();
        c.SwitchIdx = rows.value(i, QStringLiteral("SwitchIdx")).toInt();
        c.address = { rows.value(i, QStringLiteral("IP1")).toUInt(), rows.value(i, QStringLiteral("IP2")).toUInt(),
            rows.value(i, QStringLiteral("IP3")).toUInt(), rows.value(i, QStringLiteral("IP4")).toUInt() };
        c.BeiZhu = rows.value(i, QStringLiteral("BeiZhu")).toString();
        list.rows.append(c);
    }
    return list;
}

RegistryResult ModifyConverterRemark(
    TDataModule1& dm, int idx, const QString& remark, RegistryChanged* changes, const RowCondition& loaded)
{
    if (idx < 0)
        return { RegisterOutcome::NothingToDo, {} };
    const RowWrite write
        = WriteRow(dm, QStringLiteral("update DefaultIP set BeiZhu = :BeiZhu where Idx = :Idx") + loaded.sql(),
            loaded.with({ { QStringLiteral("BeiZhu"), remark }, { QStringLiteral("Idx"), idx } }));
    if (write == RowWrite::Failed)
        return { RegisterOutcome::DatabaseError, {} };
    if (write == RowWrite::Changed)
        return { RegisterOutcome::Changed, kRecordChangedText };
    if (changes)
        emit changes->convertersChanged();
    return {};
}

RegistryResult InitialiseConverters(TDataModule1& dm, const IpOctets& target, RegistryChanged* changes)
{
    const QString clear = QStringLiteral("delete from DefaultIP where 1=1");
    const QString insert = QStringLiteral("insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu) values "
                                          "(:SwitchIdx, :IP1, :IP2, :IP3, :IP4, :BeiZhu)");
    QString failed; // the statement that failed
    QString error;
    if (!dm.beginTransaction()) {
        failed = QStringLiteral("BEGIN");
    } else if (!dm.Exec(clear, {}, &error)) {
        failed = clear;
    } else {
        for (int number = 1; number <= kConverterCount && failed.isEmpty(); ++number) {
            if (!dm.Exec(insert,
                    { { QStringLiteral("SwitchIdx"), number }, { QStringLiteral("IP1"), target[0] & 0xFF },
                        { QStringLiteral("IP2"), target[1] & 0xFF }, { QStringLiteral("IP3"), target[2] & 0xFF },
                        { QStringLiteral("IP4"), number }, { QStringLiteral("BeiZhu"), QString() } },
                    &error))
                failed = insert;
        }
        if (failed.isEmpty() && !dm.commit())
            failed = QStringLiteral("COMMIT");
        if (!failed.isEmpty())
            dm.rollback();
    }
    if (!failed.isEmpty()) {
        if (const TssnRWLogFile* log = dm.operationLog()) {
            log->Write(kConverterWriteFailed);
            log->Write(failed + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QStringLiteral(")")));
        }
        return { RegisterOutcome::DatabaseError, kConverterWriteFailed };
    }
    if (changes)
        emit changes->convertersChanged();
    return {};
}

} // namespace desk
