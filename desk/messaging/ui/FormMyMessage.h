#pragma once

#include "NoticeHost.h"

namespace desk {

// The notice window "小区信息发布", opened modally from the main window's
// "信息发布".
class TFormMyMessage final : public NoticeHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMyMessage)

public:
    static inline const QString kCaption = QStringLiteral("小区信息发布");
    static inline const QString kMainButton = QStringLiteral("信息发布");
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 640;

    TFormMyMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent = nullptr);
    ~TFormMyMessage() override;
};

} // namespace desk
