#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

#include "CardNumber.h"

#include <optional>

namespace desk {

class DeviceLink;
class TDataModule1;

// The card-number form of every card entry box, as text: CardNumber::parse
// written as its 10 digits ("87654321" -> "0003768241", "-1" ->
// "0016777215"). Nothing when the text is not a decimal integer (empty
// included). The boxes call it on Enter; everything that stores or sends a
// number takes a CardNumber.
std::optional<QString> NormaliseCardID(const QString& text);

// One registered card as GetCardRec reads it. An empty CardID means the card
// is not registered.
struct TZhuHuCardRec {
    qint32 DongHao = 0;
    qint32 DanYuanHao = 0;
    qint32 FangHao = 0;
    QString CardID;
    QString XinMing;
    QString GuanXi;
    QString DianHua;
    QString BeiZhu;
    QString ExpDate; // "yyyy/MM/dd"
};

// The expiry a card without a stored expiry date is given.
inline const QString kCardRecNoExpiry = QStringLiteral("2020/12/30");

// The first `ZhuHuCard` row of that card number, or a cleared record.
TZhuHuCardRec GetCardRec(TDataModule1& db, const QString& cardId);

// The status text of a swipe: registered or not, by the door host's verdict
// (report byte 11, 1 = accepted): "注册卡", "过期卡", "有效卡", "无效卡".
// A report too short to carry the verdict counts as not accepted.
QString CardStateText(TDataModule1& db, const QString& cardId, QByteArrayView report);
QString CardStateText(bool registered, bool accepted);

// Look-ups for a swipe record. Holder name and room are looked up in the
// residents first and in the card register only when no resident has that
// card; flat and expiry come from the card register alone.
inline const QString kNoHolderName = QStringLiteral("Null");
QString CardXinMing(TDataModule1& db, const QString& cardId);
int CardFangHao(TDataModule1& db, const QString& cardId);
int CardDongHao(TDataModule1& db, const QString& cardId);
int CardDanYuanHao(TDataModule1& db, const QString& cardId);
// The "no date" of the register: the expiry of an unknown card or of one
// without a date.
inline const QDate kNoCardExpDate = QDate(1899, 12, 30);
QDate CardExpDate(TDataModule1& db, const QString& cardId);

// The expiry day of a registered card from its stored `ExpDate`; nothing
// when the card has none: a card without an expiry date does not expire.
// The swipe intake and the expired-card sweep both decide by this.
std::optional<QDate> CardExpiry(const QVariant& storedExpDate);
// True when the card has an expiry day and it is before `today` (a card
// expiring today is still good).
bool CardExpiredOn(const std::optional<QDate>& expiry, const QDate& today);

// Everything a swipe record needs about a card, read with one query per
// table: the same results as GetCardRec and the five look-ups above.
struct CardHolder {
    TZhuHuCardRec rec;
    QString XinMing;
    int FangHao = 0;
    int DongHao = 0;
    int DanYuanHao = 0;
    QDate ExpDate;
    // The stored expiry as CardExpiry reads it (nothing: no expiry date).
    std::optional<QDate> expiry;
    bool registered() const { return !rec.CardID.isEmpty(); }
};
// `failure` (may be null) receives the engine's message when a look-up
// failed, empty when both succeeded: a holder read while the database is
// away is not a card that is not registered.
CardHolder LookUpCardHolder(TDataModule1& db, const QString& cardId, QString* failure = nullptr);
// The same for several cards, in their order, with two queries per group of
// cards instead of two per card: the swipe intake's look-ups of a dispatch
// batch cost two round trips on a server. On a failure (in `failure` when
// given) no holders are returned.
QList<CardHolder> LookUpCardHolders(TDataModule1& db, const QStringList& cardIds, QString* failure = nullptr);

// The card commands to a door host.
inline constexpr quint8 kCommandCardAdd = 0x70;
inline constexpr quint8 kCommandCardDelete = 0x71;
inline constexpr int kCardCommandSize = 12;

// The 12-byte inner frame: 0x5A, code, 12, building and unit packed, 0, 0,
// the card number's value as a 32-bit little-endian integer, the check byte.
QByteArray CardCommand(quint8 code, const CardNumber& card, const QString& building, const QString& unit);

// Send the command through the link's one send operation; false when the send
// failed (the link has warned the operator then).
bool SendCardAdd(DeviceLink& link, const CardNumber& card, const QString& building, const QString& unit);
bool SendCardDelete(DeviceLink& link, const CardNumber& card, const QString& building, const QString& unit);

} // namespace desk
