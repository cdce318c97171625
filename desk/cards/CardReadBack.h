#pragma once

#include "CardNumber.h"
#include "link/DownloadRun.h"

#include <QList>
#include <QString>

#include <functional>

namespace desk {

class TDataModule1;

// How a read-back of one door host's card table ended.
enum class ReadBackEnd {
    Complete, // the count and every index were answered
    BadUnit, // building or unit outside 0..99: nothing sent
    Busy, // another acknowledged wait is running: nothing sent
    NoCount, // the host did not answer the count question
    IndexUnanswered, // one index went unanswered three times
    Stopped, // the operator stopped it
    SendFailed, // the link could not hand a frame over (it has warned)
};

// The cards read back from one host, complete or not, and the message for
// the operator. Cards are kept in the order read, without repeats.
struct ReadBackResult {
    ReadBackEnd end = ReadBackEnd::NoCount;
    int building = 0;
    int unit = 0;
    int count = -1; // as the host reported it; -1 before it answered
    QList<CardNumber> cards;
    // Card values above 24 bits: no card the station can have sent; they are
    // shown, never stored (their low bits would name another card).
    QList<quint32> foreign;
    int failedIndex = -1; // the record index that went unanswered
    QString message;
    bool complete() const { return end == ReadBackEnd::Complete; }
};

inline const QString kReadBackBadUnitText = QStringLiteral("操作提示：请输入正确的栋号和单元号");
inline const QString kReadBackNoCountText = QStringLiteral("未能取得终端的卡数量，操作终止");
inline const QString kReadBackDoneText = QStringLiteral("下载完成");
inline const QString kReadBackBusyText = QStringLiteral("系统正在工作，请稍候再上传");

// Asks the host for its count (0x9B, once, 2 s), then for every index from 0
// (0x9A, each up to three times, 2 s), each answer matched to the addressed
// host and, for cards, to the asked index. An index the host leaves
// unanswered three times ends the read with a message naming it; a count
// larger than what the host then delivers ends the same way. What was read is
// kept in every case. `beforeRun` is called with the steps of each run (the
// count, then the cards), for a progress panel; `observer` paints them and
// answers the stop check.
ReadBackResult ReadHostCards(DownloadRun& run, int building, int unit, DownloadObserver* observer = nullptr,
    const std::function<void(const QList<DownloadStep>&)>& beforeRun = {});

// What ApplyReadBack changed.
struct ReadBackApplied {
    bool ok = false; // false: a database error, nothing changed
    int added = 0; // new authorised rows for cards the station had no row for
    int confirmed = 0; // authorised rows the host holds, now marked downloaded
    int stillWithdrawn = 0; // withdrawn rows the host still holds: their delete is due again
    int removed = 0; // authorised rows dropped by "清空已有的卡表"
    int pending = 0; // authorised rows the host does not hold, now to be sent again
    bool cleared = false; // "清空已有的卡表" was carried out
};

// Rebuilds the unit's authorised list in `CardidNDoor` from what the host
// holds, in one transaction:
// - a card read back is authorised and marked downloaded (the host holds
//   it), unless its row is withdrawn: then it stays withdrawn and becomes
//   pending, since the host still opens the door for it;
// - after a complete read, an authorised row the host does not hold becomes
//   pending, or with `clearExisting` is deleted (the list is replaced by the
//   set read);
// - after a read that stopped or failed, only the cards read are merged:
//   nothing is deleted or marked pending, "清空已有的卡表" included.
// Withdrawn rows the host does not hold are left as they are.
ReadBackApplied ApplyReadBack(TDataModule1& db, const ReadBackResult& read, bool clearExisting);

// One line of the comparison.
struct CompareRow {
    QString cardId;
    QString holder; // the card register's name, empty when not registered
    QString note;
    friend bool operator==(const CompareRow&, const CompareRow&) = default;
};

// "对帐": the unit's authorised rows on the station against the host's table.
struct CardComparison {
    bool ok = false;
    bool complete = false; // the host's whole table was read
    int matched = 0; // authorised on both sides
    // Authorised on the station, not on the host (listed only after a
    // complete read: otherwise the rest of the table is unknown).
    QList<CompareRow> stationOnly;
    // On the host, not authorised on the station (no row, or withdrawn).
    QList<CompareRow> hostOnly;
};
CardComparison CompareUnit(TDataModule1& db, const ReadBackResult& read);

} // namespace desk
