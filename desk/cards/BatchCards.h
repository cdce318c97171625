#pragma once

#include "CardDoorState.h"
#include "CardDownload.h"
#include "UserCardLists.h"
#include "link/DownloadRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace desk {

class TDataModule1;
class TssnRWLogFile;

inline const QString kBatchBadUnitText = QStringLiteral("请输入正确的栋号和单元号，操作终止");
inline const QString kBatchUnitHintText = QStringLiteral("操作提示：请输入正确的栋号和单元号");
inline const QString kClearTableFailedText = QStringLiteral("清空卡表失败,操作终止");
inline const QString kChosenWithClearText = QStringLiteral(
    "“下载前清空卡表”会清空门口主机的全部卡号，只能与“下传所有记录”或“下传不成功的记录”一起使用，操作终止");
inline const QString kNoChosenCardText = QStringLiteral("操作提示：请先在授权或取消授权列表中点选要下传的卡号");

// Clears the addressed host's card table: a card command with card 0.
inline constexpr quint8 kCommandCardClear = 0x72;

// The two unit boxes as a door host: both decimal numbers 0 to 99 (blanks
// around them allowed). Anything else addresses no host: an empty or
// non-numeric box would travel as 0xFF, the code of every door host.
std::optional<DoorUnit> ParseDoorUnit(const QString& building, const QString& unit);

// The batch window's two lists for one door host: the cards authorised there
// and those whose authorisation is withdrawn, ordered by card number. The
// model keeps the unit whose lists it loaded; every move and download acts on
// that unit, never on what the unit boxes hold meanwhile. DelFlag changes go
// through the one rule of CardDoorState.
class BatchCardLists final {
public:
    explicit BatchCardLists(TDataModule1& db, const TssnRWLogFile* debugLog = nullptr);

    bool load(const DoorUnit& door);
    bool reload();
    void clear();

    const std::optional<DoorUnit>& unit() const { return m_unit; }
    TDataModule1& db() const { return m_db; }
    const QList<CardDoorRow>& authorised() const { return m_authorised; }
    const QList<CardDoorRow>& withdrawn() const { return m_withdrawn; }

    // Card entry: the card authorised at the unit (a withdrawn row restored,
    // else a new row not yet downloaded).
    AuthResult authorise(const CardNumber& card);
    AuthResult withdrawAll(); // ">>"
    AuthResult withdraw(const QString& cardId); // ">"
    AuthResult restore(const QString& cardId); // "<"
    AuthResult restoreAll(); // "<<"
    // Deletes the card's row at the unit outright; nothing is sent.
    AuthResult remove(const QString& cardId);
    // "下传所有记录": every row of the unit is to be sent again.
    bool resetDownloadFlags();
    // The host acknowledged clearing its card table: none of the unit's
    // authorised cards is there any more.
    bool tableCleared();

private:
    AuthResult needUnit() const;
    AuthResult done(bool ok);

    TDataModule1& m_db;
    const TssnRWLogFile* m_debugLog;
    std::optional<DoorUnit> m_unit;
    QList<CardDoorRow> m_authorised;
    QList<CardDoorRow> m_withdrawn;
};

// "下传过滤器" of the batch window.
enum class BatchFilter {
    All, // "下传所有记录"
    Pending, // "下传不成功的记录"
    Chosen, // "下传指定的记录"
};

struct BatchDownloadRequest {
    BatchFilter filter = BatchFilter::All;
    bool clearFirst = false; // "下载前清空卡表"
    AfterDownload after = AfterDownload::KeepFailed;
    std::optional<QString> chosenCard; // the card clicked in either list
};

// Who paints which phase; any may be null.
struct BatchObservers {
    DownloadObserver* clear = nullptr;
    DownloadObserver* authorised = nullptr;
    DownloadObserver* withdrawn = nullptr;
};

struct BatchDownloadResult {
    bool ran = false; // something was handed to the engine
    bool cleared = false; // the host acknowledged the clear
    QString message; // to show; empty when there is nothing to say
    DownloadReport clear;
    DownloadReport adds;
    DownloadReport deletes;
    int skippedBadCards = 0; // rows whose card number is no number
};

// The batch steps of a unit's rows: adds for the authorised rows, deletes for
// the withdrawn ones, skipped when DownloadFlag is true. A step's id is the
// row's index in `rows`. Rows whose card number is no number are left out.
CardSteps BuildBatchSteps(const DoorUnit& door, const QList<CardDoorRow>& authorised,
    const QList<CardDoorRow>& withdrawn, int* skipped = nullptr);

// The batch download of the lists' unit: command 107 to every host, 300 ms;
// with clearFirst command 114 (three tries of 1 s) and, once acknowledged,
// the unit's rows pending again and the whole authorised list sent; then the
// chosen card alone or the authorised list (kBatchAuthorisedPolicy), 200 ms,
// the withdrawn list (kBatchWithdrawnPolicy); DownloadFlag by the engine's
// report; the after-download choice over the deletes acknowledged in this
// run. Nothing is sent when the unit does not fit its bytes, no card is
// chosen for the chosen filter, or the chosen filter comes with the clear.
BatchDownloadResult DownloadBatch(
    BatchCardLists& lists, DownloadRun& run, const BatchDownloadRequest& request, const BatchObservers& observers = {});

// The pause after command 107 and after an acknowledged clear.
inline constexpr int kAfterBatchStartMs = kBatchStartPolicy.afterStepMs;
inline constexpr int kAfterClearMs = 200;

// Deletes every `CardidNDoor` row of the unit ("删除"); the register is not
// touched. The operation log names the unit.
bool DeleteUnitCards(TDataModule1& db, const DoorUnit& door, const TssnRWLogFile* operationLog);

} // namespace desk
