#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;

namespace desk {

class TDataModule1;

// The sign-in window, shown at start-up (sign-in mode, empty mode text) and
// when the main window is asked to close (sign-out mode, "Logon"). In sign-out
// mode the code is fixed, so only the signed-in operator can close the program.
class TFormLogon final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLogon)

public:
    static inline const QString kSignOutMode = QStringLiteral("Logon");

    // `titlePicture`: the settings' picture path; when it names an existing
    // picture file it replaces the built-in face.
    TFormLogon(TDataModule1& db, const QString& mode, const QString& optCode, const QString& titlePicture,
        QWidget* parent = nullptr);
    ~TFormLogon() override;

    // True once a code and password matched.
    bool resultFlag() const { return m_result; }
    // The code that signed in (sign-in mode) or the given one (sign-out mode).
    QString operatorCode() const { return m_optCode; }
    QString versionText() const;
    bool isSignOut() const { return m_mode == kSignOutMode; }

private:
    void buildFace(const QString& titlePicture);
    void applyMode();
    void place(const QWidget* parent);
    void onBtn1();

    TDataModule1& m_db;
    QString m_mode;
    QString m_optCode;
    bool m_result = false;
    QStyle* m_maskStyle = nullptr;

    QLabel* m_image = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_purpose = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_btn1 = nullptr;
    QPushButton* m_btn2 = nullptr;
};

} // namespace desk
