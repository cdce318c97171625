#include "FormIPDefault.h"

#include "context/DeskContext.h"
#include "link/DeviceLink.h"
#include "link/DownloadRun.h"
#include "registry/ManagementAddress.h"
#include "widgets/DownloadPanel.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(760, 520);
constexpr QSize kLeastSize(640, 440);

QSpinBox* octetBox(QWidget* parent, const QString& name, quint32 value, const QString& accessible)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 255);
    box->setValue(static_cast<int>(value & 0xFF));
    box->setAccessibleName(accessible);
    return box;
}

// Four (or three) octet boxes separated by "." labels.
QWidget* addressRow(QWidget* parent, const QList<QSpinBox*>& boxes, const QString& tail = {})
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), row));
        layout->addWidget(boxes[i]);
    }
    if (!tail.isEmpty())
        layout->addWidget(new QLabel(tail, row));
    layout->addStretch();
    return row;
}

QLineEdit* portBox(QWidget* parent, const QString& name, qint32 value, const QString& accessible)
{
    auto* box = new QLineEdit(QString::number(value), parent);
    box->setObjectName(name);
    box->setMaxLength(10);
    box->setMaximumWidth(120);
    box->setAccessibleName(accessible);
    box->setToolTip(QStringLiteral("1 到 65535 之间的整数；两个方向的端口不能相同"));
    return box;
}

} // namespace

TFormIPDefault::TFormIPDefault(const DeskContext& context, const QString& settingsPath, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
    , m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("TFormIPDefault"));
    setWindowTitle(kCaption);
    build();
    loadHosts();
    showManagementAddress();
    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);
    m_grid->setFocus(Qt::OtherFocusReason);
}

TFormIPDefault::~TFormIPDefault() = default;

void TFormIPDefault::build()
{
    auto* root = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("UPD端口配置"), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont font = header->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    header->setFont(font);
    root->addWidget(header);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcIP"));
    m_tabs->addTab(buildPushTab(), QStringLiteral("更新主机的管理机IP"));
    m_tabs->addTab(buildPortsTab(), QStringLiteral("UPD端口配置"));
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFormIPDefault::showManagementAddress);
    root->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOK"));
    m_btnOk->setToolTip(QStringLiteral("保存管理机IP地址、转换器网段和两个端口"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : { m_btnOk, cancel }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(m_btnOk, &QPushButton::clicked, this, &TFormIPDefault::onOk);
    connect(cancel, &QPushButton::clicked, this, &TFormIPDefault::reject);
}

QWidget* TFormIPDefault::buildPushTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsManagementIp"));
    auto* layout = new QVBoxLayout(page);

    auto* address = new QGroupBox(QStringLiteral("管理机IP地址: "), page);
    address->setObjectName(QStringLiteral("gbManagementIp"));
    auto* addressLayout = new QHBoxLayout(address);
    m_pane = new QLabel(address);
    m_pane->setObjectName(QStringLiteral("pnlManagementIp"));
    m_pane->setAccessibleName(QStringLiteral("管理机IP地址"));
    m_pane->setFrameShape(QFrame::StyledPanel);
    m_pane->setMinimumWidth(160);
    m_pane->setToolTip(QStringLiteral("在“UPD端口配置”页修改"));
    addressLayout->addWidget(m_pane);
    addressLayout->addStretch();
    layout->addWidget(address);

    auto* hosts = new QGroupBox(QStringLiteral("发送到下面的主机"), page);
    hosts->setObjectName(QStringLiteral("gbHosts"));
    auto* hostsLayout = new QVBoxLayout(hosts);
    auto* body = new QHBoxLayout;
    m_grid = new QTableView(hosts);
    m_grid->setObjectName(QStringLiteral("dbgrdHosts"));
    m_grid->setAccessibleName(QStringLiteral("门口主机"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("栋号"), QStringLiteral("单元号") });
    m_grid->setModel(m_model);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) { onGridRowChanged(current.row()); });
    body->addWidget(m_grid, 3);

    auto* side = new QVBoxLayout;
    m_rbAll = new QRadioButton(QStringLiteral("所有的主机"), hosts);
    m_rbAll->setObjectName(QStringLiteral("rbAll"));
    m_rbAll->setChecked(true);
    m_rbOne = new QRadioButton(QStringLiteral("指定的主机"), hosts);
    m_rbOne->setObjectName(QStringLiteral("rbOne"));
    side->addWidget(m_rbAll);
    side->addWidget(m_rbOne);
    auto* form = new QFormLayout;
    m_edtDongHao = new QLineEdit(hosts);
    m_edtDongHao->setObjectName(QStringLiteral("edtDongHao"));
    m_edtDongHao->setMaxLength(8);
    m_edtDongHao->setAccessibleName(QStringLiteral("栋号"));
    m_edtDanYuanHao = new QLineEdit(hosts);
    m_edtDanYuanHao->setObjectName(QStringLiteral("edtDanYuanHao"));
    m_edtDanYuanHao->setMaxLength(8);
    m_edtDanYuanHao->setAccessibleName(QStringLiteral("单元号"));
    form->addRow(QStringLiteral("栋号"), m_edtDongHao);
    form->addRow(QStringLiteral("单元号"), m_edtDanYuanHao);
    side->addLayout(form);
    m_btnDownload = new QPushButton(QStringLiteral("下载"), hosts);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setToolTip(QStringLiteral("把管理机IP地址发给所选的门口主机"));
    // A button that acts on devices takes the focus by Tab only.
    m_btnDownload->setFocusPolicy(Qt::TabFocus);
    m_btnDownload->setAutoDefault(false);
    side->addWidget(m_btnDownload);
    side->addStretch();
    body->addLayout(side, 2);
    hostsLayout->addLayout(body, 1);

    m_panel = new DownloadPanel(QStringLiteral("btnStop"), hosts);
    m_panel->setObjectName(QStringLiteral("pnlProgress"));
    hostsLayout->addWidget(m_panel);
    m_result = new QLabel(hosts);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_result->setWordWrap(true);
    hostsLayout->addWidget(m_result);
    layout->addWidget(hosts, 1);

    connect(m_btnDownload, &QPushButton::clicked, this, &TFormIPDefault::onDownload);
    return page;
}

