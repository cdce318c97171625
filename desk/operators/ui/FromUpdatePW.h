#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace desk {

struct DeskContext;
class HashMaskStyle;
class TDataModule1;

// "修改操作员密码": the signed-in operator changes the own password. "确定"
// checks the old password, then the new one typed twice, and closes in every
// case (a failure after its warning); "取消" closes without a change.
class TfromUpdatePW final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfromUpdatePW)

public:
    static inline const QString kCaption = QStringLiteral("修改操作员密码");

    TfromUpdatePW(const DeskContext& context, QWidget* parent = nullptr);
    // Before the station's context exists (right after sign-in).
    TfromUpdatePW(TDataModule1& db, const QString& optCode, QWidget* parent = nullptr);
    ~TfromUpdatePW() override;

    // True once the new password was stored.
    bool changed() const { return m_changed; }

private:
    void build();
    void onOk();

    TDataModule1& m_db;
    QString m_optCode;
    bool m_changed = false;
    HashMaskStyle* m_mask = nullptr;
    QLineEdit* m_edtOldPw = nullptr;
    QLineEdit* m_edtNewPw1 = nullptr;
    QLineEdit* m_edtNewPw2 = nullptr;
};

// Opens "修改操作员密码" for the signed-in operator, modally over `parent`.
void OpenPasswordChange(const DeskContext& context, QWidget* parent);

} // namespace desk
