#pragma once

#include "station/SystemOptions.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace desk {

struct DeskContext;

// "系统选项": edits the settings record in memory (the file is written when
// the station closes) and, for the maintainer, carries the default password
// of new operators and the two database commands "初始化数据库" and
// "更新数据库". "确定" writes back what the window loaded, changed where
// the operator changed it; "取消" leaves the record as it was, except that
// the recording function is switched off as the window opens.
class TFormSystemOption final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSystemOption)

public:
    static inline const QString kCaption = QStringLiteral("系统选项");
    static inline const QString kInitialiseQuestion
        = QStringLiteral("注意：初始化会清空所有的数据! 确认执行此操作吗？");

    TFormSystemOption(const DeskContext& context, int level, QWidget* parent = nullptr);
    ~TFormSystemOption() override;

    // Stores a new default password (the options file); without one the
    // password cannot be changed here.
    using PasswordSaver = std::function<bool(const QString& password, QString* error)>;
    void setDefaultPasswordSaver(PasswordSaver saver);
    // Where "初始化数据库" keeps its copy; the database folder's "save" when
    // not set.
    void setBackupDirectory(const QString& directory) { m_backupDirectory = directory; }

    // True once "初始化数据库" emptied the database in this window.
    bool databaseInitialised() const { return m_initialised; }

signals:
    void initialised();

protected:
    void done(int result) override;

private:
    QWidget* buildOptionsTab();
    QWidget* buildAlarmTab();
    QWidget* buildConfigTab();
    void fill();
    SystemOptionValues readControls() const;
    void onOk();
    void onInitialise();
    void onUpdate();

    const DeskContext& m_context;
    int m_level;
    SystemOptionValues m_loaded;
    PasswordSaver m_saveDefaultPassword;
    QString m_backupDirectory;
    bool m_initialised = false;

    QTabWidget* m_pgc1 = nullptr;
    QPushButton* m_btn8 = nullptr;
    QPushButton* m_btn11 = nullptr;
    QLineEdit* m_edtDefaultPassword = nullptr;
    QCheckBox* m_chkShowPassword = nullptr;
    std::array<QLineEdit*, 5> m_alarmNames {};
    QLineEdit* m_edtMusicFile = nullptr;
    QLineEdit* m_edtMapFile = nullptr;
    QLineEdit* m_edtTitlePIC = nullptr;
    QLineEdit* m_edtTitle = nullptr;
    QComboBox* m_clrbxFrame = nullptr;
    QCheckBox* m_chk1 = nullptr;
    QCheckBox* m_chk2 = nullptr;
    QSpinBox* m_seSaveDays = nullptr;
    QSpinBox* m_seWatchTV = nullptr;
    QCheckBox* m_chkRec = nullptr;
    QCheckBox* m_chkSavePic = nullptr;
    QSpinBox* m_seRecTime = nullptr;
    QSpinBox* m_seSavePicTime = nullptr;
    QRadioButton* m_rb485 = nullptr;
    QRadioButton* m_rbTcpIp = nullptr;
    QRadioButton* m_rbCRC = nullptr;
    QRadioButton* m_rbNoneCRC = nullptr;
    QComboBox* m_cbb1 = nullptr;
    QRadioButton* m_rbCom1 = nullptr;
    QRadioButton* m_rbCom2 = nullptr;
    QRadioButton* m_rbCom5 = nullptr;
    QLineEdit* m_edt6 = nullptr;
    QLineEdit* m_edtAVConfig = nullptr;
    QPushButton* m_btn4 = nullptr;
    QPushButton* m_btn5 = nullptr;
};

} // namespace desk
