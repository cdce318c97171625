#include "DialogFlows.h"

#include "Seams.h"

namespace brindle {

namespace {

Host makeHost(DialogHost& host, Prompt& prompt)
{
    Host h;
    h.appendLog = [&host](const QString& m) { host.appendLog(m); };
    h.clearLog = [&host] { host.clearLog(); };
    h.ask = [&prompt](const BoxRequest& request) { return prompt.ask(request); };
    return h;
}

} // namespace

DialogFlows::DialogFlows(DialogHost& host, Prompt& prompt, Pacer& pacer, const Endpoints& endpoints, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_prompt(prompt)
    , m_endpoints(endpoints)
    , m_commands(makeHost(host, prompt), endpoints, [&pacer](int ms) { return pacer.grant(ms); })
    , m_firmware(new TransferThread(this))
    , m_upload(new TransferThread(this))
{
    const WaitGrant grant = [&pacer](int ms) { return pacer.grant(ms); };
    m_firmware->setWaitGrant(grant);
    m_upload->setWaitGrant(grant);
    connect(m_firmware, &TransferThread::finished, this, [this] { m_host.setUpgradeIdle(true); });
    connect(m_upload, &TransferThread::finished, this, [this] { m_host.setUploadIdle(true); });
}

DialogFlows::~DialogFlows()
{
    // A running transfer hands its events to this object; let both end first.
    delete m_firmware;
    delete m_upload;
}

void DialogFlows::test()
{
    m_commands.test(m_host.fields().target);
}

void DialogFlows::networkSettings()
{
    const DialogFields f = m_host.fields();
    const auto outcome = m_commands.networkSettings(f.target, f.network, f.rebootAfterSet, f.autoIncrement);
    if (outcome.newIp)
        m_host.setIpField(*outcome.newIp);
}

void DialogFlows::deleteAddressTable()
{
    m_commands.deleteAddressTable(m_host.fields().target);
}

void DialogFlows::setBaudRate()
{
    const DialogFields f = m_host.fields();
    m_commands.setBaudRate(f.target, f.baud);
}

bool DialogFlows::armFactoryReset()
{
    return m_commands.armFactoryReset();
}

void DialogFlows::factoryReset()
{
    m_commands.factoryReset();
}

bool DialogFlows::checkTransferTarget(const QString& targetIp)
{
    if (IsValidIpv4(targetIp))
        return true;
    m_prompt.inform(QStringLiteral("信息"), QStringLiteral("请输入正确的【目标IP地址】！"));
    return false;
}

void DialogFlows::upgrade()
{
    const DialogFields f = m_host.fields();
    if (!checkTransferTarget(f.target))
        return;
    if (m_firmware->isRunning()) {
        m_prompt.inform(QStringLiteral("提示"), QStringLiteral("升级进行中..."));
        return;
    }
    // The list stays disabled from here to the end of the transfer, so the
    // target cannot be changed by a click meanwhile.
    m_host.setUpgradeIdle(false);
    if (f.firmwareFile.isEmpty()) {
        m_prompt.inform(QStringLiteral("提示"), QStringLiteral("请选择升级包文件！"));
        m_host.setUpgradeIdle(true);
        return;
    }
    const BoxAnswer answer = m_prompt.ask({ BoxIcon::Question, BoxButtons::YesNo, QStringLiteral("信息："),
        QStringLiteral("即将升级目标设备【%1】的固件程序！升级过程可能需要数十秒，请问是否继续？").arg(f.target) });
    if (answer != BoxAnswer::Yes) {
        m_host.setUpgradeIdle(true);
        return;
    }
    startTransfer(*m_firmware, TransferKind::Firmware, f.target, f.firmwareFile);
}

void DialogFlows::upload()
{
    const DialogFields f = m_host.fields();
    if (!checkTransferTarget(f.target))
        return;
    if (m_upload->isRunning()) {
        m_prompt.inform(QStringLiteral("提示"), QStringLiteral("上传进行中..."));
        return;
    }
    m_host.setUploadIdle(false);
    startTransfer(*m_upload, TransferKind::Upload, f.target, f.tableFile);
}

void DialogFlows::startTransfer(TransferThread& thread, TransferKind kind, const QString& target, const QString& file)
{
    m_host.clearLog();
    TransferRequest request;
    request.kind = kind;
    request.targetIp = target;
    request.localPath = file;
    request.endpoints = m_endpoints;
    thread.start(request, [this, target](const TransferEvent& e) { onTransferEvent(target, e); });
}

void DialogFlows::onTransferEvent(const QString& targetIp, const TransferEvent& event)
{
    for (const QString& line : event.logLines)
        m_host.appendLog(line);
    if (event.progress >= 0) {
        if (event.kind == TransferKind::Firmware)
            m_host.setProgress(event.progress);
        else
            emit uploadProgress(event.progress);
    }
    if (!event.boxText.isEmpty())
        m_prompt.inform(event.boxTitle, event.boxText);
    if (event.code == TransferCode::FirmwareDone && m_host.fields().rebootAfterUpgrade)
        m_commands.reboot(targetIp);
    else if (event.code == TransferCode::UploadDone)
        m_commands.loadAddressTable(targetIp, true);
}

} // namespace brindle
