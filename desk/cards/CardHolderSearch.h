#pragma once

#include "CardNumber.h"
#include "CardRegister.h"

#include <QString>

#include <optional>

namespace desk {

class TDataModule1;

inline const QString kBadSwipeText = QStringLiteral("操作提示：请输入正确的卡号");
inline const QString kTenDigitSwipeText = QStringLiteral("操作提示：请输入10位卡号");

// A desktop reader's swipe as typed into the swipe box: a decimal number of
// exactly 10 characters, normalised as every card box does. Otherwise the
// card is empty and the message says why.
struct SwipedCard {
    std::optional<CardNumber> card;
    QString message;
};
SwipedCard ReadSwipedCard(const QString& typed);

// "查询用户": the registered cards by flat, card number (contained) and
// holder name (contained), each condition only when ticked, newest first.
// The three numbers are checked in the order building, unit, room; the
// first that is no integer is named in the message and nothing is searched.
CardSearchResult SearchCardHolders(TDataModule1& db, const CardSearch& conditions);

// The search the card window shows after "返回": the last search when it
// listed a card, narrowed to the clicked row's card number when a row was
// clicked (a row without a number keeps the whole search). Nothing when the
// last search listed no card or none was run.
class CardHolderPick final {
public:
    void searched(const CardSearch& conditions, const QList<CardRow>& rows);
    // The row picked in the result; -1: none, the whole search again.
    void clicked(int row);
    std::optional<CardSearch> chosen() const;
    const QList<CardRow>& rows() const { return m_rows; }

private:
    CardSearch m_last;
    QList<CardRow> m_rows;
    std::optional<QString> m_card;
};

} // namespace desk
