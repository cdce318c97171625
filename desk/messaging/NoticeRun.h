#pragma once

#include "NoticeFrames.h"
#include "NoticePages.h"

#include "link/DownloadRun.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace desk {

class AckWait;
class TDataModule1;
class TssnRWLogFile;

// 300 ms after every frame, and 200 ms more after a start or clear frame.
inline constexpr int kNoticeBuilderPauseMs = 200;

inline const QString kHistoryWriteFailedText = QStringLiteral("写历史流水错误！");

// What the operator chose, taken once when a publication starts: every
// frame, the history row and the mark use this copy, whatever the window
// shows meanwhile.
struct NoticeJob {
    NoticeTarget target;
    NoticePages pages;
    bool allPages = false;
    int currentPage = 1; // 1 to 3, the page sent when not allPages
    QDateTime at; // the publication's time: history row and date line
};

// One frame of a publication, for progress: page 0 for the start frame of
// all pages and for the end frame.
struct NoticeFrameInfo {
    enum class Kind { Start, Date, Line, End, Clear };
    Kind kind = Kind::Line;
    int page = 0;
    int slot = 0; // 1 to 6 for a line
    int progress = 0; // the page's progress once the frame is handed over
};

// The frames of a publication in sending order, as steps for the download
// engine (ids index `frames`). Slots holding "Enter" or nothing after trimming
// get no frame.
struct NoticePlan {
    QList<DownloadStep> steps;
    QList<NoticeFrameInfo> frames;
    // Typed lines whose characters the displays cannot show ("？" instead),
    // named "第N页第M行".
    QStringList replacedLines;
};
NoticePlan PlanPublication(const NoticeJob& job);
NoticePlan PlanClear(const NoticeTarget& target, bool allPages, int currentPage);

// A notice row of the history.
struct NoticeHistoryRow {
    int idx = 0;
    QDateTime occur;
    int dongHao = 0;
    int danYuanHao = 0;
    QString message[kNoticePages];
    bool allHosts() const { return dongHao == 255; }
};
struct NoticeHistory {
    bool ok = false;
    QString error;
    QList<NoticeHistoryRow> rows; // newest first
};
NoticeHistory LoadNoticeHistory(TDataModule1& dm);
// Writes the job's row (every value bound); false with the engine's message.
bool InsertNoticeHistory(TDataModule1& dm, const NoticeJob& job, QString* error = nullptr);

// How a publication or a clear ended.
struct NoticeOutcome {
    RunEnd end = RunEnd::Completed;
    bool historyWritten = false;
    // Set only when every frame, the end frame included, was handed over.
    bool marked = false;
    int framesSent = 0;
};

// The window's side of a publication: progress and the stop button.
class NoticeObserver {
public:
    virtual ~NoticeObserver() = default;
    // A page's frames start: "正在发送第p页数据...", progress 0.
    virtual void pageStarted(int page) { Q_UNUSED(page) }
    // A frame was handed over.
    virtual void frameSent(const NoticeFrameInfo& frame) { Q_UNUSED(frame) }
    // The history row failed: "写历史流水错误！"; the publication goes on.
    virtual void historyFailed(const QString& error) { Q_UNUSED(error) }
    // The history row is written (the window reloads its grid).
    virtual void historyWritten() { }
    virtual bool stopRequested() { return false; }
};

// Publishes and clears notices through the one download engine with
// kNoticePolicy: frames handed over one after the other, nothing awaited.
class NoticePublisher final {
public:
    NoticePublisher(TDataModule1& dm, AckWait& wait, const TssnRWLogFile* debugLog = nullptr);

    // Clears every host's mark, writes the history row, sends the frames
    // and marks the target only when all of them went out.
    NoticeOutcome publish(const NoticeJob& job, NoticeObserver* observer = nullptr);
    // One clear frame for page 0 (all pages) or the current page.
    NoticeOutcome clear(const NoticeTarget& target, bool allPages, int currentPage, NoticeObserver* observer = nullptr);

private:
    TDataModule1& m_dm;
    AckWait& m_wait;
    const TssnRWLogFile* m_debugLog;
};

} // namespace desk
