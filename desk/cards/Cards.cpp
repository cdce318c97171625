#include "Cards.h"

#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"

#include <QHash>

#include <algorithm>

namespace desk {

namespace {

SqlParams cardParam(const QString& cardId)
{
    return { { QStringLiteral("CardID"), cardId } };
}

// The first row of `column` for the card in `table`; nothing when the table
// has no row for it (a row with a null value gives a null QVariant).
std::optional<QVariant> firstValue(TDataModule1& db, const QString& table, const QString& column, const QString& cardId)
{
    // Table and column names are the program's own constants.
    const SqlRows rows = db.Query(
        QStringLiteral("select %1 from %2 where CardID = :CardID order by idx").arg(column, table), cardParam(cardId));
    if (!rows.ok || rows.isEmpty())
        return std::nullopt;
    return rows.value(0, column);
}

std::optional<QVariant> residentThenCard(TDataModule1& db, const QString& column, const QString& cardId)
{
    if (auto value = firstValue(db, QStringLiteral("ZhuHuXinXi"), column, cardId))
        return value;
    return firstValue(db, QStringLiteral("ZhuHuCard"), column, cardId);
}

int intOrZero(const std::optional<QVariant>& value)
{
    return value && !value->isNull() ? value->toInt() : 0;
}

SqlRows cardRows(TDataModule1& db, const QString& cardId)
{
    return db.Query(QStringLiteral("select DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, BeiZhu, "
                                   "ExpDate from ZhuHuCard where CardID = :CardID order by idx"),
        cardParam(cardId));
}

// The card of `row` (the first row when not given); an empty record when
// there is none.
TZhuHuCardRec cardRec(const SqlRows& rows, qsizetype row = 0)
{
    TZhuHuCardRec rec;
    if (!rows.ok || row < 0 || row >= rows.size())
        return rec;
    const auto text = [&rows, row](const char* column) {
        const QVariant v = rows.value(row, QLatin1String(column));
        return v.isNull() ? QString() : v.toString();
    };
    rec.DongHao = rows.value(row, QStringLiteral("DongHao")).toInt();
    rec.DanYuanHao = rows.value(row, QStringLiteral("DanYuanHao")).toInt();
    rec.FangHao = rows.value(row, QStringLiteral("FangHao")).toInt();
    rec.CardID = text("CardID");
    rec.XinMing = text("XinMing");
    rec.GuanXi = text("GuanXi");
    rec.DianHua = text("DianHua");
    rec.BeiZhu = text("BeiZhu");
    const QDate expiry = dialect::readDate(rows.value(row, QStringLiteral("ExpDate")));
    rec.ExpDate = expiry.isValid() ? expiry.toString(QStringLiteral("yyyy/MM/dd")) : kCardRecNoExpiry;
    return rec;
}

} // namespace

std::optional<QString> NormaliseCardID(const QString& text)
{
    const auto number = CardNumber::parse(text);
    if (!number)
        return std::nullopt;
    return number->text();
}

TZhuHuCardRec GetCardRec(TDataModule1& db, const QString& cardId)
{
    return cardRec(cardRows(db, cardId));
}

std::optional<QDate> CardExpiry(const QVariant& storedExpDate)
{
    const QDate date = dialect::readDate(storedExpDate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool CardExpiredOn(const std::optional<QDate>& expiry, const QDate& today)
{
    return expiry && *expiry < today;
}

namespace {

// The holder from the card's first row in the card register and its first
// row among the residents (-1: none; a failed read counts as none).
CardHolder holderOf(const SqlRows& cards, qsizetype cardRow, const SqlRows& residents, qsizetype residentRow)
{
    CardHolder holder;
    const bool inCards = cards.ok && cardRow >= 0;
    holder.rec = inCards ? cardRec(cards, cardRow) : TZhuHuCardRec();
    const QVariant cardName = inCards ? cards.value(cardRow, QStringLiteral("XinMing")) : QVariant();
    const QVariant cardRoom = inCards ? cards.value(cardRow, QStringLiteral("FangHao")) : QVariant();
    const bool inResidents = residents.ok && residentRow >= 0;
    const QVariant name = inResidents ? residents.value(residentRow, QStringLiteral("XinMing")) : cardName;
    const QVariant room = inResidents ? residents.value(residentRow, QStringLiteral("FangHao")) : cardRoom;
    holder.XinMing = name.isNull() ? kNoHolderName : name.toString();
    holder.FangHao = room.isNull() ? 0 : room.toInt();
    if (inCards) {
        holder.DongHao = cards.value(cardRow, QStringLiteral("DongHao")).toInt();
        holder.DanYuanHao = cards.value(cardRow, QStringLiteral("DanYuanHao")).toInt();
        holder.ExpDate = dialect::readDate(cards.value(cardRow, QStringLiteral("ExpDate")));
        holder.expiry = CardExpiry(cards.value(cardRow, QStringLiteral("ExpDate")));
    }
    if (!holder.ExpDate.isValid())
        holder.ExpDate = kNoCardExpDate;
    return holder;
}

// Each card number's row that comes last in `rows`.
QHash<QString, qsizetype> firstRowOfCard(const SqlRows& rows)
{
    QHash<QString, qsizetype> first;
    for (qsizetype r = 0; r < rows.size(); ++r)
        first.insert(rows.value(r, QStringLiteral("CardID")).toString(), r);
    return first;
}

// The engine's message of a failed look-up; empty when it ran.
QString lookUpFailure(const SqlRows& rows)
{
    return rows.ok ? QString() : rows.error.isEmpty() ? QStringLiteral("查询失败") : rows.error;
}

// Card numbers looked up by one statement at most; shorter groups are
// filled up to a power of two with their last number, so a handful of
// statement texts serve every batch size.
constexpr qsizetype kLookUpGroup = 16;

} // namespace

CardHolder LookUpCardHolder(TDataModule1& db, const QString& cardId, QString* failure)
{
    const SqlRows cards = cardRows(db, cardId);
    // A caller that asks about failures does not wait for a second statement
    // on a server that has just failed the first.
    if (failure && !cards.ok) {
        *failure = lookUpFailure(cards);
        return holderOf(cards, -1, cards, -1);
    }
    const SqlRows residents
        = db.Query(QStringLiteral("select XinMing, FangHao from ZhuHuXinXi where CardID = :CardID order by idx"),
            cardParam(cardId));
    if (failure)
        *failure = lookUpFailure(residents);
    return holderOf(cards, cards.isEmpty() ? -1 : 0, residents, residents.isEmpty() ? -1 : 0);
}

QList<CardHolder> LookUpCardHolders(TDataModule1& db, const QStringList& cardIds, QString* failure)
{
    QList<CardHolder> holders;
    holders.reserve(cardIds.size());
    for (qsizetype from = 0; from < cardIds.size(); from += kLookUpGroup) {
        const QStringList group = cardIds.mid(from, kLookUpGroup);
        qsizetype width = 1;
        while (width < group.size())
            width *= 2;
        QStringList names;
        SqlParams params;
        for (qsizetype i = 0; i < width; ++i) {
            names << QStringLiteral(":c%1").arg(i);
            params.append({ QStringLiteral("c%1").arg(i), group.at(std::min(i, group.size() - 1)) });
        }
        const QString in = names.join(QStringLiteral(", "));
        // Reversed, the hash keeps each card's first row.
        const SqlRows cards
            = db.Query(QStringLiteral("select DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, BeiZhu, "
                                      "ExpDate from ZhuHuCard where CardID in (%1) order by idx desc")
                           .arg(in),
                params);
        if (failure && !cards.ok) {
            *failure = lookUpFailure(cards);
            return {};
        }
        const SqlRows residents = db.Query(
            QStringLiteral("select XinMing, FangHao, CardID from ZhuHuXinXi where CardID in (%1) order by idx desc")
                .arg(in),
            params);
        if (failure && !residents.ok) {
            *failure = lookUpFailure(residents);
            return {};
        }
        const QHash<QString, qsizetype> cardRow = firstRowOfCard(cards);
        const QHash<QString, qsizetype> residentRow = firstRowOfCard(residents);
        for (const QString& id : group)
            holders.append(holderOf(cards, cardRow.value(id, -1), residents, residentRow.value(id, -1)));
    }
    return holders;
}

QString CardStateText(bool registered, bool accepted)
{
    if (registered)
        return accepted ? QStringLiteral("注册卡") : QStringLiteral("过期卡");
    return accepted ? QStringLiteral("有效卡") : QStringLiteral("无效卡");
}

QString CardStateText(TDataModule1& db, const QString& cardId, QByteArrayView report)
{
    const bool registered = !GetCardRec(db, cardId).CardID.isEmpty();
    const bool accepted = report.size() > 11 && static_cast<quint8>(report[11]) == 1;
    return CardStateText(registered, accepted);
}

QString CardXinMing(TDataModule1& db, const QString& cardId)
{
    const auto value = residentThenCard(db, QStringLiteral("XinMing"), cardId);
    return value && !value->isNull() ? value->toString() : kNoHolderName;
}

int CardFangHao(TDataModule1& db, const QString& cardId)
{
    return intOrZero(residentThenCard(db, QStringLiteral("FangHao"), cardId));
}

int CardDongHao(TDataModule1& db, const QString& cardId)
{
    return intOrZero(firstValue(db, QStringLiteral("ZhuHuCard"), QStringLiteral("DongHao"), cardId));
}

int CardDanYuanHao(TDataModule1& db, const QString& cardId)
{
    return intOrZero(firstValue(db, QStringLiteral("ZhuHuCard"), QStringLiteral("DanYuanHao"), cardId));
}

QDate CardExpDate(TDataModule1& db, const QString& cardId)
{
    const auto value = firstValue(db, QStringLiteral("ZhuHuCard"), QStringLiteral("ExpDate"), cardId);
    const QDate date = value ? dialect::readDate(*value) : QDate();
    return date.isValid() ? date : kNoCardExpDate;
}

QByteArray CardCommand(quint8 code, const CardNumber& number, const QString& building, const QString& unit)
{
    const quint32 card = number.value();
    const char data[4] = {
        static_cast<char>(card & 0xFF),
        static_cast<char>((card >> 8) & 0xFF),
        static_cast<char>((card >> 16) & 0xFF),
        static_cast<char>((card >> 24) & 0xFF),
    };
    return BuildInnerFrame(code, PackedByte(building), PackedByte(unit), QByteArrayView(data, 4));
}

bool SendCardAdd(DeviceLink& link, const CardNumber& card, const QString& building, const QString& unit)
{
    return link.SendFrame(CardCommand(kCommandCardAdd, card, building, unit));
}

bool SendCardDelete(DeviceLink& link, const CardNumber& card, const QString& building, const QString& unit)
{
    return link.SendFrame(CardCommand(kCommandCardDelete, card, building, unit));
}

} // namespace desk
