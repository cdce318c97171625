#pragma once

#include "CardDoorState.h"
#include "CardNumber.h"
#include "UserCardLists.h"
#include "link/DownloadRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace desk {

class TDataModule1;

// "下传过滤器": "下传所有记录" sends every row again, "下传不成功的记录" only
// the pending ones (DownloadFlag false). "下传指定的记录" is DownloadChosenRow.
enum class DownloadFilter { All, Pending };

// "取消授权单元", what happens to withdrawn rows after a download. Both
// clearing choices delete only withdrawals whose delete command was sent and
// acknowledged in this run: a withdrawal the host has not confirmed stays,
// or the card would keep opening the door with no record left to send it
// again.
enum class AfterDownload {
    ClearWithdrawn, // "下传后清空所有记录"
    KeepFailed, // "保留下载失败的记录" (the default)
    KeepAll, // "保留所有的记录"
};

// The steps of one card's download: adds for its authorised rows, deletes for
// its withdrawn ones, each row's DownloadFlag marking it done (skipped). A
// step's id is the row's index in `rows`.
struct CardSteps {
    QList<CardDoorRow> rows;
    QList<DownloadStep> adds;
    QList<DownloadStep> deletes;
};
CardSteps BuildCardSteps(
    const CardNumber& card, const QList<CardDoorRow>& authorised, const QList<CardDoorRow>& withdrawn);

// Shown once when a run's marks could not be stored (the database went away
// during the download): none of them is, the rows stay to download.
inline const QString kMarksNotSavedText
    = QStringLiteral("下载结果没有存入数据库，这些记录仍为待下载，请在数据库恢复后重新下载。");

// A run's report applied to the rows: DownloadFlag true for the steps
// acknowledged in this run, only on a row still in the state that was sent
// (a row another station changed meanwhile stays to download). The marks of
// one report are one transaction: false when they could not be stored, then
// none is, the reason goes to the operation log and, with `tell`, the
// operator sees kMarksNotSavedText.
bool ApplyDownloadReport(TDataModule1& db, const CardSteps& steps, const DownloadReport& report, bool tell = true);
// The after-download choice, over the deletes acknowledged in `report`, in
// one transaction; a failure leaves every row (logged, not shown: the rows
// are safe as they are).
void ApplyAfterDownload(TDataModule1& db, const CardSteps& steps, const DownloadReport& deletes, AfterDownload choice);

struct CardDownloadResult {
    bool ran = false; // something was handed to the engine
    QString message; // to show (a refusal); empty otherwise
    DownloadReport adds;
    DownloadReport deletes;
};

// The list download of the card the lists hold: with DownloadFilter::All the
// flags are reset first; the authorised list (kCardListPolicy), 200 ms, the
// withdrawn list; a stop, a failed send or a refusal ends it. Then the
// report and the after-download choice are applied and the lists reloaded.
// The observers paint each list (may be null, may be the same).
CardDownloadResult DownloadCardLists(UserCardLists& lists, DownloadRun& run, DownloadFilter filter, AfterDownload after,
    DownloadObserver* authorisedObserver = nullptr, DownloadObserver* withdrawnObserver = nullptr);

inline const QString kNoChosenRowText = QStringLiteral("操作提示：请先选择要下传的单元");

// The single download of the chosen unit: its row is read from
// `CardidNDoor` when it is sent (add while DelFlag is false, delete while
// true) and only that state is marked. Without a chosen unit that the card
// has a row for, nothing is sent (kNoChosenRowText).
CardDownloadResult DownloadChosenRow(UserCardLists& lists, DownloadRun& run, const std::optional<DoorUnit>& chosen,
    DownloadObserver* observer = nullptr);

// The pause between the authorised and the withdrawn list.
inline constexpr int kBetweenListsMs = 200;

} // namespace desk
