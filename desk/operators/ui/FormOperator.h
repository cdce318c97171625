#pragma once

#include "widgets/RegisterWindow.h"

class QLineEdit;
class QSpinBox;
class QWidget;

namespace desk {

struct DeskContext;

// "操作员管理": the operators below the maintainer level. Levels are given up
// to the signed-in operator's own and never above 3; a new operator gets the
// default password of the station's options, hashed. The signed-in
// operator's own row cannot be deleted.
class TFormOperator final : public RegisterWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOperator)

public:
    static inline const QString kCaption = QStringLiteral("操作员管理");

    explicit TFormOperator(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormOperator() override;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void clearFields() override;
    void fillFields(const RegisterFields& row) override;
    RegisterFields readFields() const override;

private:
    void buildFields();
    void onExecute();
    // The text "查找" lists the codes containing; empty once after "取消".
    QString codeFilter();

    const DeskContext& m_context;
    QLineEdit* m_edtUserCode = nullptr;
    QLineEdit* m_edtOptName = nullptr;
    QLineEdit* m_edtOptGroup = nullptr;
    QSpinBox* m_seLevel = nullptr;
    bool m_listAll = false;
};

// Opens "操作员管理" modally over `parent` (the tools menu's button).
void OpenOperators(const DeskContext& context, QWidget* parent);

} // namespace desk
