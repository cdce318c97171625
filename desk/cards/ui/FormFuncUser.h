#pragma once

#include <QDialog>
#include <QString>

namespace desk {

struct DeskContext;
class TfrmZhuHuCard;

// The host window of the resident-card register, opened modally from the main
// window's "业主信息".
class TFormFuncUser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFuncUser)

public:
    static inline const QString kCaption = QStringLiteral("业主信息管理");
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 765;

    explicit TFormFuncUser(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormFuncUser() override;

    TfrmZhuHuCard* frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TfrmZhuHuCard* m_frame = nullptr;
};

} // namespace desk
