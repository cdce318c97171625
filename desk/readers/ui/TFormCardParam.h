#pragma once

#include "link/DownloadRun.h"

#include "widgets/WorkDialog.h"
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace desk {

class CardNumberEdit;
class DownloadPanel;
struct DeskContext;

// "读卡器参数": downloads a management card to add, one to delete and the
// unlock time to the door host of one building and unit.
class TFormCardParam final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormCardParam)

public:
    static inline const QString kCaption = QStringLiteral("读卡器参数");

    explicit TFormCardParam(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormCardParam() override;

    bool running() const { return m_running; }

protected:
    bool busy() const override { return m_running; }

private:
    void downloadManagementCards();
    void downloadUnlockTime();
    // Runs the steps and paints the outcome of each in lblResult.
    void run(const QList<DownloadStep>& steps, const QStringList& names);
    void setInputsEnabled(bool enabled);

    const DeskContext& m_context;
    QLineEdit* m_dongHao = nullptr;
    QLineEdit* m_danYuan = nullptr;
    CardNumberEdit* m_cardAdd = nullptr;
    CardNumberEdit* m_cardDelete = nullptr;
    QSpinBox* m_unlock = nullptr;
    QPushButton* m_downloadCards = nullptr;
    QPushButton* m_downloadUnlock = nullptr;
    DownloadPanel* m_panel = nullptr;
    QLabel* m_result = nullptr;
    bool m_running = false;
};

} // namespace desk
