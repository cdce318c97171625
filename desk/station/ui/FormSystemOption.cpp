/*
 * Shows the station's options on three tabs and carries them from the settings to the controls and
 * back. fill() loads the values into m_loaded, which stays the baseline: readControls() starts
 * from a copy of it, and onOk() has the new values checked along with it before storing.
 * Confirming saves a changed default password first and the settings second, and the dialog stays
 * open if a check or that save fails. The two database commands work apart from this: they act on
 * the database when used, and Cancel does not undo them. Accepting and rejecting both pass through
 * done(), which saves the window's geometry.
 */
#include "FormSystemOption.h"

#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "operators/Operators.h"
#include "registry/RegistryChanged.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "station/DatabaseInit.h"
#include "widgets/WindowGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace desk {

namespace {

constexpr int kMaintainerTabLevel = 3; // the first tab is shown above this level

constexpr QSize kLaidOutSize(800, 560);
constexpr QSize kLeastSize(640, 480);

// Takes only what goes into its field unchanged: GBK characters, at most so
// many bytes. Text put in by the program (what the record held) is not checked.
class GbkFieldValidator final : public QValidator {
public:
    GbkFieldValidator(qsizetype bytes, QObject* parent)
        : QValidator(parent)
        , m_bytes(bytes)
    {
    }
    // There is no Intermediate result, so QLineEdit refuses a keystroke that would break the rule.
    // The limit counts bytes: a Chinese character takes two in GBK and an ASCII letter one, so in
    // a field of 9 bytes four Chinese characters fit (8) and a fifth (10) is not taken.
    State validate(QString& input, int&) const override { return FitsGbkField(input, m_bytes) ? Acceptable : Invalid; }

private:
    qsizetype m_bytes;
};

struct NamedColour {
    const char16_t* name;
    quint32 value; // the stored colour value: 0x00BBGGRR
};

// The colours the box offers.
constexpr NamedColour kColours[] = {
    { u"黑色", 0x000000 },
    { u"栗色", 0x000080 },
    { u"绿色", 0x008000 },
    { u"橄榄色", 0x008080 },
    { u"藏青", 0x800000 },
    { u"紫色", 0x800080 },
    { u"蓝绿", 0x808000 },
    { u"灰色", 0x808080 },
    { u"银色", 0xC0C0C0 },
    { u"红色", 0x0000FF },
    { u"亮绿", 0x00FF00 },
    { u"黄色", 0x00FFFF },
    { u"蓝色", 0xFF0000 },
    { u"紫红", 0xFF00FF },
    { u"浅蓝", 0xFFFF00 },
    { u"白色", 0xFFFFFF },
};

QIcon swatch(quint32 value)
{
    QPixmap pixmap(16, 16);
    // Only the lower three bytes hold a colour. With the top byte set there is no RGB value to
    // paint, so just the grey frame shows.
    if (value > 0xFFFFFF) {
        pixmap.fill(Qt::transparent); // a colour of the system's scheme
    } else {
        // Red is the low byte and blue the high one, the reverse of the usual 0xRRGGBB: 0x000080
        // gives QColor(128, 0, 0), the dark red of the list's second entry.
        pixmap.fill(QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)));
    }
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// Makes a line edit that accepts only text its stored field can hold. The validator is a child of
// the edit and is deleted with it.
QLineEdit* textBox(const char* name, const QString& accessible, qsizetype bytes, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessible);
    edit->setValidator(new GbkFieldValidator(bytes, edit));
    return edit;
}

QSpinBox* spinBox(const char* name, const QString& accessible, int maximum, const QString& suffix, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setAccessibleName(accessible);
    // Nothing below 0 can be entered. setValue() clamps a stored value outside this range, which
    // is why readControls() reads the box through spinValue().
    spin->setRange(0, maximum);
    spin->setSuffix(suffix);
    return spin;
}

// What a spin box stands for: the value it was given, unless the operator
// changed it. A stored value outside the box's range is shown at the nearest
// end and goes back unchanged when left alone.
qint32 spinValue(const QSpinBox* spin, qint32 loaded)
{
    // Repeats the clamping that setValue() did in fill(). With a maximum of 36500 a stored 40000
    // is shown as 36500: left alone it gives 40000 back, changed to 30 it gives 30.
    const int shown = std::clamp(loaded, spin->minimum(), spin->maximum());
    return spin->value() == shown ? loaded : spin->value();
}

} // namespace