QWidget* TFormIPDefault::buildPortsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPorts"));
    auto* form = new QFormLayout(page);
    const SystemInfo& settings = m_context.settings;
    const IpOctets management = settings.ManagementIp();
    for (int i = 0; i < 4; ++i) {
        auto* box = octetBox(page, QStringLiteral("seIP%1").arg(i + 1), management[static_cast<size_t>(i)],
            QStringLiteral("管理机IP地址第%1段").arg(i + 1));
        connect(box, &QSpinBox::valueChanged, this, &TFormIPDefault::showManagementAddress);
        m_seIP.append(box);
    }
    const IpOctets converter = settings.ConverterIp();
    for (int i = 0; i < 3; ++i)
        m_seSwitchIP.append(octetBox(page, QStringLiteral("seSwitchIP%1").arg(i + 1), converter[static_cast<size_t>(i)],
            QStringLiteral("转换器网段第%1段").arg(i + 1)));
    auto* ipRow = addressRow(page, m_seIP);
    ipRow->setToolTip(QStringLiteral("本机（管理中心电脑）的IP地址，门口主机把刷卡记录发到这里"));
    form->addRow(QStringLiteral("IP地址："), ipRow);
    auto* switchRow = addressRow(page, m_seSwitchIP, QStringLiteral(". 转换器号"));
    switchRow->setToolTip(QStringLiteral("IP转换器所在网段的前三段；最后一段是各转换器的编号（Switch IP定义）"));
    form->addRow(QStringLiteral("转换器网段："), switchRow);
    m_edt5 = portBox(page, QStringLiteral("edt5"), settings.RemotePort(), QStringLiteral("对方Port"));
    m_edt6 = portBox(page, QStringLiteral("edt6"), settings.LocalPort(), QStringLiteral("本机Port"));
    form->addRow(QStringLiteral("对方Port："), m_edt5);
    form->addRow(QStringLiteral("本机Port："), m_edt6);
    auto* note = new QLabel(
        QStringLiteral("IP地址：本机（管理中心电脑）的地址，“下载”把它发给门口主机。\n"
                       "转换器网段：IP转换器地址的前三段，最后一段是转换器号。\n"
                       "对方Port：IP转换器接收命令的端口；本机Port：本机接收刷卡记录的端口，两者不能相同。"),
        page);
    note->setObjectName(QStringLiteral("lblPortsNote"));
    note->setWordWrap(true);
    form->addRow(note);
    return page;
}

