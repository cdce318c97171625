#pragma once

#include "Prompt.h"

#include "core/Commands.h"
#include "core/Transfer.h"

#include <QObject>

namespace brindle {

class Pacer;

// The field texts and check marks of the dialog, read afresh for every command.
struct DialogFields {
    QString target; // 1001
    NetworkFields network; // 1004, 1003, 1006, 1008, 1020
    QString baud; // 1030
    QString tableFile; // 1024
    QString firmwareFile; // 1013
    bool rebootAfterSet = false; // 1022
    bool autoIncrement = false; // 1019
    bool rebootAfterUpgrade = false; // 1021
};

// What the flows need of the dialog's controls.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual DialogFields fields() const = 0;
    virtual void setIpField(const QString& text) = 0; // 1003
    virtual void appendLog(const QString& message) = 0;
    virtual void clearLog() = 0;
    virtual void setProgress(int position) = 0; // 1012, the firmware upgrade
    // The upload's own bar. Fed by the upload events' progress; the transfer
    // core reports none for uploads yet, so it stays at 0 until it does.
    virtual void setUploadProgress(int position) = 0;
    // While an upgrade runs, 1010 and the device list are disabled.
    virtual void setUpgradeIdle(bool idle) = 0;
    // While an upload runs, 1026 is disabled.
    virtual void setUploadIdle(bool idle) = 0;
};

// The buttons of the dialog, apart from its widgets: the command flows run
// on the dialog thread and wait for their replies; the two transfers run on
// worker threads whose events come back to the dialog thread.
class DialogFlows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogFlows)

public:
    DialogFlows(
        DialogHost& host, Prompt& prompt, Pacer& pacer, const Endpoints& endpoints = {}, QObject* parent = nullptr);
    ~DialogFlows() override;

    void test(); // 1018
    void networkSettings(); // 1017
    void deleteAddressTable(); // 1027
    void setBaudRate(); // 1031
    // The global reset's gate (1029 arms 1028). Only two Yes answers arm it;
    // the dialog shows the state, whichever way the box was checked.
    bool armFactoryReset();
    void disarmFactoryReset() { m_resetArmed = false; }
    bool factoryResetArmed() const { return m_resetArmed; }
    void factoryReset(); // 1028; nothing while disarmed
    void upgrade(); // 1010
    void upload(); // 1026

    bool upgradeRunning() const { return m_firmware->isRunning(); }
    bool uploadRunning() const { return m_upload->isRunning(); }
    // Whether the dialog may close: always while nothing is sent; during a
    // transfer only after a question that defaults to No. A Yes cancels the
    // running transfers.
    bool confirmClose();
    // Stops both transfers and waits for their workers to end.
    void cancelTransfers();
    Commands& commands() { return m_commands; }

private:
    void onTransferEvent(TransferKind kind, const QString& targetIp, const TransferEvent& event);
    TransferThread* makeTransferThread(TransferKind kind);
    bool checkTransferTarget(const QString& targetIp);
    // Empties the log pane and starts one transfer of `file` to `target`.
    void startTransfer(TransferThread& thread, TransferKind kind, const QString& target, const QString& file);

    DialogHost& m_host;
    Prompt& m_prompt;
    Endpoints m_endpoints;
    Commands m_commands;
    WaitGrant m_grant;
    TransferThread* m_firmware = nullptr;
    TransferThread* m_upload = nullptr;
    bool m_resetArmed = false;
};

} // namespace brindle
