#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace desk {

class TDataModule1;

// The operator who signed in, kept by the main window for the whole run.
// An unknown code leaves the texts empty and the level 0.
struct SignedInOperator {
    QString OptGroup;
    QString OptCode;
    QString OptName;
    int OptLevel = 0;
};

// True when an `Operator` row with that code exists and its credential
// matches the password; of several rows with one code only the first (the
// one LoadSignedInOperator loads) is checked. A matching plain credential from an older database is
// replaced by its hashed form, so the next check matches the hash. Unknown
// codes and wrong passwords are not told apart. The code and the new
// credential travel only as bound values. Every check waits first as the
// station's SignInThrottle asks (after five failures in a row); a failure
// writes SignInFailureLogLine to the database's operation log (the code,
// never the password).
bool CheckOperator(TDataModule1& db, const QString& optCode, const QString& password);

// "操作员登陆失败, 操作员号: <code> , 连续失败次数: <n>"; the code is cut to
// one line of at most 64 characters.
QString SignInFailureLogLine(const QString& optCode, int failuresInARow);

SignedInOperator LoadSignedInOperator(TDataModule1& db, const QString& optCode);

// What an operator's level opens: 4 is the built-in maintainer, 3 the
// administrator.
struct LevelRights {
    bool messageTab = false; // the main window's "通信消息" tab
    bool converterInit = false; // "初始化" of the IP-converter window
    bool systemTools = false; // "系统工具"
    bool residents = false; // "业主信息"
    bool doorHosts = false; // "单元管理"
    bool cardPanelFunctions = false; // "发用户卡", "批量发卡", "测试用户卡", "读卡器参数"
    int maxGrantableLevel = 0; // the highest level this operator may give a new or changed operator
};

LevelRights RightsFor(int level);

// The operation-log line written after a successful sign-in.
QString SignInLogLine(const SignedInOperator& op);

// The main window's status-bar texts after sign-in, as (panel index, text):
// 1 the code, 3 the name, 5 the level, 9 the sign-in time.
QList<std::pair<int, QString>> SignInStatusPanels(const SignedInOperator& op, const QDateTime& signedInAt);

} // namespace desk
