#include "SwipeIntake.h"

#include "cards/Cards.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"

#include <QTimer>

namespace desk {

namespace {

quint8 byteAt(QByteArrayView report, qsizetype index)
{
    return index < report.size() ? static_cast<quint8>(report[index]) : 0;
}

} // namespace

SwipeRecord ReadSwipe(TDataModule1& db, QByteArrayView report, const QDateTime& now)
{
    SwipeRecord r;
    // The card number travels most significant byte first, at bytes 7..10.
    const quint32 card = (quint32 { byteAt(report, 7) } << 24) | (quint32 { byteAt(report, 8) } << 16)
        | (quint32 { byteAt(report, 9) } << 8) | quint32 { byteAt(report, 10) };
    r.cardId = SwipeCardNumberText(card);
    r.occur = now;
    r.trgDongHao = ByteToDecimalText(byteAt(report, 3), 1);
    r.trgDanYuanHao = ByteToDecimalText(byteAt(report, 4), 1);

    const CardHolder holder = LookUpCardHolder(db, r.cardId);
    r.registered = holder.registered();
    r.status = CardStateText(r.registered, byteAt(report, 11) == 1);
    r.fangHao = holder.FangHao;
    r.xinMing = holder.XinMing;
    r.dongHao = holder.DongHao;
    r.danYuanHao = holder.DanYuanHao;
    r.expDate = holder.ExpDate;
    if (r.registered) {
        // A card without a stored expiry counts as expiring on the register's
        // fallback day, as GetCardRec gives it.
        const QDate expiry = QDate::fromString(holder.rec.ExpDate, QStringLiteral("yyyy/MM/dd"));
        r.expired = expiry.isValid() && expiry < now.date();
    }
    return r;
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

QString WithdrawLogLine(const SwipeRecord& r)
{
    return QStringLiteral("删除卡：卡号：") + r.cardId + QStringLiteral("，栋号：") + r.trgDongHao
        + QStringLiteral("，单元号：") + r.trgDanYuanHao;
}

SwipeIntake::SwipeIntake(TDataModule1& db, DeviceLink& link, const TssnRWLogFile* debugLog, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_link(link)
    , m_debugLog(debugLog)
{
}

SwipeIntake::~SwipeIntake() = default;

void SwipeIntake::attach()
{
    connect(&m_link, &DeviceLink::swipeReported, this, &SwipeIntake::onSwipeReported);
}

void SwipeIntake::onSwipeReported(const QByteArray& report)
{
    const SwipeRecord record = ReadSwipe(m_db, report, clock().now());
    if (!StoreSwipe(m_db, record))
        prompt().error(QStringLiteral("写读卡记录错误，操作终止"));
    emit swipeListChanged();

    if (record.expired) {
        ++m_pendingWithdrawals;
        QTimer::singleShot(pacer().grant(kWithdrawDelayMs), this, [this, record] {
            --m_pendingWithdrawals;
            withdraw(record);
        });
    }
    m_link.setNewSwipeFlag(1);
}

void SwipeIntake::withdraw(const SwipeRecord& r)
{
    if (m_debugLog)
        m_debugLog->Write(WithdrawLogLine(r));
    const bool sent = SendCardDelete(m_link, r.cardId, r.trgDongHao, r.trgDanYuanHao);
    emit cardWithdrawn(r.cardId, r.trgDongHao, r.trgDanYuanHao, sent);
}

} // namespace desk
