/*
 * Builds a menu of picture buttons for administrative functions and runs the function behind the
 * one that is clicked. Buttons, tooltips and openers sit in three maps with the same key, and a
 * button is enabled only while the opener map has an entry for it. The constructor creates the
 * buttons, hides the installer's group below level 4 and wires the two functions handled here,
 * help and the outside configuration program; the owner supplies the others through setOpener().
 * While the outside program runs, a waiting flag holds back clicks, Esc and closing, so that the
 * dialog outlives the event loop running inside it.
 */
#include "FormSysTools.h"

#include "FormInstructions.h"

#include "context/DeskContext.h"
#include "shell/SystemInfo.h"
#include "station/LaunchAndWait.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kButtonSize(118, 92);
constexpr QSize kIconSize(44, 44);

const QString kNotWiredTip = QStringLiteral("此功能的窗口尚未装入本系统，暂不能使用");

// A picture for a button: a rounded tile in the function's colour with one
// sign on it, drawn here so the menu needs no picture files.
QIcon tileIcon(const QString& sign, const QColor& colour)
{
    // Twice the icon size in pixels with a device pixel ratio of 2: the painter works in 44 x 44
    // units while the pixmap holds 88 x 88 pixels, which keeps the sign sharp on a high-density
    // screen.
    QPixmap pixmap(kIconSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(kIconSize) - QSizeF(2, 2)), 8, 8);
    QFont font = p.font();
    font.setBold(true);
    // A sign of two letters such as "IP" gets 17 pixels instead of 24 to stay inside the tile.
    font.setPixelSize(sign.size() > 1 ? 17 : 24);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(0, 0), kIconSize), Qt::AlignCenter, sign);
    return QIcon(pixmap);
}

} // namespace

