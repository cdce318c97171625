#include "CardReadBack.h"

#include "Cards.h"
#include "data/DataModule.h"
#include "link/Frame.h"
#include "link/ReadBackFrames.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace desk {

namespace {

// Passes the window's painting through, latches a stop (so that a panel
// reset between the count and the cards cannot lose it) and stops the run at
// the first card index left unanswered.
class ReadBackWatch final : public DownloadObserver {
public:
    explicit ReadBackWatch(DownloadObserver* inner)
        : m_inner(inner)
    {
    }
    void attemptStarted(const DownloadProgress& progress) override
    {
        if (m_inner)
            m_inner->attemptStarted(progress);
    }
    void stepFinished(const DownloadProgress& progress) override
    {
        if (m_inner)
            m_inner->stepFinished(progress);
        if (m_cards && progress.result != StepResult::Acknowledged && progress.result != StepResult::Stopped
            && m_failedIndex < 0)
            m_failedIndex = progress.stepId;
    }
    bool stopRequested() override
    {
        if (!m_operatorStop && m_inner && m_inner->stopRequested())
            m_operatorStop = true;
        return m_operatorStop || m_failedIndex >= 0;
    }
    void watchCards() { m_cards = true; }
    int failedIndex() const { return m_failedIndex; }

private:
    DownloadObserver* m_inner;
    bool m_cards = false;
    bool m_operatorStop = false;
    int m_failedIndex = -1;
};

// The answer to a step: the count report (step id -1) or the card report for
// the step's index, from the addressed host.
StepReportMatch answerOf(quint8 building, quint8 unit)
{
    return [=](const DownloadStep& step, const QByteArray& report) {
        const auto r = ParseReadBackReport(report);
        if (!r || r->building != building || r->unit != unit)
            return false;
        if (step.id < 0)
            return r->kind == ReadBackReportKind::Count;
        return r->kind == ReadBackReportKind::Card && r->index == step.id;
    };
}

quint8 packed(int n)
{
    return PackedByte(QString::number(n));
}

QString stoppedText(const ReadBackResult& r)
{
    return QStringLiteral("上传已停止：已读取 %1 张卡，已保留").arg(r.cards.size());
}

QString unansweredText(const ReadBackResult& r)
{
    return QStringLiteral("终端没有回答第 %1 条卡记录（记录号 %2，已询问 %3 次），上传终止：终端报告 %4 张卡，"
                          "已读取 %5 张，已保留")
        .arg(r.failedIndex + 1)
        .arg(r.failedIndex)
        .arg(kReadBackCardPolicy.attempts)
        .arg(r.count)
        .arg(r.cards.size());
}

struct UnitRow {
    QString stored; // CardID as stored
    bool delFlag = false;
    bool downloadFlag = false;
};

bool truth(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

// The unit's rows by canonical card text; false on a database error.
bool loadUnit(TDataModule1& db, int building, int unit, QHash<QString, UnitRow>* out, QList<QString>* order)
{
    const SqlRows rows = db.Query(QStringLiteral("select CardID, DelFlag, DownloadFlag from CardidNDoor where DongHao "
                                                 "= :DongHao and DanYuanHao = :DanYuanHao order by CardID"),
        { { QStringLiteral("DongHao"), building }, { QStringLiteral("DanYuanHao"), unit } });
    if (!rows.ok)
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        UnitRow row;
        row.stored = rows.value(i, QStringLiteral("CardID")).toString();
        row.delFlag = truth(rows.value(i, QStringLiteral("DelFlag")));
        row.downloadFlag = truth(rows.value(i, QStringLiteral("DownloadFlag")));
        const auto card = CardNumber::parse(row.stored);
        const QString key = card ? card->text() : row.stored;
        // Two rows of one card (stored in two forms): an authorised one wins.
        if (out->contains(key) && !(*out)[key].delFlag)
            continue;
        if (!out->contains(key) && order)
            order->append(key);
        out->insert(key, row);
    }
    return true;
}

} // namespace

