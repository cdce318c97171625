#pragma once

#include "widgets/WorkDialog.h"

#include <QSize>
#include <QString>

namespace desk {

struct DeskContext;
struct NoticeDraft;
class TfrmSndMsg;

// A window around the notice composer frame `TfrmSndMsg`: both notice
// windows of the main window are one of these, with their own caption, name
// and size. The pages live in the draft the caller keeps, so they stay
// between openings; the window cannot close while a publication runs.
class NoticeHost : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeHost)

public:
    ~NoticeHost() override;

    TfrmSndMsg* frame() const { return m_frame; }
    bool busy() const override;

protected:
    NoticeHost(const DeskContext& context, NoticeDraft& draft, const QString& objectName, const QString& caption,
        QSize size, QWidget* parent);
    void aboutToClose() override;
    void showEvent(QShowEvent* event) override;

private:
    TfrmSndMsg* m_frame = nullptr;
};

} // namespace desk
