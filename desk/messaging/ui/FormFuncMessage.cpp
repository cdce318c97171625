#include "FormFuncMessage.h"

#include "TfrmSndMsg.h"
#include "widgets/WindowGeometry.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace desk {

namespace {
// The smallest size at which both lists and the six memo lines still show.
constexpr QSize kMinimum(860, 520);
} // namespace

TFormFuncMessage::TFormFuncMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFuncMessage"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_frame = new TfrmSndMsg(context, draft, this);
    layout->addWidget(m_frame);
    setMinimumSize(kMinimum);
    resize(FitClientSize(QSize(kWidth, kHeight), kMinimum, AvailableArea(parent)));
    RestoreWindowGeometry(this);
}

TFormFuncMessage::~TFormFuncMessage() = default;

void TFormFuncMessage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        m_frame->enter();
}

void TFormFuncMessage::done(int result)
{
    m_frame->leave();
    SaveWindowGeometry(this);
    QDialog::done(result);
}

void TFormFuncMessage::reject()
{
    // Escape or the close box while frames go out: "停止发布" stops it.
    if (m_frame->publishing())
        return;
    QDialog::reject();
}

} // namespace desk
