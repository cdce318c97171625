#pragma once

#include "DataModule.h"
#include "RowCondition.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace desk {

// The modes of a register window; the mode line reads "执行功能：" + the text.
enum class RegisterMode { Query, Add, Modify, Delete };
QString RegisterModeText(RegisterMode mode);

// What an add, modify or delete came to; the message is shown when not ok.
struct [[nodiscard]] RegisterResult {
    bool ok = false;
    QString message;
    // Another station changed or removed the record since it was loaded:
    // nothing was written and the register lists it again.
    bool changedElsewhere = false;

    static RegisterResult done() { return { true, {}, false }; }
    static RegisterResult refused(QString message) { return { false, std::move(message), false }; }
    static RegisterResult changed() { return { false, kRecordChangedText, true }; }
    // A guarded write's outcome; a failure the executor reported has no text.
    static RegisterResult of(RowWrite write)
    {
        return write == RowWrite::Written ? done() : write == RowWrite::Changed ? changed() : refused({});
    }
};

// The input fields of a register as values by column name.
using RegisterFields = QVariantMap;
// The listed row the fields were loaded from, by column, nulls kept: what a
// modify or delete checks the stored row against (RowCondition).
using LoadedRow = QVariantMap;

// What one register supplies, window-free: its table's query (every
// statement binds what the operator typed) and its checks and writes. The
// rows of `list` carry the key column `Idx`. A modify or delete writes only
// while the stored row still has the `loaded` values of its own columns and
// answers RegisterResult::changed() otherwise; an add refuses a duplicate
// another station has just stored with the register's duplicate message.
class RegisterSource {
public:
    virtual ~RegisterSource() = default;
    virtual SqlRows list(TDataModule1& db) = 0;
    virtual RegisterResult add(TDataModule1& db, const RegisterFields& fields) = 0;
    virtual RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded)
        = 0;
    virtual RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) = 0;
};

// The register window's state without the window. The key is the `Idx` of
// the record being edited ("-1" when none) and moves with the current row:
// every change of the current row sets it, and the window fills every field
// from that row. A write happens only on the keyed row, and only while the
// fields show that row's values (loaded from it, then edited): after "清空",
// or once the row is gone from the list, "执行" is refused. After "执行" a
// modify keeps the key on the changed row and a delete sets it to -1, so a
// second "执行" never reaches a record the operator did not pick.
class RegisterFlow final {
public:
    // What the window shows again after a step.
    class Observer {
    public:
        virtual ~Observer() = default;
        // The rows were listed anew (the grid's model is rows()).
        virtual void rowsChanged() { }
        // The current row changed (-1: none); the fields are set from it
        // (every field, a null shown empty) unless it is -1.
        virtual void currentRowChanged(int /*row*/) { }
        virtual void fieldsCleared() { }
        // Mode, confirmation pair or key changed.
        virtual void stateChanged() { }
    };

    RegisterFlow(RegisterSource& source, TDataModule1& db);

    void setObserver(Observer* observer) { m_observer = observer; }

    RegisterMode mode() const { return m_mode; }
    QString modeLine() const;
    // The text before the mode ("执行功能：" unless a register reads otherwise).
    void setModeLinePrefix(QString prefix) { m_modePrefix = std::move(prefix); }
    // "执行" / "取消" are shown.
    bool confirming() const { return m_confirming; }
    qint64 key() const { return m_key; }
    QString keyText() const { return QString::number(m_key); }
    const SqlRows& rows() const { return m_rows; }
    int currentRow() const { return m_current; }
    // The values of a listed row by column; a null value reads empty.
    RegisterFields rowValues(int row) const;
    // The same with nulls kept, as the row condition compares them.
    LoadedRow loadedValues(int row) const;
    // The error of the last list run; empty when it ran.
    QString listError() const { return m_rows.ok ? QString() : m_rows.error; }

    // "查询": lists the table, in query mode; the key stays on its row when
    // the row is still listed.
    void query();
    // "清空": the fields are emptied; they no longer show the keyed row.
    void clear();
    // "增加": add mode; the fields keep what they hold.
    void beginAdd();
    // "修改" / "删除": nothing without a current row; otherwise the grid holds
    // that row alone, the fields are loaded from it and the mode is set.
    bool beginModify() { return beginChange(RegisterMode::Modify); }
    bool beginDelete() { return beginChange(RegisterMode::Delete); }
    // A click on a row or a key in the grid.
    void setCurrentRow(int row);
    // "执行": the mode's change with the fields' values; stays in the mode.
    // When another station changed or removed the record meanwhile, nothing
    // is written and the keyed row is listed again with its current values
    // (or, gone, nothing is keyed).
    RegisterResult execute(const RegisterFields& fields);
    // "取消": query mode, the whole table listed again.
    void cancel();

    // The refusals "执行" gives; the windows show them as they are.
    static QString noRowText(RegisterMode mode);

private:
    bool beginChange(RegisterMode mode);
    // Lists the table (or the keyed row alone) and puts the current row on
    // the key, or on none when the keyed row is not listed.
    void relist(bool keyedRowOnly);
    int rowOfKey() const;
    qint64 idxOf(int row) const;
    void setMode(RegisterMode mode, bool confirming);
    void changed();

    RegisterSource& m_source;
    TDataModule1& m_db;
    Observer* m_observer = nullptr;
    RegisterMode m_mode = RegisterMode::Query;
    QString m_modePrefix = QStringLiteral("执行功能：");
    bool m_confirming = false;
    SqlRows m_rows;
    int m_current = -1;
    qint64 m_key = -1;
    // The row whose values the fields were loaded from (-1: typed or cleared).
    qint64 m_fieldsFrom = -1;
};

} // namespace desk
