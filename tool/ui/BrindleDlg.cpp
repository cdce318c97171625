#include "BrindleDlg.h"

#include "BoxPrompt.h"
#include "DeviceListModel.h"
#include "LabelledCombo.h"
#include "Prompt.h"
#include "Seams.h"
#include "WindowLook.h"

#include "core/Discovery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#ifdef BRINDLE_HAVE_MAKER
#include "CMakeAddressListDlg.h"
#endif

namespace brindle {

namespace {

QString idName(int id)
{
    return QStringLiteral("IDC_%1").arg(id);
}

template <typename W> W* named(W* w, int id)
{
    w->setObjectName(idName(id));
    return w;
}

QPushButton* button(const QString& caption, int id)
{
    auto* b = named(new QPushButton(caption), id);
    // The dialog has no default button: Enter in a field presses nothing.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(const QString& caption, int id)
{
    return named(new QCheckBox(caption), id);
}

// A label whose caption names its input for assistive technology.
QLabel* labelFor(const QString& caption, QWidget* input)
{
    auto* l = new QLabel(caption);
    l->setBuddy(input);
    input->setAccessibleName(caption);
    return l;
}

const QStringList& baudRates()
{
    static const QStringList rates { QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
        QStringLiteral("9600"), QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"),
        QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200") };
    return rates;
}

} // namespace

// The real seams, made only for the members the caller left empty.
struct CBrindleDlg::Owned {
    std::unique_ptr<BoxPrompt> prompt;
    SystemClock clock;
    RealPacer pacer;
    std::unique_ptr<QSettings> settings;
};

CBrindleDlg::CBrindleDlg(const DialogServices& services, QWidget* parent)
    : QDialog(parent)
    , m_owned(std::make_unique<Owned>())
{
    if (!services.prompt)
        m_owned->prompt = std::make_unique<BoxPrompt>(this);
    m_prompt = services.prompt ? services.prompt : m_owned->prompt.get();
    m_clock = services.clock ? services.clock : &m_owned->clock;
    m_pacer = services.pacer ? services.pacer : &m_owned->pacer;
    if (!services.settings)
        m_owned->settings
            = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("brindle"), QStringLiteral("brindle"));
    m_settings = services.settings ? services.settings : m_owned->settings.get();

    setObjectName(QStringLiteral("IDD_102"));
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("IP转换器网络调试工具 v1.0.16.0825"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    buildControls();
    setDefaults();
    m_flows = new DialogFlows(*this, *m_prompt, *m_pacer, services.endpoints, this);
    connectControls();
    // 584 x 393 dialog units at 9-point type, or what the user left.
    RestoreWindow(*this, m_settings, QStringLiteral("brindle/geometry"), QSize(900, 680));
    m_splitter->restoreState(m_settings->value(QStringLiteral("brindle/splitter")).toByteArray());

    m_discovery = new Discovery(services.endpoints, QHostAddress(QHostAddress::AnyIPv4), this);
    connect(m_discovery, &Discovery::openFailed, this, &CBrindleDlg::AppendLog);
    m_discovery->start();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CBrindleDlg::OnTimer);
    m_timer->start(m_pacer->grant(1000));
}

CBrindleDlg::~CBrindleDlg()
{
    // The transfer workers hand requests to this dialog; they end before it goes.
    m_timer->stop();
    delete m_flows;
    m_flows = nullptr;
}

void CBrindleDlg::buildControls()
{
    // The device list, the settings groups and the log pane are stacked in a
    // splitter: the dialog fits a 1366x768 desk, and the installer gives the
    // room to the list or to the log as the work needs.
    auto* top = new QVBoxLayout(this);
    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setChildrenCollapsible(false);
    top->addWidget(m_splitter);

    // Online devices.
    auto* devices = new QGroupBox(QStringLiteral("在线设备列表"));
    auto* devicesLayout = new QVBoxLayout(devices);
    m_model = new DeviceListModel(this);
    m_list = named(new QTableView, 1000);
    // Connected before the view sees the model: the view's own handler would
    // move the current row to a neighbour first.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { onRowsAboutToGo(first, last); });
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("在线设备列表"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, DeviceListModel::columnWidth(c));
    {
        // The selection stays shown when the list loses focus.
        QPalette p = m_list->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
        m_list->setPalette(p);
    }
    m_list->setMinimumHeight(90);
    devicesLayout->addWidget(m_list);

    auto* targetRow = new QHBoxLayout;
    m_target = named(new QLineEdit, 1001);
    targetRow->addWidget(labelFor(QStringLiteral("目标IP地址:"), m_target));
    targetRow->addWidget(m_target);
    m_test = button(QStringLiteral("&T.测试"), 1018);
    targetRow->addWidget(m_test);
    targetRow->addStretch();
    m_arm = checkBox(QString(), 1029);
    m_arm->setAccessibleName(QStringLiteral("激活【全局恢复出厂设置】"));
    m_arm->setToolTip(
        QStringLiteral("激活【全局恢复出厂设置】按钮（需两次确认）：该按钮把局域网内所有的IP转换器恢复到出厂设置"));
    targetRow->addWidget(m_arm);
    m_reset = button(QStringLiteral("全局恢复出厂设置"), 1028);
    m_reset->setToolTip(QStringLiteral("把局域网内所有的IP转换器恢复到出厂设置；先勾选左边的复选框激活"));
    targetRow->addWidget(m_reset);
    devicesLayout->addLayout(targetRow);
    m_splitter->addWidget(devices);

    // The settings groups, in two columns.
    auto* groups = new QWidget;
    auto* columns = new QHBoxLayout(groups);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Network settings.
    auto* network = new QGroupBox(QStringLiteral("设置网络参数"));
    auto* grid = new QGridLayout(network);
    m_mac = named(new QLineEdit, 1004);
    m_ip = named(new QLineEdit, 1003);
    m_mask = named(new QLineEdit, 1006);
    m_gateway = named(new QLineEdit, 1008);
    m_alias = named(new QLineEdit, 1020);
    m_alias->setMaxLength(127);
    const std::pair<QString, QLineEdit*> fields[] = { { QStringLiteral("MAC地址:"), m_mac },
        { QStringLiteral("IP地址:"), m_ip }, { QStringLiteral("子网掩码:"), m_mask },
        { QStringLiteral("网关:"), m_gateway }, { QStringLiteral("别名:"), m_alias } };
    int row = 0;
    for (const auto& [caption, edit] : fields) {
        grid->addWidget(labelFor(caption, edit), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    m_autoScroll = checkBox(QStringLiteral("自动滚动"), 1016);
    m_autoScroll->setToolTip(QStringLiteral("每秒用当前时间生成新的MAC地址"));
    m_autoIncrement = checkBox(QStringLiteral("自动递增"), 1019);
    m_autoIncrement->setToolTip(QStringLiteral("设置成功后IP地址自动加1，便于逐台设置"));
    m_rebootAfterSet = checkBox(QStringLiteral("设置后重启设备"), 1022);
    m_set = button(QStringLiteral("&S.设置"), 1017);
    // Two buttons read "设置"; their names say which settings they write.
    m_set->setAccessibleName(QStringLiteral("设置网络参数"));
    grid->addWidget(m_autoScroll, 0, 2);
    grid->addWidget(m_autoIncrement, 1, 2);
    grid->addWidget(m_rebootAfterSet, 2, 2);
    grid->addWidget(m_set, 4, 2);
    left->addWidget(network);

    // Other settings.
    auto* other = new QGroupBox(QStringLiteral("其他设置"));
    auto* otherLayout = new QHBoxLayout(other);
    auto* baud = new LabelledCombo;
    m_baud = named<QComboBox>(baud, 1030);
    m_baud->setEditable(true);
    m_baud->addItems(baudRates());
    otherLayout->addWidget(labelFor(QStringLiteral("485波特率:"), m_baud));
    m_baud->lineEdit()->setAccessibleName(QStringLiteral("485波特率:"));
    otherLayout->addWidget(m_baud, 1);
    m_setBaud = button(QStringLiteral("设置"), 1031);
    m_setBaud->setAccessibleName(QStringLiteral("设置485波特率"));
    otherLayout->addWidget(m_setBaud);
    left->addWidget(other);
    left->addStretch();

    // Address-table upload.
    auto* upload = new QGroupBox(QStringLiteral("上传文件"));
    auto* uploadLayout = new QGridLayout(upload);
    m_tableFile = named(new QLineEdit, 1024);
    m_tableFile->setReadOnly(true);
    uploadLayout->addWidget(labelFor(QStringLiteral("地址表文件:"), m_tableFile), 0, 0);
    uploadLayout->addWidget(m_tableFile, 0, 1, 1, 3);
    m_chooseTable = button(QStringLiteral("S.选择..."), 1025);
    uploadLayout->addWidget(m_chooseTable, 0, 4);
    m_uploadProgress = new QProgressBar;
    m_uploadProgress->setObjectName(QStringLiteral("uploadProgress"));
    m_uploadProgress->setAccessibleName(QStringLiteral("上传进度"));
    m_uploadProgress->setRange(0, 100);
    m_uploadProgress->setValue(0);
    m_uploadProgress->setTextVisible(false);
    m_uploadProgress->setMaximumHeight(m_tableFile->sizeHint().height() / 2);
    uploadLayout->addWidget(m_uploadProgress, 1, 1, 1, 4);
    m_upload = button(QStringLiteral("&L.上传"), 1026);
    m_deleteTable = button(QStringLiteral("删除地址表"), 1027);
    m_makeTable = button(QStringLiteral("制作地址表"), 1032);
    m_makeTable->setToolTip(QStringLiteral("从Excel表格制作地址表文件"));
    uploadLayout->addWidget(m_makeTable, 2, 2);
    uploadLayout->addWidget(m_deleteTable, 2, 3);
    uploadLayout->addWidget(m_upload, 2, 4);
    right->addWidget(upload);

    // Firmware upgrade.
    auto* firmware = new QGroupBox(QStringLiteral("固件升级"));
    auto* firmwareLayout = new QGridLayout(firmware);
    m_firmwareFile = named(new QLineEdit, 1013);
    m_firmwareFile->setReadOnly(true);
    firmwareLayout->addWidget(labelFor(QStringLiteral("文件:"), m_firmwareFile), 0, 0);
    firmwareLayout->addWidget(m_firmwareFile, 0, 1, 1, 2);
    m_openFirmware = button(QStringLiteral("&O.打开..."), 1014);
    firmwareLayout->addWidget(m_openFirmware, 0, 3);
    m_progress = named(new QProgressBar, 1012);
    firmwareLayout->addWidget(labelFor(QStringLiteral("进度:"), m_progress), 1, 0);
    firmwareLayout->addWidget(m_progress, 1, 1, 1, 3);
    m_rebootAfterUpgrade = checkBox(QStringLiteral("升级后重启设备"), 1021);
    firmwareLayout->addWidget(m_rebootAfterUpgrade, 2, 1);
    m_upgrade = button(QStringLiteral("&U.升级"), 1010);
    firmwareLayout->addWidget(m_upgrade, 2, 3);
    right->addWidget(firmware);
    right->addStretch();
    groups->setMaximumHeight(groups->sizeHint().height());
    m_splitter->addWidget(groups);

    m_logPane = named(new QPlainTextEdit, 1011);
    m_logPane->setReadOnly(true);
    m_logPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPane->setAccessibleName(QStringLiteral("日志"));
    m_logPane->setMinimumHeight(m_logPane->fontMetrics().lineSpacing() * 3);
    m_splitter->addWidget(m_logPane);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 2);
}

void CBrindleDlg::setDefaults()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_baud->setCurrentIndex(0);
    m_target->setText(QStringLiteral("192.168.1.99"));
    m_mac->setText(QStringLiteral("00:12:34:56:78:90"));
    m_ip->setText(QStringLiteral("192.168.1.99"));
    m_mask->setText(QStringLiteral("255.255.0.0"));
    m_gateway->setText(QStringLiteral("192.168.1.1"));
    m_alias->setText(QStringLiteral("未命名"));
    m_autoScroll->setChecked(true);
    m_rebootAfterSet->setChecked(true);
    m_rebootAfterUpgrade->setChecked(true);
    m_reset->setEnabled(false);
}

void CBrindleDlg::connectControls()
{
    // The target follows the current row, by mouse or by arrow keys; a click
    // on the current row copies its address again after the field was edited.
    connect(m_list, &QTableView::clicked, this, &CBrindleDlg::onRowClicked);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &CBrindleDlg::onCurrentRowChanged);

