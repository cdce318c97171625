#include "CardQuery.h"

namespace desk {

QList<CardRow> CardRowsFor(TDataModule1& db, const CardNumber& card)
{
    CardSearch search;
    search.CardID = card.text();
    // The register's search matches a part of the number; the card window
    // shows the card itself.
    CardSearchResult found = SearchCards(db, search);
    QList<CardRow> rows;
    for (CardRow& row : found.rows) {
        if (row.CardID == card.text())
            rows.append(std::move(row));
    }
    return rows;
}

} // namespace desk