TFormSystemOption::TFormSystemOption(const DeskContext& context, int level, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_level(level)
{
    setObjectName(QStringLiteral("TFormSystemOption"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    m_pgc1 = new QTabWidget(this);
    m_pgc1->setObjectName(QStringLiteral("pgc1"));
    // All three tabs are built at every level, since fill() and onOk() use controls of the first
    // one even when it is hidden.
    m_pgc1->addTab(buildOptionsTab(), QStringLiteral("选      项"));
    m_pgc1->addTab(buildAlarmTab(), QStringLiteral("报警端口设置"));
    m_pgc1->addTab(buildConfigTab(), QStringLiteral("系统配置"));
    // The database commands and the default password are the maintainer's.
    m_pgc1->setTabVisible(0, m_level > kMaintainerTabLevel);
    // Tabs are addressed by position: 0 is the maintainer's, 2 the system configuration. Another
    // order of the addTab() calls needs new numbers here. Level 4 opens on tab 0, level 3 on tab
    // 2.
    m_pgc1->setCurrentIndex(m_level > kMaintainerTabLevel ? 0 : 2);
    layout->addWidget(m_pgc1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btn4 = new QPushButton(QStringLiteral("确定"), this);
    m_btn4->setObjectName(QStringLiteral("btn4"));
    m_btn4->setToolTip(QStringLiteral("保留所做的修改；设置文件在退出系统时写入"));
    m_btn5 = new QPushButton(QStringLiteral("取消"), this);
    m_btn5->setObjectName(QStringLiteral("btn5"));
    buttons->addWidget(m_btn4);
    buttons->addWidget(m_btn5);
    layout->addLayout(buttons);
    // In a dialog push buttons are auto-default, so one with the focus would take Enter for
    // itself. This runs after the tabs are added, because only then are their buttons found as
    // children of this window.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // Enter in a box confirms the settings; the database commands are reached
    // by Tab or the mouse only.
    m_btn4->setDefault(true);
    connect(m_btn4, &QPushButton::clicked, this, &TFormSystemOption::onOk);
    connect(m_btn5, &QPushButton::clicked, this, &QDialog::reject);

    fill();
    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    // Comes last, so that geometry saved by done() can take the place of the computed size.
    RestoreWindowGeometry(this);
}

TFormSystemOption::~TFormSystemOption() = default;

QWidget* TFormSystemOption::buildOptionsTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("ts1"));
    auto* layout = new QVBoxLayout(tab);

    auto* database = new QGroupBox(QStringLiteral("数据库维护"), tab);
    auto* grid = new QGridLayout(database);
    m_btn8 = new QPushButton(QStringLiteral("初始化数据库"), database);
    m_btn8->setObjectName(QStringLiteral("btn8"));
    // Focus by Tab only: a mouse click runs the command without moving the focus to it, so a later
    // Space does not press it again.
    m_btn8->setFocusPolicy(Qt::TabFocus);
    m_btn8->setToolTip(
        QStringLiteral("清空全部住户、卡、门口主机、转换器、操作员和历史记录；先在 save 文件夹中备份数据库"));
    auto* initNote = new QLabel(
        QStringLiteral("清空全部数据，只留下维护员 8888 和管理员 0001。执行前自动备份到 save 文件夹。"), database);
    initNote->setWordWrap(true);
    m_btn11 = new QPushButton(QStringLiteral("更新数据库"), database);
    m_btn11->setObjectName(QStringLiteral("btn11"));
    m_btn11->setFocusPolicy(Qt::TabFocus);
    m_btn11->setToolTip(QStringLiteral("为刷卡记录表加上卡的有效期一列（旧数据库需要）"));
    auto* updateNote = new QLabel(QStringLiteral("为旧数据库的刷卡记录加上卡的有效期一列。"), database);
    updateNote->setWordWrap(true);
    grid->addWidget(m_btn8, 0, 0);
    grid->addWidget(initNote, 0, 1);
    grid->addWidget(m_btn11, 1, 0);
    grid->addWidget(updateNote, 1, 1);
    grid->setColumnStretch(1, 1);
    connect(m_btn8, &QPushButton::clicked, this, &TFormSystemOption::onInitialise);
    connect(m_btn11, &QPushButton::clicked, this, &TFormSystemOption::onUpdate);
    layout->addWidget(database);

    auto* operators = new QGroupBox(QStringLiteral("操作员"), tab);
    auto* form = new QFormLayout(operators);
    auto* row = new QHBoxLayout;
    m_edtDefaultPassword = new QLineEdit(operators);
    m_edtDefaultPassword->setObjectName(QStringLiteral("edtDefaultPassword"));
    m_edtDefaultPassword->setEchoMode(QLineEdit::Password);
    // Limits only the length while typing; what else a password must meet is checked by
    // DefaultPasswordProblem() in onOk().
    m_edtDefaultPassword->setMaxLength(static_cast<int>(kMaxDefaultPasswordLength));
    // This is the text for an editable box. fill() replaces it during construction, and
    // setDefaultPasswordSaver() puts it back when a saver is given.
    m_edtDefaultPassword->setToolTip(
        QStringLiteral("新增操作员和初始化后的管理员使用此密码，请通知他们首次登录后修改；保存在 Desk.ini"));
    m_chkShowPassword = new QCheckBox(QStringLiteral("显示"), operators);
    m_chkShowPassword->setObjectName(QStringLiteral("chkShowPassword"));
    connect(m_chkShowPassword, &QCheckBox::toggled, this,
        [this](bool on) { m_edtDefaultPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    row->addWidget(m_edtDefaultPassword, 1);
    row->addWidget(m_chkShowPassword);
    auto* label = new QLabel(QStringLiteral("新操作员的默认密码"), operators);
    // addRow() gives a label no buddy when the field is a layout, so it is set by hand.
    label->setBuddy(m_edtDefaultPassword);
    form->addRow(label, row);
    layout->addWidget(operators);
    layout->addStretch(1);
    return tab;
}

QWidget* TFormSystemOption::buildAlarmTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("ts2"));
    auto* layout = new QVBoxLayout(tab);
    auto* box = new QGroupBox(QStringLiteral("报警端口名称（显示在主窗口）"), tab);
    auto* form = new QFormLayout(box);
    // Object names and captions count from 1 and the array from 0: slot 0 is edt1. fill() and
    // readControls() walk the whole of m_alarmNames without a null check, so each slot needs its
    // box from here.
    for (int i = 0; i < 5; ++i) {
        const QString caption = QStringLiteral("端口名称%1").arg(i + 1);
        QLineEdit* edit
            = textBox(QStringLiteral("edt%1").arg(i + 1).toLatin1().constData(), caption, kAlarmNameBytes, box);
        edit->setToolTip(QStringLiteral("最多 9 个字节：4 个汉字或 9 个字母、数字"));
        m_alarmNames[static_cast<size_t>(i)] = edit;
        form->addRow(caption, edit);
    }
    layout->addWidget(box);
    layout->addStretch(1);
    return tab;
}

QWidget* TFormSystemOption::buildConfigTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("ts3"));
    auto* page = new QVBoxLayout(tab);
    auto* columns = new QHBoxLayout;
    page->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto* link = new QGroupBox(QStringLiteral("通信方式"), tab);
    auto* linkRow = new QHBoxLayout(link);
    // Radio buttons exclude one another within one parent, so each set of choices gets its own
    // group box as parent. With the tab as common parent, choosing COM1 would clear the choice
    // between 485 and TCP/IP.
    m_rb485 = new QRadioButton(QStringLiteral("485"), link);
    m_rb485->setObjectName(QStringLiteral("rb485"));
    m_rb485->setToolTip(QStringLiteral("经串口接RS-485总线"));
    m_rbTcpIp = new QRadioButton(QStringLiteral("TCP/IP"), link);
    m_rbTcpIp->setObjectName(QStringLiteral("RzRadioButton1"));
    m_rbTcpIp->setToolTip(QStringLiteral("经网络和IP转换器（UDP）"));
    linkRow->addWidget(m_rb485);
    linkRow->addWidget(m_rbTcpIp);
    linkRow->addStretch(1);
    left->addWidget(link);

    auto* check = new QGroupBox(QStringLiteral("校验方式"), tab);
    auto* checkRow = new QHBoxLayout(check);
    m_rbCRC = new QRadioButton(QStringLiteral("CRC校验"), check);
    m_rbCRC->setObjectName(QStringLiteral("rbCRC"));
    m_rbNoneCRC = new QRadioButton(QStringLiteral("不使用校验"), check);
    m_rbNoneCRC->setObjectName(QStringLiteral("rbNoneCRC"));
    check->setToolTip(QStringLiteral("每次启动时恢复为CRC校验"));
    checkRow->addWidget(m_rbCRC);
    checkRow->addWidget(m_rbNoneCRC);
    checkRow->addStretch(1);
    left->addWidget(check);

    auto* serial = new QGroupBox(QStringLiteral("串口"), tab);
    auto* serialGrid = new QGridLayout(serial);
    m_rbCom1 = new QRadioButton(QStringLiteral("COM1"), serial);
    m_rbCom1->setObjectName(QStringLiteral("rbCom1"));
    m_rbCom2 = new QRadioButton(QStringLiteral("COM2"), serial);
    m_rbCom2->setObjectName(QStringLiteral("rbCom2"));
    m_rbCom5 = new QRadioButton(QStringLiteral("其  他"), serial);
    m_rbCom5->setObjectName(QStringLiteral("rbCom5"));
    m_edt6 = textBox("edt6", QStringLiteral("其他串口名称"), kComPortBytes, serial);
    m_edt6->setToolTip(QStringLiteral("串口名称，最多 4 个字符，例如 COM3"));
    m_edt6->setMaximumWidth(80);
    // Disabling keeps the text, so the name is still there if the operator comes back to this
    // choice, and readControls() reads it in any case.
    connect(m_rbCom5, &QRadioButton::toggled, m_edt6, &QLineEdit::setEnabled);
    m_cbb1 = new QComboBox(serial);
    m_cbb1->setObjectName(QStringLiteral("cbb1"));
    m_cbb1->setAccessibleName(QStringLiteral("波特率"));
    // The rate is kept as a number in the item data, which fill() searches and readControls()
    // reads; the text is for display only.
    for (qint32 rate : kBaudRates)
        m_cbb1->addItem(QString::number(rate), rate);
    serialGrid->addWidget(m_rbCom1, 0, 0);
    serialGrid->addWidget(m_rbCom2, 0, 1);
    serialGrid->addWidget(m_rbCom5, 1, 0);
    serialGrid->addWidget(m_edt6, 1, 1);
    auto* baudLabel = new QLabel(QStringLiteral("波特率"), serial);
    baudLabel->setBuddy(m_cbb1);
    serialGrid->addWidget(baudLabel, 2, 0);
    serialGrid->addWidget(m_cbb1, 2, 1);
    left->addWidget(serial);

    auto* times = new QGroupBox(QStringLiteral("时间"), tab);
    auto* timesForm = new QFormLayout(times);
    m_seSaveDays = spinBox("seSaveDays", QStringLiteral("保留历史记录的时间"), 36500, QStringLiteral(" 天"), times);
    m_seSaveDays->setToolTip(QStringLiteral("启动时删除更早的通话、刷卡和信息记录；0 只保留当天的"));
    m_seWatchTV = spinBox("seWatchTV", QStringLiteral("主机巡检停留时间"), 3600, QStringLiteral(" 秒"), times);
    timesForm->addRow(QStringLiteral("保留历史记录的时间"), m_seSaveDays);
    timesForm->addRow(QStringLiteral("主机巡检停留时间"), m_seWatchTV);
    left->addWidget(times);
    left->addStretch(1);

    auto* show = new QGroupBox(QStringLiteral("显示"), tab);
    auto* showForm = new QFormLayout(show);
    m_edtTitle = textBox("edtTitle", QStringLiteral("欢迎标题"), kOptionPathBytes, show);
    m_edtTitle->setToolTip(QStringLiteral("主窗口通信消息的第一行"));
    m_edtTitlePIC = textBox("edtTitlePIC", QStringLiteral("欢迎图片"), kOptionPathBytes, show);
    m_edtTitlePIC->setToolTip(QStringLiteral("登录窗口的背景图片文件"));
    m_edtMapFile = textBox("edtMapFile", QStringLiteral("地图文件"), kOptionPathBytes, show);
    m_edtMusicFile = textBox("edtMusicFile", QStringLiteral("音乐文件"), kOptionPathBytes, show);
    m_clrbxFrame = new QComboBox(show);
    m_clrbxFrame->setObjectName(QStringLiteral("clrbxFrame"));
    m_clrbxFrame->setAccessibleName(QStringLiteral("提示框颜色"));
    // Each item carries its colour value as data; fill() finds the stored colour by it and adds an
    // extra item when none matches.
    for (const NamedColour& c : kColours)
        m_clrbxFrame->addItem(swatch(c.value), QString::fromUtf16(c.name), c.value);
    m_chk1 = new QCheckBox(QStringLiteral("显示位置提示框"), show);
    m_chk1->setObjectName(QStringLiteral("chk1"));
    m_chk2 = new QCheckBox(QStringLiteral("颜色应用于所有提示框"), show);
    m_chk2->setObjectName(QStringLiteral("chk2"));
    showForm->addRow(QStringLiteral("欢迎标题"), m_edtTitle);
    showForm->addRow(QStringLiteral("欢迎图片"), m_edtTitlePIC);
    showForm->addRow(QStringLiteral("地图文件"), m_edtMapFile);
    showForm->addRow(QStringLiteral("音乐文件"), m_edtMusicFile);
    showForm->addRow(QStringLiteral("提示框颜色"), m_clrbxFrame);
    showForm->addRow(m_chk1);
    showForm->addRow(m_chk2);
    right->addWidget(show);

    auto* media = new QGroupBox(QStringLiteral("录像与影像"), tab);
    auto* mediaGrid = new QGridLayout(media);
    m_chkRec = new QCheckBox(QStringLiteral("使用录像功能"), media);
    m_chkRec->setObjectName(QStringLiteral("chkRec"));
    // The station has no recording: the box stays off.
    m_chkRec->setEnabled(false);
    m_chkRec->setToolTip(QStringLiteral("本系统不提供录像功能"));
    m_seRecTime = spinBox("seRecTime", QStringLiteral("录像时间"), 3600, QStringLiteral(" 秒"), media);
    m_chkSavePic = new QCheckBox(QStringLiteral("使用影像保存功能"), media);
    m_chkSavePic->setObjectName(QStringLiteral("chkSavePic"));
    m_seSavePicTime = spinBox("seSavePicTime", QStringLiteral("影像保存时间"), 3600, QStringLiteral(" 秒"), media);
    mediaGrid->addWidget(m_chkRec, 0, 0);
    mediaGrid->addWidget(m_seRecTime, 0, 1);
    mediaGrid->addWidget(m_chkSavePic, 1, 0);
    mediaGrid->addWidget(m_seSavePicTime, 1, 1);
    right->addWidget(media);

    auto* program = new QGroupBox(QStringLiteral("音视频配置程序（系统工具中的“音视频配置”）"), tab);
    auto* programForm = new QFormLayout(program);
    m_edtAVConfig = textBox("edtAVConfig", QStringLiteral("AVConfig路径"), kOptionPathBytes, program);
    m_edtAVConfig->setToolTip(QStringLiteral("程序文件的完整路径；路径中可以有空格，不要加引号"));
    programForm->addRow(QStringLiteral("AVConfig路径"), m_edtAVConfig);
    right->addStretch(1);
    page->addWidget(program);
    return tab;
}

