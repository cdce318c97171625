/*
 * Implements the register interface over one small table, Demo, so that register code can be
 * tested without a real register. Tests make the table with createTable, may put rows in directly
 * with insert, and then work through list, add, modify and remove. Changes to a loaded row are
 * tied to the values it was loaded with, and refusals come back as a RegisterResult with a text
 * for the operator.
 */
#pragma once

#include "data/DataModule.h"
#include "data/RegisterFlow.h"

#include <QStringList>

namespace desk::test {

// A register over a scratch table, for the register pattern's own tests:
// names must be given and differ, as a real register's keys must.
class DemoRegister final : public RegisterSource {
public:
    // Has to run before the other methods, which all expect Demo to exist. Idx is a counter, so
    // inserts leave it out and the engine numbers the rows.
    static bool createTable(TDataModule1& db)
    {
        return db.ExecSql(QStringLiteral("create table Demo (Idx COUNTER PRIMARY KEY, Name char(50), Note char(50))"));
    }
    // Writes without the checks that add makes, so a test can set up rows add would refuse. A note
    // that is left out is stored as empty text, not as null.
    static bool insert(TDataModule1& db, const QString& name, const QVariant& note = QString())
    {
        return db.Exec(QStringLiteral("insert into Demo (Name, Note) values (:Name, :Note)"),
            { { QStringLiteral("Name"), name }, { QStringLiteral("Note"), note } });
    }
    // In key order, which is the order of insertion as long as the engine gives the keys.
    static QStringList names(TDataModule1& db)
    {
        QStringList out;
        const SqlRows rows = db.Query(QStringLiteral("select Name from Demo order by Idx"));
        for (qsizetype r = 0; r < rows.size(); ++r)
            out << rows.value(r, QStringLiteral("Name")).toString();
        return out;
    }

    SqlRows list(TDataModule1& db) override
    {
        // Counted before the query runs, so a failed read counts too.
        ++lists;
        return db.Query(QStringLiteral("select Idx, Name, Note from Demo order by Idx"));
    }
    RegisterResult add(TDataModule1& db, const RegisterFields& fields) override
    {
        const QString name = fields.value(QStringLiteral("Name")).toString();
        // A field that is absent reads as empty text and is refused the same way. This comes
        // before the search, so an empty name never reaches the database.
        if (name.isEmpty())
            return RegisterResult::refused(QStringLiteral("名称不能为空"));
        if (!db.Query(QStringLiteral("select Idx from Demo where Name = :Name"), { { QStringLiteral("Name"), name } })
                 .isEmpty())
            return RegisterResult::refused(QStringLiteral("名称已经存在，请定义其他名称"));
        if (!insert(db, name, fields.value(QStringLiteral("Note"))))
            return RegisterResult::refused(QStringLiteral("写入失败"));
        return RegisterResult::done();
    }
    RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded) override
    {
        if (fields.value(QStringLiteral("Name")).toString().isEmpty())
            return RegisterResult::refused(QStringLiteral("名称不能为空"));
        // The row is found by Idx together with the condition built from the loaded values. sql()
        // and with() must come from the same object, since the values bound by one belong to the
        // text given by the other.
        const RowCondition same(loaded, kColumns);
        return RegisterResult::of(WriteRow(db,
            QStringLiteral("update Demo set Name = :Name, Note = :Note where Idx = :Idx") + same.sql(),
            same.with({ { QStringLiteral("Name"), fields.value(QStringLiteral("Name")) },
                { QStringLiteral("Note"), fields.value(QStringLiteral("Note")) }, { QStringLiteral("Idx"), idx } })));
    }
    RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) override
    {
        // The same condition as in modify, so a delete is also bound to the row as the caller last
        // saw it.
        const RowCondition same(loaded, kColumns);
        return RegisterResult::of(WriteRow(db, QStringLiteral("delete from Demo where Idx = :Idx") + same.sql(),
            same.with({ { QStringLiteral("Idx"), idx } })));
    }

    // The columns compared with the loaded row. Idx is not among them because the statements
    // already name it; a new column in Demo would have to be added here to be compared.
    inline static const QStringList kColumns { QStringLiteral("Name"), QStringLiteral("Note") };

    // Public, so a test can see how often the register was read again. Nothing here sets it back.
    int lists = 0;
};

} // namespace desk::test