ReadBackResult ReadHostCards(DownloadRun& run, int building, int unit, DownloadObserver* observer,
    const std::function<void(const QList<DownloadStep>&)>& beforeRun)
{
    ReadBackResult result;
    result.building = building;
    result.unit = unit;
    if (!FitsPackedByte(building) || !FitsPackedByte(unit)) {
        result.end = ReadBackEnd::BadUnit;
        result.message = kReadBackBadUnitText;
        return result;
    }
    const quint8 b = packed(building);
    const quint8 u = packed(unit);
    ReadBackWatch watch(observer);

    DownloadStep countStep;
    countStep.id = -1;
    countStep.building = building;
    countStep.unit = unit;
    countStep.payload = ReadBackCountCommand(b, u);
    const QList<DownloadStep> countSteps { countStep };
    if (beforeRun)
        beforeRun(countSteps);
    const StepReportMatch answer = answerOf(b, u);
    const DownloadReport counted = run.run(countSteps, kReadBackCountPolicy, answer, &watch);
    const StepOutcome countOutcome = counted.steps.value(0);
    if (countOutcome.result != StepResult::Acknowledged) {
        switch (countOutcome.result) {
        case StepResult::Stopped:
            result.end = ReadBackEnd::Stopped;
            result.message = stoppedText(result);
            break;
        case StepResult::SendFailed:
            result.end = ReadBackEnd::SendFailed;
            break;
        case StepResult::Refused:
            result.end = ReadBackEnd::Busy;
            result.message = kReadBackBusyText;
            break;
        default:
            result.end = ReadBackEnd::NoCount;
            result.message = kReadBackNoCountText;
            break;
        }
        return result;
    }
    result.count = static_cast<int>(ParseReadBackReport(countOutcome.report)->value);

    QList<DownloadStep> cardSteps;
    cardSteps.reserve(result.count);
    for (int index = 0; index < result.count; ++index) {
        DownloadStep step;
        step.id = index;
        step.building = building;
        step.unit = unit;
        step.payload = ReadBackCardCommand(b, u, static_cast<quint16>(index));
        cardSteps.append(step);
    }
    watch.watchCards();
    DownloadReport cards;
    if (!cardSteps.isEmpty() && !watch.stopRequested()) {
        if (beforeRun)
            beforeRun(cardSteps);
        cards = run.run(cardSteps, kReadBackCardPolicy, answer, &watch);
    }

    QSet<quint32> seen;
    int answered = 0;
    for (const StepOutcome& step : cards.steps) {
        if (step.result != StepResult::Acknowledged)
            continue;
        ++answered;
        const quint32 value = ParseReadBackReport(step.report)->value;
        if (seen.contains(value))
            continue;
        seen.insert(value);
        if (value > CardNumber::kMaxValue)
            result.foreign.append(value);
        else
            result.cards.append(*CardNumber::parse(QString::number(value)));
    }

    const auto failed = std::find_if(
        cards.steps.cbegin(), cards.steps.cend(), [&](const StepOutcome& s) { return s.id == watch.failedIndex(); });
    const StepResult failedResult = failed != cards.steps.cend() ? failed->result : StepResult::TimedOut;
    if (answered == result.count) {
        result.end = ReadBackEnd::Complete;
        result.message = kReadBackDoneText;
    } else if (watch.failedIndex() >= 0 && failedResult == StepResult::SendFailed) {
        result.end = ReadBackEnd::SendFailed;
        result.failedIndex = watch.failedIndex();
    } else if (watch.failedIndex() >= 0 && failedResult == StepResult::Refused) {
        result.end = ReadBackEnd::Busy;
        result.message = kReadBackBusyText;
    } else if (watch.failedIndex() >= 0) {
        result.end = ReadBackEnd::IndexUnanswered;
        result.failedIndex = watch.failedIndex();
        result.message = unansweredText(result);
    } else {
        result.end = ReadBackEnd::Stopped;
        result.message = stoppedText(result);
    }
    if (!result.foreign.isEmpty() && !result.message.isEmpty())
        result.message += QStringLiteral("\n终端另有 %1 个超出卡号范围的记录，未登记").arg(result.foreign.size());
    return result;
}