void TFormSystemOption::fill()
{
    m_loaded = LoadOptionValues(m_context.settings);
    const SystemOptionValues& v = m_loaded;
    m_edtMusicFile->setText(v.musicFile);
    m_edtMapFile->setText(v.mapFile);
    m_edtTitlePIC->setText(v.titlePicture);
    m_edtTitle->setText(v.titleText);
    int colour = m_clrbxFrame->findData(v.frameColour);
    // A colour outside the list gets an item of its own, so that confirming without a change
    // stores the same value. 0x123456 is listed as "自定义 0X00123456": eight digits padded with
    // zeros, the prefix put in capitals along with them. A value above 0xFFFFFF is named as a
    // system colour instead.
    if (colour < 0) {
        const QString name = v.frameColour > 0xFFFFFF ? QStringLiteral("系统颜色 %1") : QStringLiteral("自定义 %1");
        m_clrbxFrame->addItem(swatch(v.frameColour),
            name.arg(QStringLiteral("0x%1").arg(v.frameColour, 8, 16, QLatin1Char('0')).toUpper()), v.frameColour);
        colour = m_clrbxFrame->count() - 1;
    }
    m_clrbxFrame->setCurrentIndex(colour);
    m_chk1->setChecked(v.showLocationBox);
    m_chk2->setChecked(v.colourAllBoxes);
    m_seSaveDays->setValue(v.historyDays);
    m_seWatchTV->setValue(v.patrolSeconds);
    for (size_t i = 0; i < m_alarmNames.size(); ++i)
        m_alarmNames[i]->setText(v.alarmNames[i]);
    m_chkRec->setChecked(false);
    m_chkSavePic->setChecked(v.savePictureEnabled);
    m_seRecTime->setValue(v.recordSeconds);
    m_seSavePicTime->setValue(v.savePictureSeconds);
    (v.useRs485 ? m_rb485 : m_rbTcpIp)->setChecked(true);
    (v.useCheckByte ? m_rbCRC : m_rbNoneCRC)->setChecked(true);
    int baud = m_cbb1->findData(v.baudRate);
    // A rate that is not in the list is added as an extra entry instead of being replaced by a
    // listed one, so it survives an unchanged confirm.
    if (baud < 0) {
        m_cbb1->addItem(QString::number(v.baudRate), v.baudRate);
        baud = m_cbb1->count() - 1;
    }
    m_cbb1->setCurrentIndex(baud);
    switch (v.comPort) {
    case ComPortChoice::Com1:
        m_rbCom1->setChecked(true);
        break;
    case ComPortChoice::Com2:
        m_rbCom2->setChecked(true);
        break;
    case ComPortChoice::Other:
        m_rbCom5->setChecked(true);
        break;
    }
    m_edt6->setText(v.otherComPort);
    // Set directly: when m_rbCom5 was off before and stays off, its toggled signal does not come,
    // and the box would be left enabled with COM1 or COM2 chosen.
    m_edt6->setEnabled(v.comPort == ComPortChoice::Other);
    m_edtAVConfig->setText(v.avConfigPath);

    // setText() clears the modified flag, so in onOk() isModified() tells whether the operator has
    // edited the box.
    m_edtDefaultPassword->setText(m_context.options.defaultPassword);
    // Locked until the owner passes a function that can save the password; without one a new
    // password could not be kept.
    m_edtDefaultPassword->setEnabled(false);
    m_edtDefaultPassword->setToolTip(QStringLiteral("默认密码在此不能修改"));
}

