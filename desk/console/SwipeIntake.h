#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace desk {

class DeviceLink;
class TDataModule1;
class TssnRWLogFile;

// The statement of the main window's live list of recent swipes.
inline const QString kSwipeListStatement = QStringLiteral("select top 15 * from HistReadCard order by idx desc");

// How long after the swipe an expired card is withdrawn from the door host
// that read it.
inline constexpr int kWithdrawDelayMs = 5000;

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
    QDate expDate; // CardExpDate; stored with the time 00:00:01
    QDateTime occur; // when the swipe was taken in
    bool registered = false;
    bool expired = false; // registered and its expiry day is before today
};

// Reads a swipe report (an inner frame as the receive path cuts it). Bytes a
// short report lacks read as 0, so it still gives one record: building and
// unit 0, the card number from the bytes present, verdict "not accepted".
SwipeRecord ReadSwipe(TDataModule1& db, QByteArrayView report, const QDateTime& now);

// Inserts the record's `HistReadCard` row, every value bound. `error`
// receives the engine's message on failure.
bool StoreSwipe(TDataModule1& db, const SwipeRecord& record, QString* error = nullptr);

// The debug-log line written before an expired card is withdrawn.
QString WithdrawLogLine(const SwipeRecord& record);

// The main window's intake of swipe reports: store the row, have the live
// list refreshed, withdraw an expired card from the door host that read it,
// raise the link's new-swipe flag. The withdrawal is sent by a timer after
// the delay, so the window keeps working and further reports are stored
// meanwhile; it does not wait for an acknowledgement.
class SwipeIntake final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeIntake)

public:
    // `debugLog` may be null.
    SwipeIntake(TDataModule1& db, DeviceLink& link, const TssnRWLogFile* debugLog, QObject* parent = nullptr);
    ~SwipeIntake() override;

    // Connects to the link's swipe reports.
    void attach();

    // Handles one swipe report.
    void onSwipeReported(const QByteArray& report);

    // Withdrawals scheduled and not yet sent.
    int pendingWithdrawals() const { return m_pendingWithdrawals; }

signals:
    // A row was stored (or its insert failed): re-run kSwipeListStatement.
    void swipeListChanged();
    // An expired card's delete command was handed to the link.
    void cardWithdrawn(const QString& cardId, const QString& building, const QString& unit, bool sent);

private:
    void withdraw(const SwipeRecord& record);

    TDataModule1& m_db;
    DeviceLink& m_link;
    const TssnRWLogFile* m_debugLog;
    int m_pendingWithdrawals = 0;
};

} // namespace desk
