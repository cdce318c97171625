#pragma once

#include "SwipeSpool.h"
#include "link/Frame.h"
#include "shell/OneBox.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace desk {

class DeviceLink;
class TDataModule1;
class TssnRWLogFile;

// The statement of the main window's live list of recent swipes.
inline const QString kSwipeListStatement = QStringLiteral("select top 15 * from HistReadCard order by idx desc");

// How long after the swipe an expired card is withdrawn from the door host
// that read it.
inline constexpr int kWithdrawDelayMs = 5000;

// Swipes kept in memory while the database refuses them, at most; the ones
// beyond are dropped and counted.
inline constexpr int kMaxUnstoredSwipes = 100000;
// How often the kept swipes are tried again when no new swipe comes.
inline constexpr int kStoreRetryMs = 2000;
// Kept swipes written per transaction when the database takes rows again.
inline constexpr int kStoreChunk = 1000;

inline const QString kSwipeStoreErrorText = QStringLiteral("写读卡记录错误，操作终止");

// One swipe as it is stored in `HistReadCard`, with the card holder's data
// looked up in the registers.
struct SwipeRecord {
    QString cardId; // all 32 bits of the reported number, 10 digits
    QString status; // CardStateText
    QString trgDongHao; // the reporting door host, decimal text
    QString trgDanYuanHao;
    int fangHao = 0;
    QString xinMing;
    int dongHao = 0;
    int danYuanHao = 0;
    // CardExpDate, stored with the time 00:00:01; invalid (stored empty) for
    // a registered card without an expiry date.
    QDate expDate;
    QDateTime occur; // when the swipe was taken in
    bool registered = false;
    bool expired = false; // registered, with an expiry day before today
    // Unique per swipe across stations, so that writing a swipe again (after
    // a lost commit reply, or from the spool) adds no second row. Empty:
    // none (stored as null).
    QString swipeKey;
    // The station that took the swipe in (HistReadCard.StationName); empty
    // on a single station.
    QString stationName;
};

// The record of one swipe report, with the look-ups of the registers.
// `failure` (may be null) receives the engine's message when a look-up
// failed (the record is then not to be stored), empty otherwise.
SwipeRecord ReadSwipe(TDataModule1& db, const SwipeReport& report, const QDateTime& now, QString* failure = nullptr);
// The records of several reports, each with its own arrival time, the
// registers read once for all of them; no records when a look-up failed.
QList<SwipeRecord> ReadSwipes(
    TDataModule1& db, const QList<SwipeReport>& reports, const QList<QDateTime>& arrivals, QString* failure = nullptr);

// Inserts the record's `HistReadCard` row, every value bound; a row whose
// key is stored already is left as it is (and counts as stored). `error`
// receives the engine's message on failure.
bool StoreSwipe(TDataModule1& db, const SwipeRecord& record, QString* error = nullptr);

// Inserts the rows of `records`, in order, in one durable transaction: all
// of them or none. Returns how many were stored from the front of the list
// (when a transaction of another operation is already open, the rows are
// inserted one by one into it and a failure stops at that row).
int StoreSwipes(TDataModule1& db, const QList<SwipeRecord>& records, QString* error = nullptr);

// The debug-log line written before an expired card is withdrawn.
QString WithdrawLogLine(const SwipeRecord& record);

// The main window's intake of swipe reports: store the rows, have the live
// list refreshed, withdraw an expired card from the door host that read it,
// raise the link's new-swipe flag. The swipes of one dispatch batch are
// stored in one transaction and the list is told once. Swipes the database
// refuses, or whose look-ups fail, are kept as they arrived, in order (in the
// spool file too when one is used), and looked up and written before the
// next ones once the database answers again; the error box is shown one at
// a time. The withdrawal is sent by
// a timer after the delay, so the window keeps working meanwhile; it does not
// wait for an acknowledgement, and one still waiting when the station closes
// is sent then.
class SwipeIntake final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeIntake)

