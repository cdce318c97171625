#pragma once

#include <QDialog>
#include <QString>

namespace desk {

struct DeskContext;
struct NoticeDraft;
class TfrmSndMsg;

// The notice window "小区信息发布", opened modally from the main window's "信息发布".
// The pages live in the draft the caller keeps, so they stay between
// openings.
class TFormMyMessage final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMyMessage)

public:
    static inline const QString kCaption = QStringLiteral("小区信息发布");
    static inline const QString kMainButton = QStringLiteral("信息发布");
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 640;

    TFormMyMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent = nullptr);
    ~TFormMyMessage() override;

    TfrmSndMsg* frame() const { return m_frame; }
    // Refused while a publication runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TfrmSndMsg* m_frame = nullptr;
};

} // namespace desk
