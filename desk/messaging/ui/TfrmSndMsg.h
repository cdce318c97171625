#pragma once

#include "messaging/NoticePages.h"
#include "messaging/NoticeRun.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace desk {

struct DeskContext;

// The notice composer: three pages of six lines for the display of one door
// host or of all of them, the door-host list with its "已下载" marks and the
// history of publications. Both notice windows host it over the one draft
// the main window keeps, so the pages stay between openings.
class TfrmSndMsg final : public QWidget, private NoticeObserver {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSndMsg)

public:
    static inline const QString kBusyText = QStringLiteral("系统正在工作, 请挂机后再关机.");
    static inline const QString kReplacedText
        = QStringLiteral("请注意：门口主机不能显示的字符已用“？”代替，其余照常发布");

    TfrmSndMsg(const DeskContext& context, NoticeDraft& draft, QWidget* parent = nullptr);
    ~TfrmSndMsg() override;

    // Refreshes the door-host list and the history and shows the draft.
    void enter();
    // Puts the memo and the boxes back into the draft.
    void leave();
    bool publishing() const { return m_publishing; }

private:
    void buildLayout();
    void loadDoors();
    void loadHistory();
    void showPage(int page);
    // Stores the memo into the page shown; false when lines were dropped.
    void storeMemo();
    void setPublishing(bool on);
    bool claimTarget(NoticeTarget* target);

    void onTabChanged(int index);
    void onHostPressed(int row);
    void onHistoryDoubleClicked(int row);
    void onSend();
    void onStop();
    void onClear();
    void onTick();
    // What the display will show of the memo: the date and the six lines
    // as they go out, cut and replaced.
    void updatePreview();

    // NoticeObserver
    void pageStarted(int page) override;
    void frameSent(const NoticeFrameInfo& frame) override;
    void historyFailed(const QString& error) override;
    void historyWritten() override;
    bool stopRequested() override;

    const DeskContext& m_context;
    NoticeDraft& m_draft;
    int m_shownPage = 1;
    bool m_publishing = false;
    bool m_stop = false;
    QList<NoticeHistoryRow> m_history;

    QTabWidget* m_pages = nullptr;
    QTableWidget* m_dbgrdh1 = nullptr;
    QTableWidget* m_dbgrdh2 = nullptr;
    QLineEdit* m_edtDongHao = nullptr;
    QLineEdit* m_edtDanYuanHao = nullptr;
    QCheckBox* m_chkMessageAll = nullptr;
    QCheckBox* m_chkSendAll = nullptr;
    QLabel* m_pnlDateTime = nullptr;
    QTabBar* m_ts1 = nullptr;
    QLabel* m_lblPage = nullptr;
    QPlainTextEdit* m_mmo1 = nullptr;
    QLabel* m_lblPreview = nullptr;
    QWidget* m_pnlProcess = nullptr;
    QLabel* m_lbl2 = nullptr;
    QProgressBar* m_rzprgrsbr1 = nullptr;
    QPushButton* m_rzbtbtnSend = nullptr;
    QPushButton* m_rzbtbtnStop = nullptr;
    QPushButton* m_rzbtbtnClear = nullptr;
    QTimer* m_tmr1 = nullptr;
};

} // namespace desk
