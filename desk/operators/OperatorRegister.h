#pragma once

#include "Operators.h"
#include "data/RegisterFlow.h"

#include <QString>

#include <functional>

namespace desk {

inline const QString kOperatorLevelExceeded = QStringLiteral("操作员级别超限,请重新输入");
inline const QString kOperatorCodeExists = QStringLiteral("操作员工号已经存在，请定义其他编号");
inline const QString kOperatorOwnRow = QStringLiteral("不能删除当前登录的操作员，操作终止");
inline const QString kOperatorCodeEmpty = QStringLiteral("操作员工号不能为空，操作终止");

// Code, name and group are kept to this many characters: the signed-in
// operator carries them in the status bar and the log lines.
inline constexpr int kOperatorTextMax = 64;
// The levels a register field may hold; 4 is the built-in maintainer, who is
// never listed, changed or given here.
inline constexpr int kOperatorLevelMin = 1;
inline constexpr int kOperatorLevelMax = 4;
inline constexpr int kMaintainerLevel = 4;

// The operator register as the register window works it. Fields by column:
// `OptCode`, `OptName`, `OptGroup`, `OptLevel`; rows carry `Idx` and those
// four. Only operators below the maintainer level are listed.
//
// "执行" refuses, before anything is written:
// - a level outside 1..4, or above the signed-in operator's own level or 3
//   (kOperatorLevelExceeded; for a modify or delete the stored level counts
//   too, so nobody changes or removes an operator above themselves);
// - an add whose code any operator row already has, the maintainer's
//   included (kOperatorCodeExists), or whose code is blank;
// - a delete of a row carrying the signed-in operator's code
//   (kOperatorOwnRow): sign-out asks for that row's password, so without it
//   the station could never be closed;
// - texts longer than kOperatorTextMax characters.
// A new operator's password is the default password (hashed); modify never
// changes the code or the password.
class OperatorSource final : public RegisterSource {
public:
    // `defaultPassword` is read at every add (the options can change it);
    // `codeFilter` is the text "查找" lists the codes containing (empty: all).
    OperatorSource(const SignedInOperator& signedIn, std::function<QString()> defaultPassword,
        std::function<QString()> codeFilter = {});

    SqlRows list(TDataModule1& db) override;
    RegisterResult add(TDataModule1& db, const RegisterFields& fields) override;
    RegisterResult modify(TDataModule1& db, qint64 idx, const RegisterFields& fields, const LoadedRow& loaded) override;
    RegisterResult remove(TDataModule1& db, qint64 idx, const LoadedRow& loaded) override;

private:
    struct Stored {
        bool found = false;
        QString OptCode;
        int OptLevel = 0;
    };
    Stored stored(TDataModule1& db, qint64 idx) const;
    bool levelAllowed(int level) const;

    const SignedInOperator& m_signedIn;
    std::function<QString()> m_defaultPassword;
    std::function<QString()> m_filter;
    bool m_listAllOnce = false;
};

// The LIKE pattern that finds `text` anywhere, with '!' escaping the
// wildcards the operator typed, so "%" and "_" match only themselves.
QString ContainsPattern(const QString& text);

} // namespace desk