    connect(m_test, &QPushButton::clicked, m_flows, &DialogFlows::test);
    connect(m_set, &QPushButton::clicked, m_flows, &DialogFlows::networkSettings);
    connect(m_setBaud, &QPushButton::clicked, m_flows, &DialogFlows::setBaudRate);
    connect(m_deleteTable, &QPushButton::clicked, m_flows, &DialogFlows::deleteAddressTable);
    connect(m_reset, &QPushButton::clicked, m_flows, &DialogFlows::factoryReset);
    connect(m_upload, &QPushButton::clicked, m_flows, &DialogFlows::upload);
    connect(m_upgrade, &QPushButton::clicked, m_flows, &DialogFlows::upgrade);
    // Every way of checking the box (click, Space, assistive technology's
    // toggle, setChecked) arrives here and goes through the two questions.
    connect(m_arm, &QCheckBox::toggled, this, &CBrindleDlg::onArmToggled);
    connect(m_chooseTable, &QPushButton::clicked, this, [this] { chooseFile(m_tableFile); });
    connect(m_openFirmware, &QPushButton::clicked, this, [this] { chooseFile(m_firmwareFile); });
    connect(m_makeTable, &QPushButton::clicked, this, &CBrindleDlg::openAddressTableMaker);
}

void CBrindleDlg::AppendLog(const QString& message)
{
    m_log.append(message, m_clock->now());
    QString shown = m_log.text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_logPane->setPlainText(shown);
    m_logPane->moveCursor(QTextCursor::End);
    m_logPane->ensureCursorVisible();
}

void CBrindleDlg::ClearLog()
{
    m_log.clear();
    m_logPane->clear();
}

void CBrindleDlg::OnTimer()
{
    if (m_autoScroll->isChecked())
        m_mac->setText(TimeDerivedMac(m_clock->now()));
    if (!m_discovery->isOpen())
        return;
    QList<DEVINFO> rows;
    rows.reserve(m_model->rowCount());
    for (int r = 0; r < m_model->rowCount(); ++r)
        rows.append(m_model->record(r));
    m_model->apply(m_discovery->tick(rows));
}

void CBrindleDlg::onRowClicked()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    m_target->setText(m_model->text(selected.first().row(), DeviceListModel::IpColumn));
}

