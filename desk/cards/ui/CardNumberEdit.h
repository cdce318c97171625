#pragma once

#include "cards/CardNumber.h"

#include <QLineEdit>
#include <QString>

namespace desk {

inline const QString kBadCardEntryText = QStringLiteral("操作提示：请输入正确的卡号");

// A card-number box: Enter (or a line feed from a reader) replaces the text
// by the card's 10-digit form and emits the number; text that is no card
// number gets the warning "操作提示：请输入正确的卡号" and nothing is emitted.
class CardNumberEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardNumberEdit)

public:
    explicit CardNumberEdit(QWidget* parent = nullptr);

    // Normalises the text now, as Enter does; false (and the warning) when
    // it is no card number.
    bool enter();

signals:
    void cardEntered(const desk::CardNumber& card);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace desk
