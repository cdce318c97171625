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
    , m_grant([&pacer](int ms) { return pacer.grant(ms); })
{
    m_firmware = makeTransferThread(TransferKind::Firmware);
    m_upload = makeTransferThread(TransferKind::Upload);
}

TransferThread* DialogFlows::makeTransferThread(TransferKind kind)
{
    auto* thread = new TransferThread(this);
    thread->setWaitGrant(m_grant);
    if (kind == TransferKind::Firmware)
        connect(thread, &TransferThread::finished, this, [this] { m_host.setUpgradeIdle(true); });
    else
        connect(thread, &TransferThread::finished, this, [this] { m_host.setUploadIdle(true); });
    return thread;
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
    if (!m_resetArmed)
        m_resetArmed = m_commands.armFactoryReset();
    return m_resetArmed;
}

void DialogFlows::factoryReset()
{
    // The reset reaches every converter on the network: without the two
    // answers of the gate nothing is asked and nothing is sent.
    if (!m_resetArmed)
        return;
    m_commands.factoryReset();
}

bool DialogFlows::confirmClose()
{
    const bool upgrading = m_firmware->isRunning();
    if (!upgrading && !m_upload->isRunning())
        return true;
    const QString text = upgrading
        ? QStringLiteral("固件升级正在进行中！现在关闭将中断升级，目标设备可能只收到部分固件。\r\n请问是否仍要关闭？")
        : QStringLiteral("地址表上传正在进行中！现在关闭将中断上传。\r\n请问是否仍要关闭？");
    const BoxRequest question { BoxIcon::Warning, BoxButtons::YesNo, QStringLiteral("信息："), text, BoxAnswer::No };
    if (m_prompt.ask(question) != BoxAnswer::Yes)
        return false;
    cancelTransfers();
    return true;
}

void DialogFlows::cancelTransfers()
{
    // A transfer thread cancels its worker and waits for it when it goes;
    // a fresh one takes its place for the next transfer.
    if (m_firmware->isRunning()) {
        delete m_firmware;
        m_firmware = makeTransferThread(TransferKind::Firmware);
        m_host.setUpgradeIdle(true);
    }
    if (m_upload->isRunning()) {
        delete m_upload;
        m_upload = makeTransferThread(TransferKind::Upload);
        m_host.setUploadIdle(true);
    }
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
    m_host.setUploadProgress(0);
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
    thread.start(request, [this, kind, target](const TransferEvent& e) { onTransferEvent(kind, target, e); });
}

void DialogFlows::onTransferEvent(TransferKind kind, const QString& targetIp, const TransferEvent& event)
{
    for (const QString& line : event.logLines)
        m_host.appendLog(line);
    // Each transfer moves its own bar, so an upload never moves the
    // upgrade's while both run.
    if (event.progress >= 0) {
        if (kind == TransferKind::Firmware)
            m_host.setProgress(event.progress);
        else
            m_host.setUploadProgress(event.progress);
    }
    if (!event.boxText.isEmpty())
        m_prompt.inform(event.boxTitle, event.boxText);
    if (event.code == TransferCode::FirmwareDone && m_host.fields().rebootAfterUpgrade)
        m_commands.reboot(targetIp);
    else if (event.code == TransferCode::UploadDone)
        m_commands.loadAddressTable(targetIp, true);
}

} // namespace brindle
