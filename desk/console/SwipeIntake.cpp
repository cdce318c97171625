#include "SwipeIntake.h"

#include "cards/CardDoorState.h"
#include "cards/Cards.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"

#include <QRandomGenerator>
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

SwipeRecord ReadSwipe(TDataModule1& db, const SwipeReport& report, const QDateTime& now, QString* failure)
{
    return recordOf(report, LookUpCardHolder(db, SwipeCardNumberText(report.card), failure), now);
}

QList<SwipeRecord> ReadSwipes(
    TDataModule1& db, const QList<SwipeReport>& reports, const QList<QDateTime>& arrivals, QString* failure)
{
    QStringList cards;
    cards.reserve(reports.size());
    for (const SwipeReport& report : reports)
        cards.append(SwipeCardNumberText(report.card));
    QString failed;
    const QList<CardHolder> holders = LookUpCardHolders(db, cards, &failed);
    if (failure)
        *failure = failed;
    QList<SwipeRecord> records;
    if (!failed.isEmpty())
        return records;
    records.reserve(reports.size());
    for (qsizetype i = 0; i < reports.size(); ++i)
        records.append(recordOf(reports[i], holders.at(i), arrivals.at(i)));
    return records;
}

bool StoreSwipe(TDataModule1& db, const SwipeRecord& r, QString* error)
{
    return db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, FangHao, "
                                  "XinMing, DongHao, DanYuanHao, ExpDate, SwipeKey, StationName) values (:opt, :occur, "
                                  ":CardID, :trgDongHao, :trgDanYuanHao, :FangHao, :XinMing, :DongHao, :DanYuanHao, "
                                  ":ExpDate, :SwipeKey, :StationName) on conflict (SwipeKey) do nothing"),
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
            { QStringLiteral("SwipeKey"), r.swipeKey.isEmpty() ? QVariant() : QVariant(r.swipeKey) },
            { QStringLiteral("StationName"), r.stationName },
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
    // A random part per run and a sequence: unique across stations and runs
    // without asking the database or keeping a counter on disk.
    , m_instance(QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0'))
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
    QList<RawSwipe> fresh;
    fresh.reserve(reports.size());
    for (const SwipeReport& report : reports)
        fresh.append(arrived(report, now));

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
    emit swipeListChanged(stored);
    m_link.setNewSwipeFlag(1);
    emit storeStateChanged(unstoredSwipes(), m_failures);
    // Last: the box's event loop dispatches the next reports, which find the
    // state of this batch complete.
    if (failed)
        m_box.error(kSwipeStoreErrorText);
}

RawSwipe SwipeIntake::arrived(const SwipeReport& report, const QDateTime& now)
{
    return { m_instance + u'-' + QString::number(++m_sequence), report, now };
}

void SwipeIntake::useSpool(const QString& path)
{
    m_spool = std::make_unique<SwipeSpool>(path);
    SwipeSpool::Loaded loaded = m_spool->load();
    if (!loaded.error.isEmpty()) {
        // Emptying a file that could not be read would lose what it holds:
        // this run keeps its swipes in memory only.
        writeOperationLog(
            QStringLiteral("读卡记录暂存文件读取失败：") + loaded.error + QStringLiteral("，本次运行不使用暂存文件"));
        m_spool.reset();
        return;
    }
    if (loaded.skipped > 0)
        writeOperationLog(QStringLiteral("读卡记录暂存文件中有 %1 行不完整，已跳过").arg(loaded.skipped));
    if (loaded.swipes.isEmpty()) {
        if (loaded.skipped > 0)
            m_spool->clear();
        return;
    }
    QList<Kept> kept;
    kept.reserve(loaded.swipes.size());
    for (const RawSwipe& raw : std::as_const(loaded.swipes))
        kept.append({ raw, true, false });
    kept.append(m_unstored);
    m_unstored = std::move(kept);
    m_spoolHolds = true;
    writeOperationLog(QStringLiteral("上次未存入数据库的读卡记录 %1 条，现在补写").arg(m_unstored.size()));

    QString error;
    const int stored = store({}, &error);
    if (!m_unstored.isEmpty()) {
        ++m_failures;
        m_failing = true;
        writeOperationLog(QStringLiteral("写读卡记录错误：") + error);
        m_retry->start(pacer().grant(kStoreRetryMs));
    } else {
        writeOperationLog(QStringLiteral("读卡记录已补写，共 %1 条").arg(stored));
    }
    if (stored > 0)
        emit swipeListChanged(stored);
    emit storeStateChanged(unstoredSwipes(), m_failures);
}

QString SwipeIntake::spoolFile() const
{
    return m_spool ? m_spool->path() : QString();
}

