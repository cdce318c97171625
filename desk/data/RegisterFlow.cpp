#include "RegisterFlow.h"

namespace desk {

QString RegisterModeText(RegisterMode mode)
{
    switch (mode) {
    case RegisterMode::Query:
        return QStringLiteral("查询");
    case RegisterMode::Add:
        return QStringLiteral("增加");
    case RegisterMode::Modify:
        return QStringLiteral("修改");
    case RegisterMode::Delete:
        return QStringLiteral("删除");
    }
    return {};
}

RegisterFlow::RegisterFlow(RegisterSource& source, TDataModule1& db)
    : m_source(source)
    , m_db(db)
{
}

QString RegisterFlow::modeLine() const
{
    return m_modePrefix + RegisterModeText(m_mode);
}

QString RegisterFlow::noRowText(RegisterMode mode)
{
    return mode == RegisterMode::Delete ? QStringLiteral("请先在列表中选择要删除的记录，操作终止")
                                        : QStringLiteral("请先在列表中选择要修改的记录，操作终止");
}

RegisterFields RegisterFlow::rowValues(int row) const
{
    RegisterFields values;
    if (row < 0 || row >= m_rows.size())
        return values;
    const QVariantList& cells = m_rows.rows.at(row);
    for (qsizetype c = 0; c < m_rows.columns.size() && c < cells.size(); ++c) {
        const QVariant& cell = cells.at(c);
        values.insert(m_rows.columns.at(c), cell.isNull() ? QVariant(QString()) : cell);
    }
    return values;
}

LoadedRow RegisterFlow::loadedValues(int row) const
{
    LoadedRow values;
    if (row < 0 || row >= m_rows.size())
        return values;
    const QVariantList& cells = m_rows.rows.at(row);
    for (qsizetype c = 0; c < m_rows.columns.size() && c < cells.size(); ++c)
        values.insert(m_rows.columns.at(c), cells.at(c));
    return values;
}

qint64 RegisterFlow::idxOf(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    bool ok = false;
    const qint64 idx = m_rows.value(row, QStringLiteral("Idx")).toLongLong(&ok);
    return ok ? idx : -1;
}

int RegisterFlow::rowOfKey() const
{
    if (m_key < 0)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (idxOf(row) == m_key)
            return row;
    }
    return -1;
}

void RegisterFlow::changed()
{
    if (m_observer)
        m_observer->stateChanged();
}

void RegisterFlow::setMode(RegisterMode mode, bool confirming)
{
    m_mode = mode;
    m_confirming = confirming;
    changed();
}

void RegisterFlow::relist(bool keyedRowOnly)
{
    m_rows = m_source.list(m_db);
    if (keyedRowOnly) {
        const int row = rowOfKey();
        QList<QVariantList> kept;
        if (row >= 0)
            kept.append(m_rows.rows.at(row));
        m_rows.rows = kept;
    }
    if (m_observer)
        m_observer->rowsChanged();
    const int row = rowOfKey();
    if (row < 0) {
        // The keyed row is gone (deleted elsewhere, filtered out): nothing is
        // keyed, and the fields no longer show a listed row.
        m_key = -1;
        m_fieldsFrom = -1;
    }
    m_current = row;
    // The window fills the fields from the current row: they show it now.
    if (row >= 0)
        m_fieldsFrom = m_key;
    if (m_observer)
        m_observer->currentRowChanged(m_current);
    changed();
}

void RegisterFlow::query()
{
    m_mode = RegisterMode::Query;
    m_confirming = false;
    relist(false);
}

void RegisterFlow::clear()
{
    m_fieldsFrom = -1;
    if (m_observer)
        m_observer->fieldsCleared();
}

void RegisterFlow::beginAdd()
{
    setMode(RegisterMode::Add, true);
}

bool RegisterFlow::beginChange(RegisterMode mode)
{
    if (m_rows.isEmpty() || m_current < 0)
        return false;
    m_key = idxOf(m_current);
    m_mode = mode;
    m_confirming = true;
    relist(true);
    return m_key >= 0;
}

void RegisterFlow::setCurrentRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        row = -1;
    if (row == m_current && idxOf(row) == m_key && m_fieldsFrom == m_key)
        return;
    m_current = row;
    m_key = idxOf(row);
    m_fieldsFrom = m_key;
    if (m_observer)
        m_observer->currentRowChanged(m_current);
    changed();
}

RegisterResult RegisterFlow::execute(const RegisterFields& fields)
{
    switch (m_mode) {
    case RegisterMode::Query:
        return RegisterResult::refused({});
    case RegisterMode::Add: {
        RegisterResult result = m_source.add(m_db, fields);
        if (result.ok) {
            m_key = -1;
            m_fieldsFrom = -1;
            relist(false);
        }
        return result;
    }
    case RegisterMode::Modify:
    case RegisterMode::Delete:
        break;
    }
    // The write goes to the keyed row only while the fields show that row:
    // a key left over from another row, or fields emptied since, would put
    // the fields' values on (or erase) a record the operator never picked.
    if (m_key < 0 || m_fieldsFrom != m_key || rowOfKey() < 0)
        return RegisterResult::refused(noRowText(m_mode));
    const LoadedRow loaded = loadedValues(rowOfKey());
    if (m_mode == RegisterMode::Modify) {
        RegisterResult result = m_source.modify(m_db, m_key, fields, loaded);
        if (result.ok) {
            // The changed row stays keyed and current; the fields show what
            // was stored.
            relist(false);
        } else if (result.changedElsewhere) {
            // The fields show the record as it is now; the operator edits
            // again from there.
            relist(true);
        }
        return result;
    }
    RegisterResult result = m_source.remove(m_db, m_key, loaded);
    if (result.changedElsewhere)
        relist(true);
    if (result.ok) {
        m_key = -1;
        m_fieldsFrom = -1;
        if (m_observer)
            m_observer->fieldsCleared();
        relist(false);
    }
    return result;
}

void RegisterFlow::cancel()
{
    query();
}

} // namespace desk
