#pragma once

#include "DataModule.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace desk {

// What an operator sees when the record they loaded was changed or removed
// by another station before they saved: nothing was written.
inline const QString kRecordChangedText = QStringLiteral("该记录已被其他工作站修改或删除，请重新查询后再改。");

// The part of a WHERE clause that holds only while a row still has the
// values it was read with: " and Col = :wasCol ..." for each column, "Col is
// null" for a null value. Built from the values themselves, so a null is
// compared as a null on both engines and no column or schema change is
// needed (old files and migrated databases take it as they are).
class RowCondition {
public:
    RowCondition() = default;
    // The columns of `row` of `rows` (names as the list gives them).
    RowCondition(const SqlRows& rows, qsizetype row, const QStringList& columns);
    // The columns of `values` (raw, nulls kept).
    RowCondition(const QVariantMap& values, const QStringList& columns);

    // `column` still holds `value` (null: is null; an empty text: empty or
    // null, as the station shows both alike).
    void same(const QString& column, const QVariant& value);
    // The clause, starting with " and " (empty when no column is named).
    const QString& sql() const { return m_sql; }
    const SqlParams& params() const { return m_params; }
    // `params` followed by the condition's own values.
    SqlParams with(SqlParams params) const;

private:
    QString m_sql;
    SqlParams m_params;
};

enum class RowWrite {
    Written, // the row had the values it was read with and was written
    Changed, // another station changed or removed it: nothing was written
    Failed, // a database error (`error`)
};

// Runs an update or delete of one row whose WHERE ends in a RowCondition:
// Changed when it touched no row. Without `error` a failure has the
// executor's report (ExecSql).
RowWrite WriteRow(TDataModule1& db, const QString& statement, const SqlParams& params, QString* error = nullptr);

// Runs `write` so that no other station adds a row to `table` meanwhile, so
// that a look-up for a duplicate and the insert after it are one step: in a
// transaction that holds the file's write lock from its start, or on a
// server a lock on the table that only writers contend for (readers go on).
// When a transaction is already open, `write` joins it (the caller's
// transaction must give that guarantee). `write` returns true to commit.
bool WithTableLocked(TDataModule1& db, const QString& table, const std::function<bool()>& write);

// Runs the statements `work` issues as one transaction: all of them are
// stored or none. `work` runs them through Exec (no report of its own) and
// returns false at the first failure, with the reason in `error`. When a
// transaction is open already, `work` joins it. False also when the commit
// fails (a connection lost on the way): then nothing of `work` is stored.
bool InOneTransaction(TDataModule1& db, const std::function<bool(QString* error)>& work, QString* error = nullptr);

} // namespace desk
