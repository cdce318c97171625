#pragma once

#include <QDialog>
#include <QString>

namespace desk {

class TFrmCard1;
struct DeskContext;

// The host window "门禁信息管理" of the card panel: each time it is shown the
// panel is refreshed and the signed-in operator's level rules applied.
class TFormFuncCard final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormFuncCard)

public:
    static inline const QString kCaption = QStringLiteral("门禁信息管理");
    static inline const QString kMainButton = QStringLiteral("小区门禁");

    explicit TFormFuncCard(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormFuncCard() override;

    TFrmCard1* panel() const { return m_panel; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    const DeskContext& m_context;
    TFrmCard1* m_panel = nullptr;
};

} // namespace desk
