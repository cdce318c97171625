#pragma once

#include "messaging/NoticePages.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;

namespace desk {

class DownloadPanel;
class RefreshCoalescer;
class StationRuntime;
class StatusPane;
class SwipeListModel;
class SwipeStationChoice;

// The station's main window: header with the network reset, the live swipe
// list, the door-host list, the device trace memo and the status bar. It is
// the view of a StationRuntime, which runs the start-up and close steps.
class TFormMain1 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMain1)

public:
    static inline const QString kCaption = QStringLiteral("智能楼宇联网管理系统");
    static constexpr int kStatusPanels = 10;
    // Lines the device-trace memo keeps; older ones drop off the top.
    static constexpr int kMemoLines = 2000;
    // The blacklist question comes this long after the window is shown.
    static constexpr int kBlacklistPromptMs = 2000;
    static inline const QString kBlacklistQuestion = QStringLiteral("需要下载黑名单卡吗？");
    static inline const QString kBlacklistCaption = QStringLiteral("下传黑名单卡");
    static inline const QString kNoBlacklistText = QStringLiteral("没有需要下传的黑名单卡");

    explicit TFormMain1(StationRuntime& runtime, QWidget* parent = nullptr);
    ~TFormMain1() override;

    // Signs in and begins the session; false when sign-in failed (the
    // program ends without showing the window).
    bool start();

    // Brings the window to the front (a later start asked for it).
    void bringToFront();

    QLabel* statusPanel(int index) const { return m_panels.at(static_cast<size_t>(index)); }
    // What the operator must know about and no box shows any longer: swipes
    // kept in memory because the database refused them, a log that cannot be
    // written. Empty and hidden while all is well.
    QLabel* alertPanel() const { return m_alert; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    void buildStatusBar();
    void showInterfacePane();
    void onSwipeStoreState(int unstored, int failures);
    void showAlerts();
    void applySignedIn();
    void applyStationName();
    void refreshSwipeList();
    void resetMemo(const QStringList& lines);
    void addTraceLine(const QString& line);
    void flushMemo();
    void refreshDoorList();
    void releaseModels();
    void onNetworkReset();
    void onCheckModeDoubleClick();
    void onZhuHuXinXi();
    QWidget* buildBottomBar(QWidget* parent);
    void onBlacklistPrompt();
    void onBlacklistDownload();
    void onCardPanel();
    void onDoorHosts();
    void onNoticeWindow();
    void onNoticeHost();

    StationRuntime& m_runtime;
    QLabel* m_img2 = nullptr;
    QLabel* m_titleCaption = nullptr;
    QLabel* m_lblVersion = nullptr;
    QPushButton* m_btn3 = nullptr;
    QPushButton* m_btnZhuHuXinXi = nullptr;
    QPushButton* m_btnCardPanel = nullptr;
    QPushButton* m_btnDoorIP = nullptr;
    // Notices: both windows compose over this one draft, so the pages stay
    // for the whole run.
    QPushButton* m_btnMyMessage = nullptr;
    QPushButton* m_btnFuncMessage = nullptr;
    NoticeDraft m_noticeDraft;
    QPushButton* m_btnSysTools = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableView* m_swipeView = nullptr;
    SwipeListModel* m_swipeModel = nullptr;
    SwipeStationChoice* m_swipeStations = nullptr;
    RefreshCoalescer* m_listRefresh = nullptr;
    RefreshCoalescer* m_memoRefresh = nullptr;
    QStringList m_memoPending;
    bool m_columnsSized = false;
    QTableWidget* m_doorHosts = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    StatusPane* m_rzstspn1 = nullptr;
    StatusPane* m_rzstspn2 = nullptr;
    std::array<QLabel*, kStatusPanels> m_panels {};
    QLabel* m_alert = nullptr;
    QPushButton* m_rzbtbtn13 = nullptr;
    DownloadPanel* m_blacklistPanel = nullptr;
    QTimer* m_tmr6 = nullptr;
    int m_unstoredSwipes = 0;
    int m_storeFailures = 0;
    bool m_closed = false;
};

} // namespace desk