void CBrindleDlg::onCurrentRowChanged(const QModelIndex& current)
{
    if (current.isValid())
        m_target->setText(m_model->text(current.row(), DeviceListModel::IpColumn));
}

void CBrindleDlg::onRowsAboutToGo(int first, int last)
{
    // The view would move the highlight to a neighbour, another converter,
    // while the target still names the one that went: clear it instead.
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid() && current.row() >= first && current.row() <= last)
        m_list->selectionModel()->clear();
}

void CBrindleDlg::onArmToggled(bool checked)
{
    if (checked == m_flows->factoryResetArmed())
        return;
    if (checked) {
        // The box shows no check while the questions are open; only two Yes
        // answers arm the gate, and the box then shows that state.
        showArmState();
        m_flows->armFactoryReset();
    } else {
        m_flows->disarmFactoryReset();
    }
    showArmState();
}

void CBrindleDlg::showArmState()
{
    const bool armed = m_flows->factoryResetArmed();
    const QSignalBlocker block(m_arm);
    m_arm->setChecked(armed);
    m_reset->setEnabled(armed);
}

void CBrindleDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel) && (m_flows->upgradeRunning() || m_flows->uploadRunning())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CBrindleDlg::reject()
{
    if (!m_flows->confirmClose())
        return;
    QDialog::reject();
}

