#pragma once

#include "CardNumber.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace desk {

class TDataModule1;
class TssnRWLogFile;

// The texts of the card register.
inline const QString kBadRoomText = QStringLiteral("请输入正确的房号,操作终止");
inline const QString kBadBuildingText = QStringLiteral("请输入正确的栋号,操作终止");
inline const QString kBadUnitText = QStringLiteral("请输入正确的单元号,操作终止");
inline const QString kBadCardText = QStringLiteral("请输入正确的卡号,操作终止");
inline const QString kCardTakenText = QStringLiteral("卡号已登记,操作终止");
inline const QString kWriteErrorText = QStringLiteral("数据库写入错误，操作终止");
inline const QString kCardAuthorisedText = QStringLiteral("请首先取消该卡的授权(下载卡)信息, 然后再删除");
inline const QString kConfirmCodeText = QStringLiteral("请输入确认码：yes");
inline const QString kConfirmEditText = QStringLiteral("修改记录，请确认（Y/N）");
inline const QString kConfirmDeleteOneText = QStringLiteral("删除指定的记录，请确认（Y/N）");
inline const QString kConfirmDeleteAllText = QStringLiteral("删除所有查询到的记录，请确认（Y/N）");
inline const QString kConfirmDeleteCardText = QStringLiteral("删除记录，请确认（Y/N）");

// One `ZhuHuCard` row as read: null texts as empty; a null expiry is no
// expiry (CardExpiry).
struct CardRow {
    int idx = 0;
    int DongHao = 0;
    int DanYuanHao = 0;
    int FangHao = 0;
    QString CardID;
    QString XinMing;
    QString GuanXi;
    QString DianHua;
    QString BeiZhu;
    std::optional<QDate> ExpDate;
};

// The search panel: each condition counts only when ticked; the three
// numbers are the typed texts; the three texts are "contains" matches and
// count only when not empty.
struct CardSearch {
    std::optional<QString> DongHao;
    std::optional<QString> DanYuanHao;
    std::optional<QString> FangHao;
    std::optional<QString> CardID;
    std::optional<QString> XinMing;
    std::optional<QString> DianHua;
};

// The result of an operation: `message` is what to show when `ok` is false
// (empty: nothing to show, the operation had nothing to act on).
struct CardRegisterResult {
    bool ok = false;
    QString message;
    int idx = 0; // the row added or edited
    // Another station changed or removed the row since it was loaded
    // (`message` is kRecordChangedText): nothing was written.
    bool changedElsewhere = false;
};

struct CardSearchResult {
    bool ok = false;
    QString message; // the condition typed wrong
    QList<CardRow> rows; // newest first
};

// The edit panel as typed. `GuanXi` nothing: the register has no relation
// box, so an edit leaves the stored relation alone and an add stores it
// empty. `ExpDate` nothing: no expiry, stored as null.
struct CardEntry {
    QString DongHao;
    QString DanYuanHao;
    QString FangHao;
    QString CardID;
    QString XinMing;
    std::optional<QString> GuanXi;
    QString DianHua;
    QString BeiZhu;
    std::optional<QDate> ExpDate;
};

CardSearchResult SearchCards(TDataModule1& db, const CardSearch& search);
std::optional<CardRow> CardRowByIdx(TDataModule1& db, int idx);

// Add: room, building, unit must be integers, the card number must pass
// CardNumber (it is stored in its 10-digit form) and not be registered yet.
// With `addResident`, a resident row is made for a flat that has none (the
// card window's add). A database error writes kWriteErrorText and the
// statement to the operation log.
CardRegisterResult AddCard(TDataModule1& db, const CardEntry& entry, bool addResident = false);
// Edit of row `idx`, validated as add. A change of the card number is refused
// while `CardidNDoor` holds rows for the stored number (they would be
// orphaned) and when another row has the new number. With `loaded` (the row
// as the window showed it) nothing is written when the stored row differs
// from it or is gone (changedElsewhere); without it, the row as read at the
// start of the call must still stand when the update runs.
CardRegisterResult EditCard(TDataModule1& db, int idx, const CardEntry& entry, const CardRow* loaded = nullptr);
// Delete of row `idx`; refused while `CardidNDoor` holds rows for its number.
// `loaded` as for EditCard.
CardRegisterResult DeleteCard(TDataModule1& db, int idx, const CardRow* loaded = nullptr);
// Deletes every row the search finds, when `confirmation` is exactly "yes";
// refused as a whole when any of them is still authorised somewhere.
CardRegisterResult DeleteSearchedCards(TDataModule1& db, const CardSearch& search, const QString& confirmation);

// Rows of `ZhuHuCard` and `CardidNDoor` whose card number is not in the
// 10-digit form (typed before every entry was normalised). They are listed,
// one line each, to the operation log at start and never rewritten: the
// exact-text matches of the sweep and the swipe look-up miss them until the
// operator corrects them. Returns the lines.
QStringList ListNonCanonicalCards(TDataModule1& db, const TssnRWLogFile* operationLog);

} // namespace desk
