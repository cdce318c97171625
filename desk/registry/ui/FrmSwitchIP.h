#pragma once

#include "widgets/RegisterWindow.h"

class QLineEdit;
class QSpinBox;

namespace desk {

struct DeskContext;

// "Switch IP定义": the IP-converter register. Converters are not added or
// deleted one by one: "初始化" (maintainer only) writes all 255, and only a
// converter's remark is changed. Opened as a picker it changes nothing and
// "退出" hands back the converter number of the grid's row.
class TfrmSwitchIP final : public RegisterWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSwitchIP)

public:
    static inline const QString kCaption = QStringLiteral("Switch IP定义");

    // `level`: the signed-in operator's (the context's unless the caller
    // says otherwise).
    TfrmSwitchIP(const DeskContext& context, int level, bool picker, QWidget* parent = nullptr);
    ~TfrmSwitchIP() override;

    // The converter number "退出" took from the grid (its current row, else
    // its first); 0 when the grid was empty.
    int pickedSwitchIdx() const { return m_picked; }

    void reject() override;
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
    void onInitialise();

    const DeskContext& m_context;
    QSpinBox* m_seIP4 = nullptr;
    QLineEdit* m_edtBeiZhu = nullptr;
    bool m_listAll = false;
    int m_picked = 0;
};

} // namespace desk