int SwipeIntake::store(const QList<RawSwipe>& fresh, QString* error)
{
    // The kept swipes go first, so that the rows keep the order of arrival.
    QList<Kept> all;
    all.swap(m_unstored);
    for (const RawSwipe& raw : fresh)
        all.append({ raw, false, false });
    const QDate today = clock().now().date();
    qsizetype done = 0;
    while (done < all.size()) {
        const qsizetype end = std::min<qsizetype>(all.size(), done + kStoreChunk);
        // Looked up now, not when they arrived: a swipe that came while the
        // database was away is stored with its holder's data, never as an
        // unregistered card. The holders of the chunk are read together.
        QList<SwipeReport> reports;
        QList<QDateTime> arrivals;
        reports.reserve(end - done);
        arrivals.reserve(end - done);
        for (qsizetype i = done; i < end; ++i) {
            reports.append(all[i].raw.report);
            arrivals.append(all[i].raw.arrival);
        }
        QString failure;
        QList<SwipeRecord> records = ReadSwipes(m_db, reports, arrivals, &failure);
        const bool lookUpFailed = !failure.isEmpty();
        if (lookUpFailed && error)
            *error = failure;
        for (qsizetype i = 0; i < records.size(); ++i) {
            Kept& kept = all[done + i];
            SwipeRecord& record = records[i];
            record.swipeKey = kept.raw.key;
            record.stationName = m_stationName;
            // Withdrawn if the card is expired today, however late the row is
            // written.
            record.expired = record.registered && record.expDate.isValid() && record.expDate < today;
            if (record.expired && !kept.withdrawalScheduled) {
                kept.withdrawalScheduled = true;
                scheduleWithdrawal(record);
            }
        }
        const int written = records.isEmpty() ? 0 : StoreSwipes(m_db, records, error);
        done += written;
        if (lookUpFailed || written < records.size())
            break;
    }
    const int stored = static_cast<int>(done);
    if (done < all.size()) {
        keep(all.mid(done));
    } else {
        if (m_failing) {
            m_failing = false;
            m_retry->stop();
            writeOperationLog(QStringLiteral("读卡记录已补写，共 %1 条").arg(stored));
        }
        // Only now: every swipe of the spool is committed. Rows of it that an
        // earlier, partly written drain stored are not written twice on a
        // replay: their keys are stored.
        QString spoolError;
        if (m_spoolHolds && m_spool->clear(&spoolError))
            m_spoolHolds = false;
        else if (m_spoolHolds)
            writeOperationLog(QStringLiteral("读卡记录暂存文件未能清空：") + spoolError);
    }
    if (!m_failing && m_dropped > m_droppedLogged) {
        writeOperationLog(QStringLiteral("读卡记录未能保存而丢弃 %1 条").arg(m_dropped - m_droppedLogged));
        m_droppedLogged = m_dropped;
    }
    return stored;
}

void SwipeIntake::keep(QList<Kept> rest)
{
    m_unstored = std::move(rest);
    if (m_unstored.size() > m_maxUnstored) {
        if (m_dropped == m_droppedLogged)
            writeOperationLog(QStringLiteral("未能保存的读卡记录已达 %1 条，此后的读卡记录被丢弃").arg(m_maxUnstored));
        m_dropped += m_unstored.size() - m_maxUnstored;
        m_unstored.resize(m_maxUnstored);
    }
    spoolKept();
}

// The kept swipes not in the spool yet go there in one synced write, so a
// station closed or killed before the database is back loses none of them.
void SwipeIntake::spoolKept()
{
    if (!m_spool)
        return;
    QList<RawSwipe> fresh;
    for (const Kept& kept : std::as_const(m_unstored)) {
        if (!kept.spooled)
            fresh.append(kept.raw);
    }
    if (fresh.isEmpty())
        return;
    QString error;
    if (!m_spool->append(fresh, &error)) {
        // Still kept in memory; the next failure tries the file again.
        if (!m_spoolFailing)
            writeOperationLog(QStringLiteral("读卡记录暂存文件写入失败：") + error);
        m_spoolFailing = true;
        return;
    }
    m_spoolFailing = false;
    m_spoolHolds = true;
    for (Kept& kept : m_unstored)
        kept.spooled = true;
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
    if (!retryUnstored()) {
        const auto spooled
            = std::count_if(m_unstored.cbegin(), m_unstored.cend(), [](const Kept& kept) { return kept.spooled; });
        if (spooled > 0)
            writeOperationLog(QStringLiteral("读卡记录未能存入数据库，%1 条已暂存于 %2，下次启动时补写")
                                  .arg(spooled)
                                  .arg(m_spool->path()));
        if (m_unstored.size() > spooled)
            writeOperationLog(QStringLiteral("读卡记录未能保存，关闭时丢失 %1 条").arg(m_unstored.size() - spooled));
    }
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
