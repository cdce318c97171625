/*
 * Ties the life of a dialog to one composer frame: showing it loads the draft into the frame,
 * closing it puts the edits back, and a running publication counts as busy.
 */
#include "NoticeHost.h"

#include "TfrmSndMsg.h"
#include "widgets/WindowGeometry.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace desk {

namespace {
// The smallest size at which both lists and the six memo lines still show.
constexpr QSize kMinimum(860, 520);
} // namespace

NoticeHost::NoticeHost(const DeskContext& context, NoticeDraft& draft, const QString& objectName,
    const QString& caption, QSize size, QWidget* parent)
    : WorkDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_frame = new TfrmSndMsg(context, draft, this);
    layout->addWidget(m_frame);
    setMinimumSize(kMinimum);
    resize(FitClientSize(size, kMinimum, AvailableArea(parent)));
    // Comes after resize(), so a restored geometry replaces the fitted default.
    RestoreWindowGeometry(this);
}

NoticeHost::~NoticeHost() = default;

void NoticeHost::showEvent(QShowEvent* event)
{
    WorkDialog::showEvent(event);
    // A show from the window system, as after minimizing, must not reach enter(), which would
    // overwrite unsaved typing with the draft.
    if (!event->spontaneous())
        m_frame->enter();
}

bool NoticeHost::busy() const
{
    return m_frame->publishing();
}

void NoticeHost::aboutToClose()
{
    m_frame->leave();
}

} // namespace desk
