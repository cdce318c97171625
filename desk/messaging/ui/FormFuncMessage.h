#pragma once

#include "NoticeHost.h"

namespace desk {

// The host window "小区信息管理" of the notice composer, opened modally from
// the main window's "小区信息"; each time it is shown the composer's lists are
// refreshed.
class TFormFuncMessage final : public NoticeHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFuncMessage)

public:
    static inline const QString kCaption = QStringLiteral("小区信息管理");
    static inline const QString kMainButton = QStringLiteral("小区信息");
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 765;

    TFormFuncMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent = nullptr);
    ~TFormFuncMessage() override;
};

} // namespace desk
