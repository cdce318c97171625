#pragma once

#include "widgets/RegisterWindow.h"

#include <QString>

class QLineEdit;
class QSpinBox;

namespace desk {

struct DeskContext;

// "住户信息": the residents register, on the station's register window. The
// converter number ("IP地址") is never typed: every save takes it from the
// door host of the resident's unit. "查找" lists the residents of that
// converter once one is shown, else all of them.
class TFormZhuHuXinXi final : public RegisterWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormZhuHuXinXi)

public:
    static inline const QString kCaption = QStringLiteral("住户信息");

    explicit TFormZhuHuXinXi(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormZhuHuXinXi() override;

    // Opens on a flat (the card panel's double click): its numbers in the
    // fields, the residents of its unit's converter listed, and its first
    // resident current when it has one.
    void presetFlat(int dongHao, int danYuanHao, int fangHao);

    void done(int result) override;

protected:
    void clearFields() override;
    void fillFields(const RegisterFields& row) override;
    RegisterFields readFields() const override;

private:
    void buildFields();
    // While a change waits for "执行" / "取消" the tool buttons give way to them.
    void syncToolRow();

    const DeskContext& m_context;
    QSpinBox* m_seDongHao = nullptr;
    QSpinBox* m_seDanYuanHao = nullptr;
    QSpinBox* m_seFangHao = nullptr;
    QLineEdit* m_edtHuZhuXingMing = nullptr;
    QLineEdit* m_edtGuHua = nullptr;
    QLineEdit* m_edtYiDongDianHua = nullptr;
    QLineEdit* m_edtBeiZhu = nullptr;
    QLineEdit* m_edtCardID = nullptr;
    QSpinBox* m_seSwitchIdx = nullptr;
};

} // namespace desk