ReadBackApplied ApplyReadBack(TDataModule1& db, const ReadBackResult& read, bool clearExisting)
{
    ReadBackApplied applied;
    QHash<QString, UnitRow> rows;
    if (!loadUnit(db, read.building, read.unit, &rows, nullptr))
        return applied;
    if (!db.beginTransaction())
        return applied;

    const SqlParams unitParams { { QStringLiteral("DongHao"), read.building },
        { QStringLiteral("DanYuanHao"), read.unit } };
    const auto rowParams = [&](const QString& stored) {
        SqlParams p = unitParams;
        p.append({ QStringLiteral("CardID"), stored });
        return p;
    };
    const QString rowCondition
        = QStringLiteral(" where CardID = :CardID and DongHao = :DongHao and DanYuanHao = :DanYuanHao");
    bool ok = true;
    QSet<QString> held;
    for (const CardNumber& card : read.cards) {
        const QString key = card.text();
        held.insert(key);
        const auto it = rows.constFind(key);
        if (it == rows.constEnd()) {
            ok = ok
                && db.ExecSql(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                             "DownloadFlag) values (:CardID, :DongHao, :DanYuanHao, false, true)"),
                    rowParams(key));
            ++applied.added;
        } else if (it->delFlag) {
            // The host still opens the door for a withdrawn card: its delete
            // is due again, whatever was acknowledged before.
            ok = ok
                && db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = false") + rowCondition
                        + QStringLiteral(" and DelFlag = true"),
                    rowParams(it->stored));
            ++applied.stillWithdrawn;
        } else {
            ok = ok
                && db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = true") + rowCondition
                        + QStringLiteral(" and DelFlag = false"),
                    rowParams(it->stored));
            ++applied.confirmed;
        }
    }
    // What the host lacks is known only once its whole table was read.
    if (read.complete()) {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it->delFlag || held.contains(it.key()))
                continue;
            if (clearExisting) {
                ok = ok
                    && db.ExecSql(QStringLiteral("delete from CardidNDoor") + rowCondition
                            + QStringLiteral(" and DelFlag = false"),
                        rowParams(it->stored));
                ++applied.removed;
            } else {
                ok = ok
                    && db.ExecSql(QStringLiteral("update CardidNDoor set DownloadFlag = false") + rowCondition
                            + QStringLiteral(" and DelFlag = false"),
                        rowParams(it->stored));
                ++applied.pending;
            }
        }
        applied.cleared = clearExisting;
    }
    if (!ok) {
        db.rollback();
        return ReadBackApplied {};
    }
    if (!db.commit()) {
        db.rollback();
        return ReadBackApplied {};
    }
    applied.ok = true;
    return applied;
}

CardComparison CompareUnit(TDataModule1& db, const ReadBackResult& read)
{
    CardComparison out;
    QHash<QString, UnitRow> rows;
    QList<QString> order;
    if (!loadUnit(db, read.building, read.unit, &rows, &order))
        return out;
    out.ok = true;
    out.complete = read.complete();
    QSet<QString> held;
    for (const CardNumber& card : read.cards) {
        const QString key = card.text();
        held.insert(key);
        const auto it = rows.constFind(key);
        if (it != rows.constEnd() && !it->delFlag) {
            ++out.matched;
            continue;
        }
        const QString note = it == rows.constEnd() ? QStringLiteral("本机没有该单元的授权")
                                                   : QStringLiteral("本机已取消授权，终端仍有此卡");
        out.hostOnly.append({ key, GetCardRec(db, key).XinMing, note });
    }
    if (!out.complete)
        return out;
    for (const QString& key : order) {
        const UnitRow& row = rows[key];
        if (row.delFlag || held.contains(key))
            continue;
        const QString note
            = row.downloadFlag ? QStringLiteral("本机记为已下载，终端没有此卡") : QStringLiteral("尚未下传到终端");
        out.stationOnly.append({ key, GetCardRec(db, key).XinMing, note });
    }
    return out;
}

} // namespace desk
