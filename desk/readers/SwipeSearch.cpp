#include "SwipeSearch.h"

#include "cards/Cards.h"

#include <QDateTime>
#include <QTime>

namespace desk {

namespace {

struct Field {
    const char* name;
    const char16_t* header;
};
constexpr Field kFields[] = {
    { "trgDongHao", u"读卡单元|栋  号" },
    { "trgDanYuanHao", u"读卡单元|单元号" },
    { "opt", u"操作记录|操作结果" },
    { "occur", u"操作记录|时  间" },
    { "DongHao", u"用户信息|栋  号" },
    { "DanYuanHao", u"用户信息|单元号" },
    { "FangHao", u"用户信息|房  号" },
    { "XinMing", u"用户信息|姓  名" },
    { "CardID", u"用户信息|卡  号" },
};

QString selectFields()
{
    return QStringLiteral("idx, ") + SwipeRecordFields().join(QStringLiteral(", "));
}

// A number condition: the text must be a whole number, compared as one.
bool addNumber(QStringList& where, SqlParams& params, const QString& column, const SwipeSearchInput::Text& value)
{
    const QString text = value.text.trimmed();
    if (!value.ticked || text.isEmpty())
        return true;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        return false;
    where << QStringLiteral("%1 = :%1").arg(column);
    params.append({ column, number });
    return true;
}

} // namespace

QStringList SwipeRecordFields()
{
    QStringList out;
    for (const Field& field : kFields)
        out << QLatin1String(field.name);
    return out;
}

QStringList SwipeRecordHeaders()
{
    QStringList out;
    for (const Field& field : kFields)
        out << QString::fromUtf16(field.header);
    return out;
}

QString LiveSwipeStatement()
{
    return QStringLiteral("select top 15 %1 from HistReadCard order by idx desc").arg(selectFields());
}

SwipeSearchQuery BuildSwipeSearch(const SwipeSearchInput& input)
{
    SwipeSearchQuery query;
    QStringList where;
    SqlParams& params = query.params;
    if (!addNumber(where, params, QStringLiteral("DongHao"), input.holderDongHao)
        || !addNumber(where, params, QStringLiteral("DanYuanHao"), input.holderDanYuanHao)
        || !addNumber(where, params, QStringLiteral("FangHao"), input.holderFangHao))
        return query;
    const QString card = input.cardNo.text.trimmed();
    if (input.cardNo.ticked && !card.isEmpty()) {
        // Stored numbers are the 10-digit form; a typed short one means the same card.
        const auto normalised = NormaliseCardID(card);
        if (!normalised)
            return query;
        where << QStringLiteral("CardID = :CardID");
        params.append({ QStringLiteral("CardID"), *normalised });
    }
    if (!addNumber(where, params, QStringLiteral("trgDongHao"), input.trgDongHao)
        || !addNumber(where, params, QStringLiteral("trgDanYuanHao"), input.trgDanYuanHao))
        return query;
    if (input.occurTicked) {
        if (!input.occurFrom.isValid() || !input.occurTo.isValid())
            return query;
        where << QStringLiteral("occur >= :occurFrom") << QStringLiteral("occur <= :occurTo");
        params.append({ QStringLiteral("occurFrom"), QDateTime(input.occurFrom, QTime(0, 0)) });
        params.append({ QStringLiteral("occurTo"), QDateTime(input.occurTo.addDays(1), QTime(0, 0)) });
    }
    query.statement = QStringLiteral("select %1 from HistReadCard").arg(selectFields());
    if (!where.isEmpty())
        query.statement += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    query.statement += QStringLiteral(" order by occur desc");
    query.ok = true;
    return query;
}

} // namespace desk
