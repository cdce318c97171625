#include "SwipeIntake.h"

#include "cards/CardDoorState.h"
#include "cards/Cards.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace desk {

namespace {

SwipeRecord recordOf(const SwipeReport& report, const CardHolder& holder, const QDateTime& now)
{
    SwipeRecord r;
    r.cardId = SwipeCardNumberText(report.card);
    r.occur = now;
    r.trgDongHao = ByteToDecimalText(report.building, 1);
    r.trgDanYuanHao = ByteToDecimalText(report.unit, 1);
    r.registered = holder.registered();
    r.status = CardStateText(r.registered, report.verdict == 1);
    r.fangHao = holder.FangHao;
    r.xinMing = holder.XinMing;
    r.dongHao = holder.DongHao;
    r.danYuanHao = holder.DanYuanHao;
    // A registered card without an expiry date does not expire: it is not
    // withdrawn, and its row shows no expiry.
    r.expDate = r.registered ? holder.expiry.value_or(QDate()) : holder.ExpDate;
    r.expired = r.registered && CardExpiredOn(holder.expiry, now.date());
    return r;
}

} // namespace

SwipeRecord ReadSwipe(TDataModule1& db, const SwipeReport& report, const QDateTime& now)
{
    return recordOf(report, LookUpCardHolder(db, SwipeCardNumberText(report.card)), now);
}

QList<SwipeRecord> ReadSwipes(TDataModule1& db, const QList<SwipeReport>& reports, const QDateTime& now)
{
    QStringList cards;
    cards.reserve(reports.size());
    for (const SwipeReport& report : reports)
        cards.append(SwipeCardNumberText(report.card));
    const QList<CardHolder> holders = LookUpCardHolders(db, cards);
    QList<SwipeRecord> records;
    records.reserve(reports.size());
    for (qsizetype i = 0; i < reports.size(); ++i)
        records.append(recordOf(reports[i], holders.at(i), now));
    return records;
}

bool StoreSwipe(TDataModule1& db, const SwipeRecord& r, QString* error)
{
    return db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, FangHao, "
                                  "XinMing, DongHao, DanYuanHao, ExpDate) values (:opt, :occur, :CardID, :trgDongHao, "
                                  ":trgDanYuanHao, :FangHao, :XinMing, :DongHao, :DanYuanHao, :ExpDate)"),
        {
            { QStringLiteral("opt"), r.status },
            { QStringLiteral("occur"), r.occur },
            { QStringLiteral("CardID"), r.cardId },
            { QStringLiteral("trgDongHao"), r.trgDongHao.toInt() },
            { QStringLiteral("trgDanYuanHao"), r.trgDanYuanHao.toInt() },
            { QStringLiteral("FangHao"), r.fangHao },
            { QStringLiteral("XinMing"), r.xinMing },
            { QStringLiteral("DongHao"), r.dongHao },
            { QStringLiteral("DanYuanHao"), r.danYuanHao },
            { QStringLiteral("ExpDate"), QDateTime(r.expDate, QTime(0, 0, 1)) },
        },
        error);
}

int StoreSwipes(TDataModule1& db, const QList<SwipeRecord>& records, QString* error)
{
    if (records.isEmpty())
        return 0;
    const bool own = db.beginTransaction();
    int stored = 0;
    for (const SwipeRecord& record : records) {
        if (!StoreSwipe(db, record, error))
            break;
        ++stored;
    }
    if (!own)
        return stored;
    if (stored < records.size()) {
        db.rollback();
        return 0;
    }
    if (!db.commit()) {
        if (error)
            *error = QStringLiteral("commit failed");
        db.rollback();
        return 0;
    }
    return stored;
}

QString WithdrawLogLine(const SwipeRecord& r)
{
    return QStringLiteral("删除卡：卡号：") + r.cardId + QStringLiteral("，栋号：") + r.trgDongHao
        + QStringLiteral("，单元号：") + r.trgDanYuanHao;
}

SwipeIntake::SwipeIntake(TDataModule1& db, DeviceLink& link, const TssnRWLogFile* debugLog,
    const TssnRWLogFile* operationLog, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_link(link)
    , m_debugLog(debugLog)
    , m_opLog(operationLog)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!retryUnstored())
            m_retry->start(pacer().grant(kStoreRetryMs));
    });
}

SwipeIntake::~SwipeIntake() = default;

void SwipeIntake::attach()
{
    connect(&m_link, &DeviceLink::swipesReported, this, &SwipeIntake::onSwipesReported);
}

