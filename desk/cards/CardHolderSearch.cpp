#include "CardHolderSearch.h"

namespace desk {

SwipedCard ReadSwipedCard(const QString& typed)
{
    const std::optional<CardNumber> card = CardNumber::parse(typed.trimmed());
    if (!card)
        return { std::nullopt, kBadSwipeText };
    if (typed.trimmed().size() != 10)
        return { std::nullopt, kTenDigitSwipeText };
    return { card, {} };
}

CardSearchResult SearchCardHolders(TDataModule1& db, const CardSearch& conditions)
{
    CardSearch search = conditions;
    // The holder search has no telephone condition.
    search.DianHua.reset();
    return SearchCards(db, search);
}

void CardHolderPick::searched(const CardSearch& conditions, const QList<CardRow>& rows)
{
    m_last = conditions;
    m_last.DianHua.reset();
    m_rows = rows;
    m_card.reset();
}

void CardHolderPick::clicked(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        m_card.reset();
        return;
    }
    const QString card = m_rows.at(row).CardID;
    // An empty number would match every card: the whole search stays.
    if (card.isEmpty())
        m_card.reset();
    else
        m_card = card;
}

std::optional<CardSearch> CardHolderPick::chosen() const
{
    if (m_rows.isEmpty())
        return std::nullopt;
    if (m_card) {
        CardSearch one;
        one.CardID = *m_card;
        return one;
    }
    return m_last;
}

} // namespace desk
