#pragma once

#include "DialogFlows.h"
#include "LogBook.h"

#include "core/Frame.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QModelIndex;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QSplitter;
class QTableView;
class QTimer;

namespace brindle {

class Clock;
class Pacer;
class Prompt;
class DeviceListModel;
class Discovery;

// The seams the dialog runs through. Null members get the real ones
// (message boxes, the system clock, unshortened waits).
struct DialogServices {
    Prompt* prompt = nullptr;
    Clock* clock = nullptr;
    Pacer* pacer = nullptr;
    // Where the window's size and place are kept (and the maker's); null:
    // the user's own settings of the tool.
    QSettings* settings = nullptr;
    // Where the converters are reached (tests may move the ports).
    Endpoints endpoints;
};

// The tool's one dialog: the device list fed by discovery, the command
// buttons, the transfers and the log pane. Controls carry the object names
// "IDC_<id>" of their dialog IDs.
class CBrindleDlg final : public QDialog, private DialogHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBrindleDlg)

public:
    explicit CBrindleDlg(const DialogServices& services = {}, QWidget* parent = nullptr);
    ~CBrindleDlg() override;

    // One line into the log pane 1011 (see LogBook for the format).
    void AppendLog(const QString& message);
    void ClearLog();
    // The discovery tick, run by the one-second timer; public so that tests
    // can drive it without waiting.
    void OnTimer();
    DeviceListModel* deviceModel() const { return m_model; }
    const LogBook& logBook() const { return m_log; }
    DialogFlows& flows() { return *m_flows; }
    Discovery& discovery() { return *m_discovery; }

    // Closing asks first while a transfer runs (see DialogFlows::confirmClose).
    void reject() override;
    void done(int result) override;

protected:
    // Escape closes the idle dialog and does nothing while a transfer runs:
    // a converter left with half a firmware is the worst this tool can do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // DialogHost
    DialogFields fields() const override;
    void setIpField(const QString& text) override;
    void appendLog(const QString& message) override { AppendLog(message); }
    void clearLog() override { ClearLog(); }
    void setProgress(int position) override;
    void setUploadProgress(int position) override;
    void setUpgradeIdle(bool idle) override;
    void setUploadIdle(bool idle) override;

    void buildControls();
    void setDefaults();
    void connectControls();
    void onRowClicked();
    void onCurrentRowChanged(const QModelIndex& current);
    void onRowsAboutToGo(int first, int last);
    void onArmToggled(bool checked);
    void showArmState();
    void chooseFile(QLineEdit* edit);
    void openAddressTableMaker();

    Prompt* m_prompt = nullptr;
    Clock* m_clock = nullptr;
    Pacer* m_pacer = nullptr;
    QSettings* m_settings = nullptr;
    struct Owned;
    std::unique_ptr<Owned> m_owned;

    LogBook m_log;
    DeviceListModel* m_model = nullptr;
    DialogFlows* m_flows = nullptr;
    Discovery* m_discovery = nullptr;
    QTimer* m_timer = nullptr;

    QTableView* m_list = nullptr;
    QLineEdit* m_target = nullptr;
    QPushButton* m_test = nullptr;
    QCheckBox* m_arm = nullptr;
    QPushButton* m_reset = nullptr;
    QLineEdit* m_mac = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_alias = nullptr;
    QCheckBox* m_autoScroll = nullptr;
    QCheckBox* m_autoIncrement = nullptr;
    QCheckBox* m_rebootAfterSet = nullptr;
    QPushButton* m_set = nullptr;
    QComboBox* m_baud = nullptr;
    QPushButton* m_setBaud = nullptr;
    QLineEdit* m_tableFile = nullptr;
    QPushButton* m_chooseTable = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_deleteTable = nullptr;
    QPushButton* m_makeTable = nullptr;
    QLineEdit* m_firmwareFile = nullptr;
    QPushButton* m_openFirmware = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_rebootAfterUpgrade = nullptr;
    QPushButton* m_upgrade = nullptr;
    QProgressBar* m_uploadProgress = nullptr;
    QPlainTextEdit* m_logPane = nullptr;
    QSplitter* m_splitter = nullptr;
};

} // namespace brindle
