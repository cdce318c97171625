/*
 * Passes the caption, object name and opening size to NoticeHost, which does everything else.
 */
#include "FormMyMessage.h"

namespace desk {

TFormMyMessage::TFormMyMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent)
    : NoticeHost(context, draft, QStringLiteral("FormMyMessage"), kCaption, QSize(kWidth, kHeight), parent)
{
}

TFormMyMessage::~TFormMyMessage() = default;

} // namespace desk
