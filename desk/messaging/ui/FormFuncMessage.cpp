/*
 * Passes the shared context and draft to NoticeHost with this window's name, caption and size.
 */
#include "FormFuncMessage.h"

namespace desk {

TFormFuncMessage::TFormFuncMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent)
    : NoticeHost(context, draft, QStringLiteral("FormFuncMessage"), kCaption, QSize(kWidth, kHeight), parent)
{
}

TFormFuncMessage::~TFormFuncMessage() = default;

} // namespace desk