void TFormIPDefault::loadHosts()
{
    m_hosts = LoadDoorList(m_context.data);
    m_model->setRowCount(0);
    for (const DoorHost& h : std::as_const(m_hosts.rows))
        m_model->appendRow(
            { new QStandardItem(QString::number(h.DongHao)), new QStandardItem(QString::number(h.DanYuanHao)) });
    if (!m_hosts.ok)
        m_context.prompt().warning(QStringLiteral("执行错误：") + m_hosts.error, PromptButtons::Ok);
}

IpOctets TFormIPDefault::managementFromBoxes() const
{
    IpOctets octets {};
    for (int i = 0; i < 4; ++i)
        octets[static_cast<size_t>(i)] = static_cast<quint32>(m_seIP[i]->value());
    return octets;
}

void TFormIPDefault::showManagementAddress()
{
    m_pane->setText(OctetsText(managementFromBoxes()));
}

void TFormIPDefault::onGridRowChanged(int row)
{
    if (row < 0 || row >= m_hosts.rows.size())
        return;
    m_edtDongHao->setText(QString::number(m_hosts.rows[row].DongHao));
    m_edtDanYuanHao->setText(QString::number(m_hosts.rows[row].DanYuanHao));
}

void TFormIPDefault::onDownload()
{
    if (m_running)
        return;
    ConsoleWork::Run claim = m_context.work.begin(QStringLiteral("更新主机的管理机IP"));
    if (!claim) {
        m_context.prompt().warning(
            QStringLiteral("正在进行：%1。请等它结束后再下载管理机IP。").arg(m_context.work.running()));
        return;
    }
    const IpOctets address = managementFromBoxes();
    // What is pushed is what the station records as its management address.
    m_context.settings.setManagementIp(address);
    showManagementAddress();

    QList<PushTarget> targets;
    if (m_rbAll->isChecked()) {
        for (const DoorHost& h : std::as_const(m_hosts.rows))
            targets.append({ QString::number(h.DongHao), QString::number(h.DanYuanHao) });
    } else {
        targets.append({ m_edtDongHao->text(), m_edtDanYuanHao->text() });
    }
    const ManagementPushPlan plan = PlanManagementPush(m_context.data, targets, address);

    m_running = true;
    m_btnDownload->setEnabled(false);
    m_btnOk->setEnabled(false);
    m_result->clear();
    m_panel->begin(plan.steps);
    DownloadRun run(m_context.ackWait, &m_context.debugLog);
    const DownloadReport report = run.run(plan.steps, kManagementAddressPolicy, m_panel);
    m_panel->finish();
    m_panel->hide();
    m_running = false;
    m_btnDownload->setEnabled(true);
    m_btnOk->setEnabled(true);
    claim.end();

    m_result->setText(QStringLiteral("管理机IP %1：已发送 %2 台，未发送 %3 台")
                          .arg(OctetsText(address))
                          .arg(report.sentIds.size())
                          .arg(targets.size() - report.sentIds.size()));
    if (report.end == RunEnd::Refused && !report.refusalText.isEmpty())
        m_context.prompt().warning(report.refusalText);
    if (const QString text = UnresolvedHostsText(targets, plan.unresolved); !text.isEmpty())
        m_context.prompt().warning(text);
}

void TFormIPDefault::onOk()
{
    NetworkSettingsInput input;
    input.management = managementFromBoxes();
    for (int i = 0; i < 3; ++i)
        input.converterNetwork[static_cast<size_t>(i)] = static_cast<quint32>(m_seSwitchIP[i]->value());
    input.remotePort = m_edt5->text();
    input.localPort = m_edt6->text();
    const NetworkSettingsResult result
        = ApplyNetworkSettings(m_context.settings, m_context.link.service(), input, m_settingsPath);
    if (!result.ok) {
        m_context.prompt().warning(result.message);
        m_tabs->setCurrentIndex(1);
        return;
    }
    if (!result.saveError.isEmpty())
        m_context.prompt().warning(
            QStringLiteral("设置文件写入失败：%1\n新的设置已在本次运行中生效，退出系统时会再保存一次。")
                .arg(result.saveError));
    if (result.restartNeeded)
        m_context.prompt().information(
            QStringLiteral("端口已保存。通信服务仍在使用原来的端口，请重新启动本系统，新的端口才会生效。"));
    accept();
}

void OpenPortsAndAddress(const DeskContext& context, QWidget* parent, const QString& settingsPath)
{
    TFormIPDefault window(context, settingsPath, parent);
    window.exec();
}

void TFormIPDefault::closeRefused()
{
    m_panel->requestStop();
}

} // namespace desk