public:
    // `debugLog` and `operationLog` may be null.
    SwipeIntake(TDataModule1& db, DeviceLink& link, const TssnRWLogFile* debugLog,
        const TssnRWLogFile* operationLog = nullptr, QObject* parent = nullptr);
    ~SwipeIntake() override;

    // Connects to the link's swipe reports.
    void attach();

    // Keeps the swipes not yet stored in `path` as well (kSwipeSpoolFileName
    // in the data folder). Swipes a closed or killed station left there are
    // taken back, before any new one, and written now when the database
    // takes them. Call once, before the first swipe.
    void useSpool(const QString& path);
    // The spool file in use (empty: the kept swipes are in memory only).
    QString spoolFile() const;

    // Handles the swipe reports of one dispatch batch.
    void onSwipesReported(const QList<SwipeReport>& reports);
    void onSwipeReported(const SwipeReport& report) { onSwipesReported({ report }); }

    // The station is closing: sends every withdrawal still waiting and tries
    // once more to write the kept swipes.
    void finish();

    // Withdrawals scheduled and not yet sent.
    int pendingWithdrawals() const { return static_cast<int>(m_withdrawals.size()); }
    // Swipes not in the database yet (kept in memory and in the spool),
    // dropped beyond the bound, and the store attempts that failed. For the
    // status bar.
    int unstoredSwipes() const { return static_cast<int>(m_unstored.size()); }
    qint64 droppedSwipes() const { return m_dropped; }
    int storeFailures() const { return m_failures; }
    // Error boxes not shown because one was open.
    int suppressedWarnings() const { return m_box.suppressed(); }

    // How many refused swipes are kept at most (kMaxUnstoredSwipes).
    void setMaxUnstored(int count) { m_maxUnstored = count; }
    // The name every swipe taken in from now on is stored with.
    void setStationName(const QString& name) { m_stationName = name; }
    const QString& stationName() const { return m_stationName; }

    // Tries to write the kept swipes now; true when none is left.
    bool retryUnstored();

signals:
    // Once per batch: the rows stored by it (0 when the store failed).
    void swipeListChanged(int stored);
    // The kept, dropped or failed counts changed.
    void storeStateChanged(int unstored, int failures);
    // An expired card's delete command was handed to the link.
    void cardWithdrawn(const QString& cardId, const QString& building, const QString& unit, bool sent);

private:
    struct Withdrawal {
        SwipeRecord record;
        QTimer* timer = nullptr;
    };
    struct Kept {
        RawSwipe raw;
        bool spooled = false; // in the spool file
        bool withdrawalScheduled = false; // looked up once, expired card seen to
    };
    RawSwipe arrived(const SwipeReport& report, const QDateTime& now);
    // Looks up and stores the kept swipes, then `fresh`; the rows stored.
    int store(const QList<RawSwipe>& fresh, QString* error);
    void keep(QList<Kept> rest);
    void spoolKept();
    void scheduleWithdrawal(const SwipeRecord& record);
    void sendWithdrawal(QTimer* timer);
    void withdraw(const SwipeRecord& record);
    void writeOperationLog(const QString& line) const;

    TDataModule1& m_db;
    DeviceLink& m_link;
    const TssnRWLogFile* m_debugLog;
    const TssnRWLogFile* m_opLog;
    QList<Withdrawal> m_withdrawals;
    QList<Kept> m_unstored;
    QTimer* m_retry;
    OneBoxAtATime m_box;
    QString m_stationName;
    int m_maxUnstored = kMaxUnstoredSwipes;
    qint64 m_dropped = 0;
    qint64 m_droppedLogged = 0;
    int m_failures = 0;
    bool m_failing = false; // a failure burst runs: the first failure was logged
    std::unique_ptr<SwipeSpool> m_spool;
    bool m_spoolHolds = false; // the spool file has records
    bool m_spoolFailing = false; // the last spool write failed: logged once
    QString m_instance; // this run's part of every swipe key
    quint64 m_sequence = 0;
};

} // namespace desk