void TFormSystemOption::setDefaultPasswordSaver(PasswordSaver saver)
{
    m_saveDefaultPassword = std::move(saver);
    // The member is tested, not the parameter, which has been moved from.
    m_edtDefaultPassword->setEnabled(static_cast<bool>(m_saveDefaultPassword));
    m_edtDefaultPassword->setToolTip(m_saveDefaultPassword
            ? QStringLiteral("新增操作员和初始化后的管理员使用此密码，请通知他们首次登录后修改；保存在 Desk.ini")
            : QStringLiteral("默认密码在此不能修改"));
}

SystemOptionValues TFormSystemOption::readControls() const
{
    // Starting from the loaded values means that a field no line below sets goes back as it came.
    SystemOptionValues v = m_loaded;
    v.musicFile = m_edtMusicFile->text();
    v.mapFile = m_edtMapFile->text();
    v.titlePicture = m_edtTitlePIC->text();
    v.titleText = m_edtTitle->text();
    v.frameColour = m_clrbxFrame->currentData().toUInt();
    v.showLocationBox = m_chk1->isChecked();
    v.colourAllBoxes = m_chk2->isChecked();
    v.historyDays = spinValue(m_seSaveDays, m_loaded.historyDays);
    v.patrolSeconds = spinValue(m_seWatchTV, m_loaded.patrolSeconds);
    for (size_t i = 0; i < m_alarmNames.size(); ++i)
        v.alarmNames[i] = m_alarmNames[i]->text();
    v.recordEnabled = false;
    v.savePictureEnabled = m_chkSavePic->isChecked();
    v.recordSeconds = spinValue(m_seRecTime, m_loaded.recordSeconds);
    v.savePictureSeconds = spinValue(m_seSavePicTime, m_loaded.savePictureSeconds);
    v.useRs485 = m_rb485->isChecked();
    v.useCheckByte = m_rbCRC->isChecked();
    v.baudRate = m_cbb1->currentData().toInt();
    // COM1 is what remains when neither of the other two is checked.
    v.comPort = m_rbCom2->isChecked() ? ComPortChoice::Com2
        : m_rbCom5->isChecked()       ? ComPortChoice::Other
                                      : ComPortChoice::Com1;
    v.otherComPort = m_edt6->text();
    v.avConfigPath = m_edtAVConfig->text();
    return v;
}

