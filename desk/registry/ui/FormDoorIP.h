#pragma once

#include "widgets/RegisterWindow.h"

class QLineEdit;
class QSpinBox;

namespace desk {

struct DeskContext;

// "单元管理": the door-host register. Building and unit name a door host, the
// converter number binds it to the IP converter that carries its frames.
// The converter number lives in the hidden `seIP` (the clicked row's, 0
// after "清空"); the operator reads and sets it in "转换器号", which shows the
// same value.
class TFormDoorIP final : public RegisterWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormDoorIP)

public:
    static inline const QString kCaption = QStringLiteral("单元管理");

    explicit TFormDoorIP(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormDoorIP() override;

    void done(int result) override;

protected:
    void clearFields() override;
    void fillFields(const RegisterFields& row) override;
    RegisterFields readFields() const override;

private:
    void buildFields();
    // The converter number "查询" lists by; 0 (all) once after "取消".
    int filterValue();
    void cancelToWholeTable();

    QSpinBox* m_seDongHao = nullptr;
    QSpinBox* m_seDanYuanHao = nullptr;
    QSpinBox* m_seConverter = nullptr;
    QLineEdit* m_edtBeiZhu = nullptr;
    bool m_listAll = false;
    QSpinBox* m_seIP = nullptr;
};

} // namespace desk
