/*
 * Plans, sends and records notices. A job is first turned into a plan, two lists in step: the
 * payloads for the download engine and a description of each frame for progress display. The
 * publisher runs the plan through the engine, and a relay translates the engine's step numbers
 * back into pages and frames for the observer. Publishing also touches the database, in a fixed
 * order: reset the marks, write the history, send, then mark the hosts; clearing leaves the
 * database alone.
 */
#include "NoticeRun.h"

#include "NoticeText.h"

#include "data/DataModule.h"
#include "registry/DoorHosts.h"

namespace desk {

namespace {

QString lineName(int page, int slot)
{
    return QStringLiteral("第%1页第%2行").arg(page).arg(slot);
}

int slotProgress(int slot)
{
    // The date frame stands at 24, slots 1 to 5 at 36 to 84, and the last slot is set to 100 where
    // the formula would give 96.
    return slot == kNoticeLinesPerPage ? 100 : 24 + 12 * slot;
}

class Plan {
public:
    explicit Plan(const NoticeTarget& to)
        : m_to(to)
    {
    }

    // Adds one step and its description together. This is the only place where either list grows,
    // which keeps them the same length.
    void add(NoticeFrameInfo info, QByteArray payload, int extraPauseMs = 0)
    {
        DownloadStep step;
        // The id is the index that this frame's description is about to get, so it must be taken
        // before the append below. Relay looks descriptions up by it.
        step.id = static_cast<int>(m_plan.frames.size());
        step.building = m_to.building;
        step.unit = m_to.unit;
        step.everyHost = m_to.allHosts;
        step.payload = std::move(payload);
        step.extraPauseMs = extraPauseMs;
        m_plan.steps.append(step);
        m_plan.frames.append(info);
    }

    void addPage(const NoticePages& pages, int page, const QByteArray& date)
    {
        // The date frame goes out even for a page without text, and always first, which Relay
        // relies on to announce the page.
        add({ NoticeFrameInfo::Kind::Date, page, 0, 24 }, NoticeLineFrame(m_to, page, kNoticeDateCode, date));
        for (int slot = 1; slot <= kNoticeLinesPerPage; ++slot) {
            const QString& text = pages.slot(page, slot);
            if (text == kNoticeBlankSlot || text.trimmed().isEmpty())
                continue;
            const NoticeBytes bytes = ConvertNoticeLine(text);
            // Characters were replaced in the conversion, so the line is named in the plan for the
            // caller; it is sent all the same.
            if (bytes.replaced > 0)
                m_plan.replacedLines.append(lineName(page, slot));
            add({ NoticeFrameInfo::Kind::Line, page, slot, slotProgress(slot) },
                NoticeLineFrame(m_to, page, static_cast<quint8>(kNoticeDateCode + slot), bytes.bytes));
        }
    }

    // Moves the plan out, so it must be the last call on this object.
    NoticePlan take() { return std::move(m_plan); }

private:
    NoticeTarget m_to;
    NoticePlan m_plan;
};

// Paints the engine's progress as pages and frames.
class Relay final : public DownloadObserver {
public:
    Relay(const NoticePlan& plan, NoticeObserver* observer)
        : m_plan(plan)
        , m_observer(observer)
    {
    }
    void attemptStarted(const DownloadProgress& p) override
    {
        const NoticeFrameInfo& info = m_plan.frames.at(p.stepId);
        // A page has one date frame at its head, so an attempt at that frame is taken as the start
        // of the page.
        if (m_observer && info.kind == NoticeFrameInfo::Kind::Date)
            m_observer->pageStarted(info.page);
    }
    void stepFinished(const DownloadProgress& p) override
    {
        // Steps that ended in any other way are not counted, so publish can compare the count with
        // the plan's size.
        if (p.result != StepResult::Sent)
            return;
        ++m_sent;
        if (m_observer)
            m_observer->frameSent(m_plan.frames.at(p.stepId));
    }
    // Without an observer nobody can ask for a stop, and the run goes on to its end.
    bool stopRequested() override { return m_observer && m_observer->stopRequested(); }
    int sent() const { return m_sent; }

private:
    // Held by reference: the plan must outlive the relay, as it does in publish and clear.
    const NoticePlan& m_plan;
    NoticeObserver* m_observer;
    int m_sent = 0;
};

bool fits(const NoticeTarget& to)
{
    // With allHosts set the numbers are not looked at, because the address then travels as 0xFF
    // 0xFF.
    return to.allHosts || (FitsPackedByte(to.building) && FitsPackedByte(to.unit));
}

} // namespace

// Builds start, pages and end in sending order. One page with text in slots 1 and 3 gives five
// steps: start, date, two lines, end.
NoticePlan PlanPublication(const NoticeJob& job)
{
    Plan plan(job.target);
    // Converted once from the job's time, so all pages show the same date, and the history row
    // takes the same moment.
    const QByteArray date = NoticeDateBytes(NoticeClockText(job.at));
    const int startPage = job.allPages ? 0 : job.currentPage;
    plan.add({ NoticeFrameInfo::Kind::Start, startPage, 0, 0 }, NoticeStartFrame(job.target, startPage),
        kNoticeBuilderPauseMs);
    if (job.allPages) {
        for (int page = 1; page <= kNoticePages; ++page)
            plan.addPage(job.pages, page, date);
    } else {
        plan.addPage(job.pages, job.currentPage, date);
    }
    // The end frame closes the publication: nothing follows it to be spaced.
    plan.add({ NoticeFrameInfo::Kind::End, 0, 0, 100 }, NoticeEndFrame(job.target), -kNoticePolicy.afterStepMs);
    return plan.take();
}

NoticePlan PlanClear(const NoticeTarget& target, bool allPages, int currentPage)
{
    Plan plan(target);
    // Page 0 in the frame stands for all pages, as in the start frame.
    const int page = allPages ? 0 : currentPage;
    plan.add({ NoticeFrameInfo::Kind::Clear, page, 0, 100 }, NoticeClearFrame(target, page), kNoticeBuilderPauseMs);
    return plan.take();
}

NoticeHistory LoadNoticeHistory(TDataModule1& dm)
{
    NoticeHistory history;
    const SqlRows rows = dm.Query(QStringLiteral("select * from HistoryMessage order by idx desc"));
    // A failed query is passed on through ok and error; check ok before taking an empty list for
    // an empty history.
    history.ok = rows.ok;
    history.error = rows.error;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        NoticeHistoryRow row;
        row.idx = rows.value(i, QStringLiteral("Idx")).toInt();
        row.occur = rows.dateTime(i, QStringLiteral("occur"));
        row.dongHao = rows.value(i, QStringLiteral("DongHao")).toInt();
        row.danYuanHao = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        for (int p = 0; p < kNoticePages; ++p)
            row.message[p] = rows.value(i, QStringLiteral("Message%1").arg(p + 1)).toString();
        history.rows.append(row);
    }
    return history;
}

