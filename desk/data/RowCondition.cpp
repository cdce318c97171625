#include "RowCondition.h"

namespace desk {

RowCondition::RowCondition(const SqlRows& rows, qsizetype row, const QStringList& columns)
{
    for (const QString& column : columns)
        same(column, rows.value(row, column));
}

RowCondition::RowCondition(const QVariantMap& values, const QStringList& columns)
{
    for (const QString& column : columns)
        same(column, values.value(column));
}

void RowCondition::same(const QString& column, const QVariant& value)
{
    if (value.isNull()) {
        m_sql += QStringLiteral(" and ") + column + QStringLiteral(" is null");
        return;
    }
    // Lists show a null text as empty: either was what the operator saw.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
        m_sql += QStringLiteral(" and coalesce(") + column + QStringLiteral(", '') = ''");
        return;
    }
    const QString name = QStringLiteral("was") + column;
    m_sql += QStringLiteral(" and ") + column + QStringLiteral(" = :") + name;
    m_params.append({ name, value });
}

SqlParams RowCondition::with(SqlParams params) const
{
    params.append(m_params);
    return params;
}

RowWrite WriteRow(TDataModule1& db, const QString& statement, const SqlParams& params, QString* error)
{
    qint64 changed = 0;
    const bool ok
        = error ? db.ExecCounted(statement, params, &changed, error) : db.ExecSqlCounted(statement, params, &changed);
    if (!ok)
        return RowWrite::Failed;
    return changed > 0 ? RowWrite::Written : RowWrite::Changed;
}

bool WithTableLocked(TDataModule1& db, const QString& table, const std::function<bool()>& write)
{
    const bool server = db.engine() == dialect::SqlEngine::PostgreSQL;
    // On the file the write lock is taken at the start, so a look-up and the
    // insert after it see the same rows.
    const bool own = server ? db.beginTransaction() : db.Exec(QStringLiteral("begin immediate"), {});
    if (!own)
        return write();
    bool ok = true;
    if (server) {
        // Self-exclusive, so two stations' adds queue; plain reads still run.
        ok = db.Exec(QStringLiteral("lock table ") + table + QStringLiteral(" in share row exclusive mode"), {});
    }
    ok = ok && write();
    if (ok)
        return db.commit();
    db.rollback();
    return false;
}

bool InOneTransaction(TDataModule1& db, const std::function<bool(QString* error)>& work, QString* error)
{
    QString local;
    QString* why = error ? error : &local;
    if (!db.beginTransaction())
        return work(why);
    if (!work(why)) {
        db.rollback();
        return false;
    }
    if (db.commit())
        return true;
    *why = QStringLiteral("提交事务失败");
    db.rollback();
    return false;
}

} // namespace desk