void CBrindleDlg::done(int result)
{
    SaveWindow(*this, m_settings, QStringLiteral("brindle/geometry"));
    m_settings->setValue(QStringLiteral("brindle/splitter"), m_splitter->saveState());
    QDialog::done(result);
}

void CBrindleDlg::chooseFile(QLineEdit* edit)
{
    const QString path = m_prompt->openFileName();
    if (!path.isEmpty())
        edit->setText(QFileInfo(path).absoluteFilePath());
}

void CBrindleDlg::openAddressTableMaker()
{
#ifdef BRINDLE_HAVE_MAKER
    CMakeAddressListDlg maker(this);
    maker.setPrompt(m_prompt);
    maker.setSettings(m_settings);
    // The table just made is the one to upload next.
    connect(&maker, &CMakeAddressListDlg::tableExported, this,
        [this](const QString& path) { m_tableFile->setText(QFileInfo(path).absoluteFilePath()); });
    maker.exec();
#endif
}

DialogFields CBrindleDlg::fields() const
{
    DialogFields f;
    f.target = m_target->text();
    f.network.mac = m_mac->text();
    f.network.ip = m_ip->text();
    f.network.mask = m_mask->text();
    f.network.gateway = m_gateway->text();
    f.network.alias = m_alias->text();
    f.baud = m_baud->currentText();
    f.tableFile = m_tableFile->text();
    f.firmwareFile = m_firmwareFile->text();
    f.rebootAfterSet = m_rebootAfterSet->isChecked();
    f.autoIncrement = m_autoIncrement->isChecked();
    f.rebootAfterUpgrade = m_rebootAfterUpgrade->isChecked();
    return f;
}

void CBrindleDlg::setIpField(const QString& text)
{
    m_ip->setText(text);
}

void CBrindleDlg::setProgress(int position)
{
    m_progress->setValue(position);
}

void CBrindleDlg::setUpgradeIdle(bool idle)
{
    m_upgrade->setEnabled(idle);
    m_list->setEnabled(idle);
}

void CBrindleDlg::setUploadProgress(int position)
{
    m_uploadProgress->setValue(position);
}

void CBrindleDlg::setUploadIdle(bool idle)
{
    m_upload->setEnabled(idle);
}

} // namespace brindle