void SwipeIntake::onSwipesReported(const QList<SwipeReport>& reports)
{
    if (reports.isEmpty())
        return;
    const QDateTime now = clock().now();
    QList<SwipeRecord> fresh = ReadSwipes(m_db, reports, now);

    QString error;
    const int stored = store(fresh, &error);
    const bool failed = !m_unstored.isEmpty();
    if (failed) {
        ++m_failures;
        if (!m_failing) {
            m_failing = true;
            writeOperationLog(QStringLiteral("写读卡记录错误：") + error);
        }
        if (!m_retry->isActive())
            m_retry->start(pacer().grant(kStoreRetryMs));
    }
    for (const SwipeRecord& record : std::as_const(fresh)) {
        if (record.expired)
            scheduleWithdrawal(record);
    }
    emit swipeListChanged(stored);
    m_link.setNewSwipeFlag(1);
    emit storeStateChanged(unstoredSwipes(), m_failures);
    // Last: the box's event loop dispatches the next reports, which find the
    // state of this batch complete.
    if (failed)
        m_box.error(kSwipeStoreErrorText);
}

int SwipeIntake::store(const QList<SwipeRecord>& fresh, QString* error)
{
    // The kept swipes go first, so that the rows keep the order of arrival.
    QList<SwipeRecord> all;
    all.swap(m_unstored);
    all.append(fresh);
    const int stored = StoreSwipes(m_db, all, error);
    if (stored < all.size()) {
        keep(all.mid(stored));
    } else if (m_failing) {
        m_failing = false;
        m_retry->stop();
        writeOperationLog(QStringLiteral("读卡记录已补写，共 %1 条").arg(stored));
    }
    if (!m_failing && m_dropped > m_droppedLogged) {
        writeOperationLog(QStringLiteral("读卡记录未能保存而丢弃 %1 条").arg(m_dropped - m_droppedLogged));
        m_droppedLogged = m_dropped;
    }
    return stored;
}

void SwipeIntake::keep(const QList<SwipeRecord>& records)
{
    m_unstored = records;
    if (m_unstored.size() <= m_maxUnstored)
        return;
    if (m_dropped == m_droppedLogged)
        writeOperationLog(QStringLiteral("未能保存的读卡记录已达 %1 条，此后的读卡记录被丢弃").arg(m_maxUnstored));
    m_dropped += m_unstored.size() - m_maxUnstored;
    m_unstored.resize(m_maxUnstored);
}

bool SwipeIntake::retryUnstored()
{
    if (m_unstored.isEmpty())
        return true;
    QString error;
    const int stored = store({}, &error);
    if (stored > 0)
        emit swipeListChanged(stored);
    emit storeStateChanged(unstoredSwipes(), m_failures);
    return m_unstored.isEmpty();
}

void SwipeIntake::finish()
{
    // A withdrawal still waiting would be lost with the station: send it now,
    // while the link is still up.
    const QList<Withdrawal> waiting = std::exchange(m_withdrawals, {});
    for (const Withdrawal& w : waiting) {
        w.timer->stop();
        w.timer->deleteLater();
        withdraw(w.record);
    }
    m_retry->stop();
    if (!retryUnstored())
        writeOperationLog(QStringLiteral("读卡记录未能保存，关闭时丢失 %1 条").arg(m_unstored.size()));
    if (m_dropped > m_droppedLogged) {
        writeOperationLog(QStringLiteral("读卡记录未能保存而丢弃 %1 条").arg(m_dropped - m_droppedLogged));
        m_droppedLogged = m_dropped;
    }
}

void SwipeIntake::scheduleWithdrawal(const SwipeRecord& record)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The delay is the devices': a coarse timer may fire up to 5 % early.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer] { sendWithdrawal(timer); });
    m_withdrawals.append({ record, timer });
    timer->start(pacer().grant(kWithdrawDelayMs));
}

void SwipeIntake::sendWithdrawal(QTimer* timer)
{
    const auto it = std::find_if(
        m_withdrawals.begin(), m_withdrawals.end(), [timer](const Withdrawal& w) { return w.timer == timer; });
    if (it == m_withdrawals.end())
        return;
    const SwipeRecord record = it->record;
    m_withdrawals.erase(it);
    timer->deleteLater();
    withdraw(record);
}

void SwipeIntake::withdraw(const SwipeRecord& r)
{
    if (m_debugLog)
        m_debugLog->Write(WithdrawLogLine(r));
    // Recorded as a pending withdrawal at that host, so that the blacklist
    // download repeats it until the host acknowledges.
    const bool sent = WithdrawSwipedCard(m_db, m_link, r.cardId, r.trgDongHao, r.trgDanYuanHao);
    emit cardWithdrawn(r.cardId, r.trgDongHao, r.trgDanYuanHao, sent);
}

void SwipeIntake::writeOperationLog(const QString& line) const
{
    if (m_opLog)
        m_opLog->Write(line);
}

} // namespace desk
