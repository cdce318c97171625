#pragma once

#include "cards/CardHolderSearch.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace desk {

struct DeskContext;

// "查询用户": finds registered cards by flat, card number or holder name for
// the card window. After "返回" the card window shows the chosen search: the
// last one when it listed a card, or the one card of the selected row.
class TFormSearchUser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSearchUser)

public:
    static inline const QString kCaption = QStringLiteral("查询用户");

    explicit TFormSearchUser(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormSearchUser() override;

    std::optional<CardSearch> chosen() const { return m_pick.chosen(); }

    void done(int result) override;

private:
    void onSwipeInputToggled(bool on);
    void onSwiped();
    void onSearch();
    CardSearch conditions() const;

    const DeskContext& m_context;
    CardHolderPick m_pick;
    struct Condition {
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };
    Condition m_dongHao, m_danYuan, m_fangHao, m_cardId, m_name;
    QCheckBox* m_swipeInput = nullptr;
    QLabel* m_pnl1 = nullptr;
    QLineEdit* m_swipe = nullptr;
    QTableWidget* m_grid = nullptr;
};

} // namespace desk