// Stores all three pages of the draft, even when the job sends just the current one. The texts are
// bound as parameters, so quotes in a notice do not disturb the statement.
bool InsertNoticeHistory(TDataModule1& dm, const NoticeJob& job, QString* error)
{
    // 255 is 0xFF, the address byte for all hosts, and lies outside the 0 to 99 of a single host.
    const int building = job.target.allHosts ? 255 : job.target.building;
    const int unit = job.target.allHosts ? 255 : job.target.unit;
    return dm.Exec(
        QStringLiteral("insert into HistoryMessage (occur, DongHao, DanYuanHao, Message1, Message2, Message3) "
                       "values (:occur, :DongHao, :DanYuanHao, :Message1, :Message2, :Message3)"),
        {
            { QStringLiteral("occur"), job.at },
            { QStringLiteral("DongHao"), building },
            { QStringLiteral("DanYuanHao"), unit },
            { QStringLiteral("Message1"), job.pages.historyText(1) },
            { QStringLiteral("Message2"), job.pages.historyText(2) },
            { QStringLiteral("Message3"), job.pages.historyText(3) },
        },
        error);
}

NoticePublisher::NoticePublisher(TDataModule1& dm, AckWait& wait, const TssnRWLogFile* debugLog)
    : m_dm(dm)
    , m_wait(wait)
    , m_debugLog(debugLog)
{
}

// Sends one notice and reports how far it got. The observer may be null.
NoticeOutcome NoticePublisher::publish(const NoticeJob& job, NoticeObserver* observer)
{
    NoticeOutcome outcome;
    // Checked before the database is touched, so a refused job neither resets the marks nor leaves
    // a history row.
    if (!fits(job.target)) {
        outcome.end = RunEnd::Refused;
        return outcome;
    }
    // Every mark is cleared first: the marks then show the hosts this
    // publication reached.
    (void)m_dm.ExecSql(QStringLiteral("update DoorIP set DownloadStatus = 0"));

    QString error;
    // The row is written before sending, so the history also holds publications that were stopped
    // or failed on the way. If the insert fails, the observer is told and the notice still goes
    // out.
    outcome.historyWritten = InsertNoticeHistory(m_dm, job, &error);
    if (observer) {
        if (outcome.historyWritten)
            observer->historyWritten();
        else
            observer->historyFailed(error);
    }

    const NoticePlan plan = PlanPublication(job);
    Relay relay(plan, observer);
    DownloadRun run(m_wait, m_debugLog);
    const DownloadReport report = run.run(plan.steps, kNoticePolicy, &relay);
    outcome.end = report.end;
    outcome.framesSent = relay.sent();
    // The marks are set only when the run came to its end and each planned frame was sent; with
    // one frame missing they all stay at the 0 set above.
    if (report.end == RunEnd::Completed && relay.sent() == plan.steps.size())
        outcome.marked = MarkPublicationReached(m_dm, job.target.building, job.target.unit, job.target.allHosts);
    return outcome;
}

NoticeOutcome NoticePublisher::clear(
    const NoticeTarget& target, bool allPages, int currentPage, NoticeObserver* observer)
{
    NoticeOutcome outcome;
    // The same refusal as in publish: a number that does not fit the packed byte would address
    // another host.
    if (!fits(target)) {
        outcome.end = RunEnd::Refused;
        return outcome;
    }
    const NoticePlan plan = PlanClear(target, allPages, currentPage);
    Relay relay(plan, observer);
    DownloadRun run(m_wait, m_debugLog);
    const DownloadReport report = run.run(plan.steps, kNoticePolicy, &relay);
    outcome.end = report.end;
    outcome.framesSent = relay.sent();
    return outcome;
}

} // namespace desk