// Runs in the order check, password, settings, close. A return before the end leaves the dialog
// open with the operator's input in place.
void TFormSystemOption::onOk()
{
    const SystemOptionValues values = readControls();
    if (const QString problem = OptionValuesProblem(values, m_loaded); !problem.isEmpty()) {
        m_context.prompt().warning(QStringLiteral("设置未保存，请改正后再按“确定”：\n") + problem, PromptButtons::Ok);
        return;
    }
    // The options file first: when it cannot be written, nothing is changed.
    const QString password = m_edtDefaultPassword->text();
    // Four conditions guard the save: the level that shows the box, a saver, an edit by the
    // operator, and a text that differs from the current password. Typing a letter and deleting it
    // again sets the modified flag but leaves the text equal, so the saver is not called.
    if (m_level > kMaintainerTabLevel && m_saveDefaultPassword && m_edtDefaultPassword->isModified()
        && password != m_context.options.defaultPassword) {
        QString error;
        if (const QString problem = DefaultPasswordProblem(password); !problem.isEmpty()) {
            m_context.prompt().warning(QStringLiteral("设置未保存：%1。").arg(problem), PromptButtons::Ok);
            return;
        }
        if (!m_saveDefaultPassword(password, &error)) {
            m_context.prompt().warning(
                QStringLiteral("设置未保存：默认密码无法写入选项文件。\n%1。请检查该文件及其所在文件夹的权限。")
                    .arg(error),
                PromptButtons::Ok);
            return;
        }
    }
    // The settings take the values only now, after the steps that can refuse; Cancel does not
    // reach this line.
    StoreOptionValues(values, m_context.settings);
    accept();
}

