#pragma once

#include "CardNumber.h"
#include "data/DataModule.h"

#include <QList>
#include <QString>

namespace desk {

class DeviceLink;
class TDataModule1;

// One `CardidNDoor` row: a card at one door host. DelFlag false: the card is
// authorised there; true: the authorisation is withdrawn and the host is to
// delete the card. DownloadFlag true: the host acknowledged the download of
// the row's present state.
struct CardDoorRow {
    QString cardId; // as stored
    int building = 0;
    int unit = 0;
    bool delFlag = false;
    bool downloadFlag = false;
    friend bool operator==(const CardDoorRow&, const CardDoorRow&) = default;
};

// The card's rows, ordered by building then unit; `ok` false on a database
// error.
struct CardDoorRows {
    bool ok = false;
    QList<CardDoorRow> rows;
};
CardDoorRows LoadCardDoors(TDataModule1& db, const QString& cardId);
// True when `CardidNDoor` holds any row (withdrawn ones included) for the card.
bool HasCardDoors(TDataModule1& db, const QString& cardId);

// The one way `DelFlag` changes, for every path (the card window, the
// expired-card sweep, the swipe-time withdrawal, batch moves): a row whose
// DelFlag changes gets DownloadFlag false, since the host has not yet been
// told of its new state; a row already in that state keeps its flag. The
// card is matched by its stored text. False on a database error (reported by
// the executor).
bool SetCardDoorState(TDataModule1& db, const QString& cardId, int building, int unit, bool delFlag);
// The same for every row of the card.
bool SetCardDoorStateAll(TDataModule1& db, const QString& cardId, bool delFlag);

// DownloadFlag of one row, whatever its state.
bool SetDownloadFlag(TDataModule1& db, const QString& cardId, int building, int unit, bool flag);
// The host acknowledged the command for the state `delFlagSent`: DownloadFlag
// true, only while the row still has that state (a row moved meanwhile stays
// pending for its new state).
bool MarkDownloaded(TDataModule1& db, const QString& cardId, int building, int unit, bool delFlagSent);
// MarkDownloaded's statement and values, for a run's marks in one transaction.
QString MarkDownloadedStatement();
SqlParams MarkDownloadedParams(const QString& cardId, int building, int unit, bool delFlagSent);

// A swipe found an expired card: record the withdrawal at the reporting
// host (DelFlag true, DownloadFlag false, the row made when the station had
// none, so that the blacklist download sends it again until the host
// acknowledges), then send the delete command without awaiting an answer.
// `swipedCardText` is the swipe's card number text, which matched the
// register; building and unit are the reporting host's decimal texts. True
// when the command was handed to the link.
bool WithdrawSwipedCard(
    TDataModule1& db, DeviceLink& link, const QString& swipedCardText, const QString& building, const QString& unit);

} // namespace desk
