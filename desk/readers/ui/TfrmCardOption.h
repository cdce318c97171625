#pragma once

#include "widgets/WorkDialog.h"
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

struct DeskContext;

// "测试用户卡": whether a door host's networked card reader answers
// ("连接测试", command 0x7B) and whether it holds a card ("卡状态测试", 0x7C).
class TfrmCardOption final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCardOption)

public:
    static inline const QString kCaption = QStringLiteral("测试用户卡");

    enum class PaneLook { Unknown, Good, Bad };

    // The card panel passes the building and unit of its node and, for a
    // card holder's node, the card number (else empty).
    TfrmCardOption(const DeskContext& context, const QString& building, const QString& unit, const QString& cardId,
        QWidget* parent = nullptr);
    ~TfrmCardOption() override;

    bool running() const { return m_running; }
    // The look a status pane has now.
    static PaneLook lookOf(const QLabel* pane);

protected:
    bool busy() const override { return m_running; }

private:
    void connectionTest();
    void cardStatusTest();
    void setSwipeInput(bool on);
    void takeSwipe();
    void paint(QLabel* pane, PaneLook look, const QString& text);
    void resetPanes();
    void refocus();
    void setBusy(bool busy);

    const DeskContext& m_context;
    QLineEdit* m_card = nullptr;
    QLineEdit* m_dongHao = nullptr;
    QLineEdit* m_danYuan = nullptr;
    QCheckBox* m_swipe = nullptr;
    QLineEdit* m_swipeBox = nullptr;
    QLabel* m_swipePrompt = nullptr;
    QLabel* m_commPane = nullptr;
    QLabel* m_cardPane = nullptr;
    QPushButton* m_connTest = nullptr;
    QPushButton* m_cardTest = nullptr;
    QPushButton* m_back = nullptr;
    bool m_running = false;
};

} // namespace desk
