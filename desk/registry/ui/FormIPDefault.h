#pragma once

#include "registry/DoorHosts.h"
#include "shell/SystemInfo.h"

#include "widgets/WorkDialog.h"
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace desk {

struct DeskContext;
class DownloadPanel;

// "IP": the station's network settings and the push of the management
// address to the door hosts.
//
// The tab "更新主机的管理机IP" (shown first) pushes command 0x76 with the
// management address to every door host or to the one named, through the
// download engine, with progress and a stop; hosts without a converter are
// named afterwards, never sent to. The tab "UPD端口配置" edits the management
// address (all four octets of its own setting), the first three octets of
// the converters' network (kept apart from the management address: the
// office PC and the converters may sit in different subnets) and the two
// UDP ports. "确定" refuses ports outside 1-65535 or equal for both
// directions, moves the running forwarding service to changed ports (or says
// that a restart is needed) and saves the settings file when `settingsPath`
// names an existing one.
class TFormIPDefault final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormIPDefault)

public:
    static inline const QString kCaption = QStringLiteral("IP");

    TFormIPDefault(const DeskContext& context, const QString& settingsPath = {}, QWidget* parent = nullptr);
    ~TFormIPDefault() override;

    bool pushRunning() const { return m_running; }

protected:
    bool busy() const override { return m_running; }
    // Closing while the push runs stops it after the host being served.
    void closeRefused() override;

private:
    void build();
    QWidget* buildPushTab();
    QWidget* buildPortsTab();
    void loadHosts();
    void showManagementAddress();
    IpOctets managementFromBoxes() const;
    void onGridRowChanged(int row);
    void onDownload();
    void onOk();

    const DeskContext& m_context;
    QString m_settingsPath;
    DoorList m_hosts;
    bool m_running = false;

    QTabWidget* m_tabs = nullptr;
    QList<QSpinBox*> m_seIP;
    QList<QSpinBox*> m_seSwitchIP;
    QLineEdit* m_edt5 = nullptr;
    QLineEdit* m_edt6 = nullptr;
    QLabel* m_pane = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QRadioButton* m_rbAll = nullptr;
    QRadioButton* m_rbOne = nullptr;
    QLineEdit* m_edtDongHao = nullptr;
    QLineEdit* m_edtDanYuanHao = nullptr;
    QPushButton* m_btnDownload = nullptr;
    QPushButton* m_btnOk = nullptr;
    DownloadPanel* m_panel = nullptr;
    QLabel* m_result = nullptr;
};

// Opens "IP" modally over `parent` (the tools menu's button). `settingsPath`
// is the station's settings file, saved on "确定" when it exists.
void OpenPortsAndAddress(const DeskContext& context, QWidget* parent, const QString& settingsPath = {});

} // namespace desk
