#pragma once

#include "DatabaseWindows.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>

class QGridLayout;
class QToolButton;

namespace desk {

struct DeskContext;

// The tools menu's buttons. The first six are every administrator's; the
// rest are the installer's and show only for the maintainer (level 4).
enum class SysToolButton {
    Operators, // rzbtbtnCzyMng "操作员管理"
    Password, // RzShapeButton5 "修改密码"
    Options, // rzbtbtnSysOption "系统选项"
    Help, // RzShapeButton7 "帮    助"
    Residents, // rzbtbtnZhuHu "住户信息"
    DoorHosts, // rzbtbtnDoorMng "门口机管理"
    Converters, // rzbtbtnSwitchMng "Switch设置"
    Ports, // rzbtbtnSetIP "IP设置"
    AVConfig, // btn1 "音视频配置": starts the outside configuration program
    Backup, // rzbtbtnBackup "备份数据库" (every administrator)
    Restore, // rzbtbtnRestore "恢复数据库" (maintainer)
    ImportOld, // rzbtbtnImport "导入旧数据库…" (maintainer)
    CopyToServer, // btnCopyToServer "复制到数据库服务器…" (maintainer)
    CopyFromServer, // btnCopyFromServer "从数据库服务器复制回本地文件…" (maintainer)
};

// " 系统工具": the menu of administrative functions, opened by the main
// window's "系统工具" (level above 2). It does no work of its own beyond
// opening windows and starting the outside configuration program: the
// station gives it an opener per button, and a button without one is shown
// disabled, saying so in its tooltip.
class TformSysTools final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TformSysTools)

public:
    static inline const QString kCaption = QStringLiteral(" 系统工具");
    // The maintainer's level, which also shows the installer's buttons.
    static constexpr int kInstallerLevel = 4;

    // `programDirectory`: where a relative path of the outside program is
    // taken from (the program's own folder).
    TformSysTools(const DeskContext& context, int level, const QString& programDirectory, QWidget* parent = nullptr);
    ~TformSysTools() override;

    // What a button opens; an empty function takes the opener away. The
    // help and the outside program have openers of their own from the start.
    void setOpener(SysToolButton button, std::function<void()> opener);
    QToolButton* button(SysToolButton button) const;
    // The file and folder choices of the database buttons (the file dialogs
    // until a test gives its own).
    void setChooser(DatabaseChooser chooser) { m_choose = std::move(chooser); }
    QString choose(DatabaseChoice what, const QString& start) const;
    static QString objectNameOf(SysToolButton button);

    // The outside configuration program of the settings, started and waited
    // for while this window stays drawn and takes no input.
    void launchAVConfig();
    // True while the outside program runs.
    bool waiting() const { return m_waiting; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QToolButton* addButton(SysToolButton which, const QString& caption, const QString& tip, int row, int column);
    void refresh(SysToolButton which);
    void openHelp();

    const DeskContext& m_context;
    int m_level;
    QString m_programDirectory;
    QGridLayout* m_grid = nullptr;
    std::map<SysToolButton, QToolButton*> m_buttons;
    std::map<SysToolButton, QString> m_tips;
    std::map<SysToolButton, std::function<void()>> m_openers;
    bool m_waiting = false;
    DatabaseChooser m_choose;
};

} // namespace desk