// Empties the database after a question. InitialiseDatabase() does the work; this method gathers
// the request, tells the rest of the program about a success and reports the outcome.
void TFormSystemOption::onInitialise()
{
    if (!m_context.prompt().confirm(kInitialiseQuestion, PromptIcon::Warning))
        return;
    InitialiseRequest request;
    // Unless another folder was set, the backup goes into "save" next to the database file: for
    // D:/data/desk.db that is D:/data/save.
    request.backupDirectory = m_backupDirectory.isEmpty()
        ? QFileInfo(m_context.data.filePath()).dir().filePath(QStringLiteral("save"))
        : m_backupDirectory;
    // Taken from the options in force, not from the edit box: a password typed but not yet
    // confirmed has no effect here.
    request.defaultPassword = m_context.options.defaultPassword;
    request.signedInCode = m_context.signedIn.OptCode;
    request.now = m_context.clock().now();
    const InitialiseResult result = InitialiseDatabase(m_context.data, request);
    const QString message = InitialiseMessage(result);
    switch (result.outcome) {
    case InitialiseOutcome::Done:
        m_initialised = true;
        // Door hosts and converters are gone: the routes and the main
        // window's host list follow.
        emit m_context.registryChanged.convertersChanged();
        emit m_context.registryChanged.doorHostsChanged();
        // The three signals go out only on success and before the message box, so directly
        // connected listeners have already run by the time the operator reads the result.
        emit initialised();
        m_context.prompt().information(message);
        break;
    case InitialiseOutcome::Failed:
        m_context.prompt().error(message, PromptButtons::Abort);
        break;
    case InitialiseOutcome::Refused:
    case InitialiseOutcome::BackupFailed:
        m_context.prompt().warning(message, PromptButtons::Abort);
        break;
    }
}

void TFormSystemOption::onUpdate()
{
    // Asks no question first, unlike onInitialise(). An empty message means there is nothing to
    // tell, and no box is opened.
    const QString message = UpdateMessage(UpdateDatabase(m_context.data));
    if (!message.isEmpty())
        m_context.prompt().information(message);
}

// accept(), reject() and the window's close button all end here, so the geometry is saved
// whichever way the dialog is left. It is saved before the base call, which hides the window.
void TFormSystemOption::done(int result)
{
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
