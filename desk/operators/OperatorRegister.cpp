/*
 * Lists, adds, changes and deletes rows of the Operator table within the limits of the signed-in
 * operator's level. Typed fields pass through inputOf, the level check and the length check before
 * the database is touched. modify and remove then read the row with stored() and judge its present
 * level too, and their write carries a condition on the values the window loaded. add does its
 * look-up and insert under one table lock and leaves a flag that the next list() consumes.
 */
#include "OperatorRegister.h"

#include "Password.h"
#include "data/DataModule.h"
#include "shell/StationOptions.h"

#include <algorithm>

namespace desk {

namespace {

// These names serve as field keys, column names and bound parameter names at once, so a change
// here must be made in the SQL texts too.
const QString kCode = QStringLiteral("OptCode");
const QString kName = QStringLiteral("OptName");
const QString kGroup = QStringLiteral("OptGroup");
const QString kLevel = QStringLiteral("OptLevel");
const QString kIdx = QStringLiteral("Idx");
// What a modify or delete compares with the row the fields came from.
const QStringList kCompared { kCode, kName, kGroup, kLevel };

// The typed fields in plain types. levelIsNumber is kept apart because a failed conversion also
// yields 0.
struct Input {
    QString OptCode;
    QString OptName;
    QString OptGroup;
    int OptLevel = 0;
    bool levelIsNumber = false;
};

Input inputOf(const RegisterFields& fields)
{
    Input in;
    in.OptCode = fields.value(kCode).toString();
    in.OptName = fields.value(kName).toString();
    in.OptGroup = fields.value(kGroup).toString();
    // A level typed as "abc" gives OptLevel 0 and levelIsNumber false.
    in.OptLevel = fields.value(kLevel).toInt(&in.levelIsNumber);
    return in;
}

QString tooLongText(const QString& caption)
{
    // With the caption 分组 this reads 分组最多64个字符，操作终止.
    return QStringLiteral("%1最多%2个字符，操作终止").arg(caption).arg(kOperatorTextMax);
}

// A refusal for texts that do not fit; empty when all fit.
QString textRefusal(const Input& in, bool withCode)
{
    // modify passes false: it never writes the code, so an over-long code in an existing row does
    // not block a change of name. Exactly 64 characters fit, 65 are refused.
    if (withCode && in.OptCode.size() > kOperatorTextMax)
        return tooLongText(QStringLiteral("操作员工号"));
    if (in.OptName.size() > kOperatorTextMax)
        return tooLongText(QStringLiteral("操作员姓名"));
    if (in.OptGroup.size() > kOperatorTextMax)
        return tooLongText(QStringLiteral("分组"));
    return {};
}

} // namespace

// Typing 5%_a gives %5!%!_a%. The result works only in a statement that declares escape '!', as
// list() does.
QString ContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The escape sign is escaped as well; otherwise a typed "a!b" would lose its '!' in the
        // match.
        if (c == u'!' || c == u'%' || c == u'_' || c == u'[')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

// The signed-in operator is held by reference, so the object must outlive this source, and a later
// change of its level applies to the next check.
OperatorSource::OperatorSource(
    const SignedInOperator& signedIn, std::function<QString()> defaultPassword, std::function<QString()> codeFilter)
    : m_signedIn(signedIn)
    , m_defaultPassword(std::move(defaultPassword))
    , m_filter(std::move(codeFilter))
{
}

SqlRows OperatorSource::list(TDataModule1& db)
{
    // The flag is read and cleared before the query, so it lifts the filter for one listing only,
    // even if that query fails.
    const bool all = m_listAllOnce;
    m_listAllOnce = false;
    // An empty std::function throws when called, hence the test of m_filter. An empty code means
    // no filter.
    const QString code = all || !m_filter ? QString() : m_filter();
    QString statement
        = QStringLiteral("select Idx, OptCode, OptName, OptGroup, OptLevel from Operator where OptLevel < :Maintainer");
    SqlParams params { { QStringLiteral("Maintainer"), kMaintainerLevel } };
    // Condition and parameter are added together, so a bound name is never without its place in
    // the text.
    if (!code.isEmpty()) {
        statement += QStringLiteral(" and OptCode like :OptCode escape '!'");
        params.append({ kCode, ContainsPattern(code) });
    }
    statement += QStringLiteral(" order by Idx");
    return db.Query(statement, params);
}

// RightsFor caps the grantable level at 3. A level 2 operator may use 1 and 2, levels 3 and 4 may
// use 1 to 3, and level 0 none; 4 itself never passes.
bool OperatorSource::levelAllowed(int level) const
{
    return level >= kOperatorLevelMin && level <= kOperatorLevelMax
        && level <= RightsFor(m_signedIn.OptLevel).maxGrantableLevel;
}

// Reads the row as it is now. A failed query and a missing row both leave found false, and a null
// level reads as 0, which levelAllowed refuses.
OperatorSource::Stored OperatorSource::stored(TDataModule1& db, qint64 idx) const
{
    Stored s;
    const SqlRows rows
        = db.Query(QStringLiteral("select OptCode, OptLevel from Operator where Idx = :Idx"), { { kIdx, idx } });
    if (!rows.ok || rows.isEmpty())
        return s;
    s.found = true;
    s.OptCode = rows.value(0, kCode).toString();
    s.OptLevel = rows.value(0, kLevel).toInt();
    return s;
}

RegisterResult OperatorSource::add(TDataModule1& db, const RegisterFields& fields)
{
    const Input in = inputOf(fields);
    if (!in.levelIsNumber || !levelAllowed(in.OptLevel))
        return RegisterResult::refused(kOperatorLevelExceeded);
    // Trimmed for this test only; the code is stored as typed.
    if (in.OptCode.trimmed().isEmpty())
        return RegisterResult::refused(kOperatorCodeEmpty);
    if (const QString refusal = textRefusal(in, true); !refusal.isEmpty())
        return RegisterResult::refused(refusal);

    // An absent or empty default falls back to the factory password, so no operator is created
    // with an empty one.
    QString password = m_defaultPassword ? m_defaultPassword() : QString();
    if (password.isEmpty())
        password = kFactoryPassword;
    // Hashing is slow by design and is therefore done before the table is locked.
    const QString hashed = HashPassword(password);
    if (hashed.isEmpty())
        return RegisterResult::refused(QStringLiteral("无法生成操作员密码，操作终止"));

    // The look-up and the insert are one step, so a code another station
    // adds at the same moment is refused as a duplicate here.
    RegisterResult result = RegisterResult::refused({});
    // result starts as a refusal without text, so a failed insert, which sets nothing, ends as
    // refused. The callback returns true only after the insert.
    WithTableLocked(db, QStringLiteral("Operator"), [&] {
        // Codes must be unique because sign-in takes the first row by Idx; a later row with the
        // same code could never be used.
        const SqlRows same
            = db.Query(QStringLiteral("select Idx from Operator where OptCode = :OptCode"), { { kCode, in.OptCode } });
        if (!same.ok) {
            result = RegisterResult::refused(QStringLiteral("执行错误：") + same.error);
            return false;
        }
        if (!same.isEmpty()) {
            result = RegisterResult::refused(kOperatorCodeExists);
            return false;
        }
        // A failure has the executor's report.
        if (!db.ExecSql(QStringLiteral("insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) values "
                                       "(:OptCode, :OptName, :OptGroup, :OptLevel, :Pw)"),
                { { kCode, in.OptCode }, { kName, in.OptName }, { kGroup, in.OptGroup }, { kLevel, in.OptLevel },
                    { QStringLiteral("Pw"), hashed } }))
            return false;
        result = RegisterResult::done();
        return true;
    });
    // A refused add leaves the flag alone, so the code filter stays in force.
    if (!result.ok)
        return result;
    // After an add every listed operator is shown, whatever the code box says.
    m_listAllOnce = true;
    return RegisterResult::done();
}

// Changes name, group and level. Both the new and the stored level must be allowed: for a level 2
// operator, lowering a level 3 row to 1 passes the first check and is refused by the second.
RegisterResult OperatorSource::modify(
    TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded)
{
    if (idx < 0)
        return RegisterResult::refused({});
    const Input in = inputOf(fields);
    if (!in.levelIsNumber || !levelAllowed(in.OptLevel))
        return RegisterResult::refused(kOperatorLevelExceeded);
    if (const QString refusal = textRefusal(in, false); !refusal.isEmpty())
        return RegisterResult::refused(refusal);
    const Stored row = stored(db, idx);
    if (!row.found)
        return RegisterResult::changed();
    if (!levelAllowed(row.OptLevel))
        return RegisterResult::refused(kOperatorLevelExceeded);
    // Without loaded values there is nothing to compare, and the row is then addressed by Idx and
    // level alone.
    const RowCondition same(loaded, loaded.isEmpty() ? QStringList() : kCompared);
    // The level is tested again inside the statement, because the row may have changed since
    // stored() read it.
    return RegisterResult::of(WriteRow(db,
        QStringLiteral("update Operator set OptName = :OptName, OptGroup = :OptGroup, OptLevel = :OptLevel where Idx = "
                       ":Idx and OptLevel < :Maintainer")
            + same.sql(),
        same.with({ { kName, in.OptName }, { kGroup, in.OptGroup }, { kLevel, in.OptLevel }, { kIdx, idx },
            { QStringLiteral("Maintainer"), kMaintainerLevel } })));
}

// The stored level is checked before the own-row rule, and the delete itself still depends on the
// loaded values being unchanged.
RegisterResult OperatorSource::remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded)
{
    if (idx < 0)
        return RegisterResult::refused({});
    const Stored row = stored(db, idx);
    if (!row.found)
        return RegisterResult::changed();
    if (!levelAllowed(row.OptLevel))
        return RegisterResult::refused(kOperatorLevelExceeded);
    // Compared by code, as SignedInOperator holds no Idx. The code is cut for the message because
    // the length limit applies only to codes added here.
    if (row.OptCode == m_signedIn.OptCode)
        return RegisterResult::refused(kOperatorOwnRow + QLatin1Char('\n')
            + QStringLiteral("操作员 %1 正在使用本系统：退出系统时要输入该操作员的密码。")
                  .arg(row.OptCode.left(kOperatorTextMax)));
    const RowCondition same(loaded, loaded.isEmpty() ? QStringList() : kCompared);
    return RegisterResult::of(WriteRow(
        db, QStringLiteral("delete from Operator where Idx = :Idx") + same.sql(), same.with({ { kIdx, idx } })));
}

} // namespace desk
