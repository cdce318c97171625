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
    virtual void setProgress(int position) = 0; // 1012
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
    bool armFactoryReset(); // checking 1029; true enables 1028
    void factoryReset(); // 1028
    void upgrade(); // 1010
    void upload(); // 1026

    bool upgradeRunning() const { return m_firmware->isRunning(); }
    bool uploadRunning() const { return m_upload->isRunning(); }
    Commands& commands() { return m_commands; }

signals:
    // The upload's progress, 0-100: 0 when it connects, rising as the
    // address table's bytes leave, 100 when the converter reports success,
    // 0 when the upload fails. The firmware's progress goes to bar 1012
    // through DialogHost::setProgress.
    void uploadProgress(int position);

private:
    void onTransferEvent(const QString& targetIp, const TransferEvent& event);
    bool checkTransferTarget(const QString& targetIp);
    // Empties the log pane and starts one transfer of `file` to `target`.
    void startTransfer(TransferThread& thread, TransferKind kind, const QString& target, const QString& file);

    DialogHost& m_host;
    Prompt& m_prompt;
    Endpoints m_endpoints;
    Commands m_commands;
    TransferThread* m_firmware;
    TransferThread* m_upload;
};

} // namespace brindle
