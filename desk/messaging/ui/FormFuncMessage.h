#pragma once

#include <QDialog>
#include <QString>

namespace desk {

struct DeskContext;
struct NoticeDraft;
class TfrmSndMsg;

// The host window "小区信息管理" of the notice composer, opened modally from the main
// window's "小区信息"; each time it is shown the composer's lists are refreshed.
// The pages live in the draft the caller keeps, so they stay between
// openings.
class TFormFuncMessage final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFuncMessage)

public:
    static inline const QString kCaption = QStringLiteral("小区信息管理");
    static inline const QString kMainButton = QStringLiteral("小区信息");
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 765;

    TFormFuncMessage(const DeskContext& context, NoticeDraft& draft, QWidget* parent = nullptr);
    ~TFormFuncMessage() override;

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
