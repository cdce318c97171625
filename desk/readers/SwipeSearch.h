#pragma once

#include "data/DataModule.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace desk {

// The fields of the swipe records the card panel shows, in screen order.
QStringList SwipeRecordFields();
// Their headers: the group and the column ("读卡单元" / "栋  号").
QStringList SwipeRecordHeaders();

// The live list: the newest 15 swipes, `idx` first, then the shown fields.
QString LiveSwipeStatement();

inline const QString kSearchInputError = QStringLiteral("输入错误，请重新输入");

// The conditions of the search panel "查询条件". A condition counts when it
// is ticked and its text is not empty.
struct SwipeSearchInput {
    struct Text {
        bool ticked = false;
        QString text;
    };
    Text cardNo;
    bool occurTicked = false;
    QDate occurFrom;
    QDate occurTo;
    Text holderDongHao;
    Text holderDanYuanHao;
    Text holderFangHao;
    Text trgDongHao;
    Text trgDanYuanHao;
};

struct SwipeSearchQuery {
    bool ok = false; // false: a value the query cannot use (kSearchInputError)
    QString statement;
    SqlParams params;
};

// The search of "查    询": every counted condition bound as a parameter,
// newest first. The time span runs from the start day at 00:00 up to and
// including the day after the end day at 00:00.
SwipeSearchQuery BuildSwipeSearch(const SwipeSearchInput& input);

} // namespace desk