TformSysTools::TformSysTools(const DeskContext& context, int level, const QString& programDirectory, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_level(level)
    , m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("TformSysTools"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setSpacing(10);
    layout->addLayout(m_grid);

    addButton(
        SysToolButton::Operators, QStringLiteral("操作员管理"), QStringLiteral("登记、修改和删除操作员及其级别"), 0, 0);
    addButton(SysToolButton::Password, QStringLiteral("修改密码"), QStringLiteral("修改当前操作员的密码"), 0, 1);
    addButton(SysToolButton::Options, QStringLiteral("系统选项"),
        QStringLiteral("通信方式、串口、欢迎标题、报警端口名称等设置；维护员还可初始化数据库"), 0, 2);
    addButton(SysToolButton::Residents, QStringLiteral("住户信息"), QStringLiteral("登记、修改和删除住户资料"), 1, 0);
    addButton(SysToolButton::Help, QStringLiteral("帮    助"), QStringLiteral("打开使用说明"), 1, 1);
    addButton(SysToolButton::Backup, QStringLiteral("备份数据库"),
        QStringLiteral("把正在使用的数据库复制一份到所选文件夹，刷卡记录照常接收"), 1, 2);

    // The installer's functions: reached by the maintainer only.
    auto* installer = new QLabel(QStringLiteral("安装维护（仅维护员）"), this);
    installer->setObjectName(QStringLiteral("lblInstaller"));
    const bool showInstaller = m_level >= kInstallerLevel;
    installer->setVisible(showInstaller);
    m_grid->addWidget(installer, 2, 0, 1, 4);
    addButton(SysToolButton::DoorHosts, QStringLiteral("门口机管理"),
        QStringLiteral("门口主机登记：栋号、单元号和所接转换器"), 3, 0);
    addButton(SysToolButton::Converters, QStringLiteral("Switch设置"), QStringLiteral("IP转换器登记：编号、地址和备注"),
        3, 1);
    addButton(
        SysToolButton::Ports, QStringLiteral("IP设置"), QStringLiteral("本机和门口机的UDP端口、管理中心地址"), 3, 2);
    addButton(SysToolButton::AVConfig, QStringLiteral("音视频配置"),
        QStringLiteral("运行“系统选项”中设定的AVConfig程序，等它结束后再继续操作"), 3, 3);
    addButton(SysToolButton::Restore, QStringLiteral("恢复数据库"),
        QStringLiteral("用一份备份替换当前数据库；当前数据库先另存到 save 文件夹，之后重新登录"), 4, 0);
    addButton(SysToolButton::ImportOld, QStringLiteral("导入旧数据库…"),
        QStringLiteral("把旧版系统的 Access 数据库导入为本系统的数据库；当前数据库先另存到 save 文件夹"), 4, 1);
    // Moving the station's data to a database server and back.
    addButton(SysToolButton::CopyToServer, QStringLiteral("复制到\n数据库服务器…"),
        QStringLiteral("把本站数据库文件的全部数据复制到数据库服务器上一个空的数据库"), 4, 2);
    addButton(SysToolButton::CopyFromServer, QStringLiteral("从数据库服务器\n复制回本地文件…"),
        QStringLiteral("把数据库服务器上的全部数据复制到一个新的本地数据库文件"), 4, 3);
    // Hidden rather than left out, so that m_buttons has an entry for every function at any level
    // and setOpener() works the same for all of them.
    for (SysToolButton which : { SysToolButton::DoorHosts, SysToolButton::Converters, SysToolButton::Ports,
             SysToolButton::AVConfig, SysToolButton::Restore, SysToolButton::ImportOld, SysToolButton::CopyToServer,
             SysToolButton::CopyFromServer })
        m_buttons.at(which)->setVisible(showInstaller);
    m_choose = [this](DatabaseChoice what, const QString& start) { return ChooseWithDialog(this, what, start); };

    // addButton() left the buttons disabled because no opener was there yet. setOpener() refreshes
    // its button, so these two are usable at once and the rest wait for the owner.
    setOpener(SysToolButton::Help, [this] { openHelp(); });
    setOpener(SysToolButton::AVConfig, [this] { launchAVConfig(); });

    layout->addStretch(1);
    // Taken after the installer's buttons were hidden: hidden widgets take no room in a layout, so
    // the menu comes out smaller below the maintainer's level.
    setFixedSize(sizeHint());
    m_buttons.at(SysToolButton::Operators)->setFocus(Qt::OtherFocusReason);
}

TformSysTools::~TformSysTools() = default;

QString TformSysTools::objectNameOf(SysToolButton button)
{
    switch (button) {
    case SysToolButton::Operators:
        return QStringLiteral("rzbtbtnCzyMng");
    case SysToolButton::Password:
        return QStringLiteral("RzShapeButton5");
    case SysToolButton::Options:
        return QStringLiteral("rzbtbtnSysOption");
    case SysToolButton::Help:
        return QStringLiteral("RzShapeButton7");
    case SysToolButton::Residents:
        return QStringLiteral("rzbtbtnZhuHu");
    case SysToolButton::DoorHosts:
        return QStringLiteral("rzbtbtnDoorMng");
    case SysToolButton::Converters:
        return QStringLiteral("rzbtbtnSwitchMng");
    case SysToolButton::Ports:
        return QStringLiteral("rzbtbtnSetIP");
    case SysToolButton::AVConfig:
        return QStringLiteral("btn1");
    case SysToolButton::Backup:
        return QStringLiteral("rzbtbtnBackup");
    case SysToolButton::Restore:
        return QStringLiteral("rzbtbtnRestore");
    case SysToolButton::ImportOld:
        return QStringLiteral("rzbtbtnImport");
    case SysToolButton::CopyToServer:
        return QStringLiteral("btnCopyToServer");
    case SysToolButton::CopyFromServer:
        return QStringLiteral("btnCopyFromServer");
    }
    return {};
}

// Creates one button, records it with its tooltip and leaves it disabled until an opener is set.
// m_buttons and m_tips must be filled before refresh() runs, since it reads both.
QToolButton* TformSysTools::addButton(
    SysToolButton which, const QString& caption, const QString& tip, int row, int column)
{
    // Built once on the first call and shared by later ones. A new function needs an entry here,
    // because at() below throws std::out_of_range for a missing key.
    static const std::map<SysToolButton, std::pair<QString, QColor>> kTiles {
        { SysToolButton::Operators, { QStringLiteral("员"), QColor(0x2e, 0x6d, 0xb4) } },
        { SysToolButton::Password, { QStringLiteral("密"), QColor(0x8a, 0x5a, 0x00) } },
        { SysToolButton::Options, { QStringLiteral("选"), QColor(0x3a, 0x7d, 0x44) } },
        { SysToolButton::Help, { QStringLiteral("?"), QColor(0x5b, 0x5b, 0x9a) } },
        { SysToolButton::Residents, { QStringLiteral("住"), QColor(0x1f, 0x7a, 0x7a) } },
        { SysToolButton::DoorHosts, { QStringLiteral("门"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::Converters, { QStringLiteral("转"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::Ports, { QStringLiteral("IP"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::AVConfig, { QStringLiteral("音"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::Backup, { QStringLiteral("备"), QColor(0x4a, 0x6a, 0x2a) } },
        { SysToolButton::Restore, { QStringLiteral("恢"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::ImportOld, { QStringLiteral("旧"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::CopyToServer, { QStringLiteral("送"), QColor(0x7a, 0x3b, 0x3b) } },
        { SysToolButton::CopyFromServer, { QStringLiteral("取"), QColor(0x7a, 0x3b, 0x3b) } },
    };
    auto* button = new QToolButton(this);
    button->setObjectName(objectNameOf(which));
    button->setText(caption);
    // Captions carry layout in their text, a line break or padding spaces. simplified() turns each
    // run into one space, so "帮    助" is read out as "帮 助".
    button->setAccessibleName(caption.simplified());
    const auto& [sign, colour] = kTiles.at(which);
    button->setIcon(tileIcon(sign, colour));
    button->setIconSize(kIconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(kButtonSize);
    button->setAutoRaise(false);
    m_buttons[which] = button;
    m_tips[which] = tip;
    // The opener is looked up at the click, not bound here, so one that is set, changed or removed
    // later takes effect without a new connection.
    connect(button, &QToolButton::clicked, this, [this, which] {
        const auto it = m_openers.find(which);
        if (m_waiting || it == m_openers.end() || !it->second)
            return;
        // The opener may replace itself; it runs on a copy.
        const std::function<void()> open = it->second;
        open();
    });
    m_grid->addWidget(button, row, column);
    refresh(which);
    return button;
}

// Stores or removes the opener and refreshes the button. No empty function is kept in the map,
// which lets refresh() judge a button by the presence of its key alone.
void TformSysTools::setOpener(SysToolButton which, std::function<void()> opener)
{
    if (opener)
        m_openers[which] = std::move(opener);
    else
        m_openers.erase(which);
    refresh(which);
}

void TformSysTools::refresh(SysToolButton which)
{
    QToolButton* b = button(which);
    if (!b)
        return;
    const bool wired = m_openers.count(which) > 0;
    b->setEnabled(wired);
    // The tip is built afresh from m_tips each time, so the added line goes away again once the
    // button is wired.
    b->setToolTip(wired ? m_tips[which] : m_tips[which] + QStringLiteral("\n") + kNotWiredTip);
}

QToolButton* TformSysTools::button(SysToolButton which) const
{
    const auto it = m_buttons.find(which);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Gives an empty string when the chooser was set to an empty function.
QString TformSysTools::choose(DatabaseChoice what, const QString& start) const
{
    return m_choose ? m_choose(what, start) : QString();
}

void TformSysTools::openHelp()
{
    TFormInstructions window(this);
    window.exec();
}

void TformSysTools::launchAVConfig()
{
    // A relative path in the settings is taken from the program's folder. The check comes before
    // the window is locked, so a refused target leaves the menu as it was.
    const QString target = LaunchTarget(m_context.settings.AVConfigPath(), m_programDirectory);
    const LaunchCheck check = CheckLaunchTarget(target);
    if (check != LaunchCheck::Ready) {
        m_context.prompt().warning(LaunchCheckMessage(check, target), PromptButtons::Abort);
        return;
    }
    // The operator cannot go on until the program ends, but the window is
    // still drawn: it is disabled while the event loop runs.
    m_waiting = true;
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    const LaunchResult result = LaunchAndWait(target);
    // Input is restored before a failure is reported, so the prompt does not appear over a
    // disabled window.
    unsetCursor();
    setEnabled(true);
    m_waiting = false;
    if (!result.started)
        m_context.prompt().warning(LaunchFailedMessage(target, result), PromptButtons::Abort);
}

// Covers the window's close button, which the window system can still deliver to a disabled
// window. The dialog must not go away while launchAVConfig() is waiting further down the call
// stack, as that code touches its members afterwards.
void TformSysTools::closeEvent(QCloseEvent* event)
{
    if (m_waiting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The other way out, taken by Esc and by code that rejects the dialog; held back for the same
// reason.
void TformSysTools::reject()
{
    if (!m_waiting)
        QDialog::reject();
}

} // namespace desk
