/*
 * Passes the key that ends an entry to enter(), which parses the trimmed text and either rewrites
 * the box and emits the number or warns.
 */
#include "CardNumberEdit.h"

#include "shell/Prompt.h"

#include <QKeyEvent>

namespace desk {

CardNumberEdit::CardNumberEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(20);
    setToolTip(QStringLiteral("输入卡号后按回车；不足10位时自动补零"));
}

bool CardNumberEdit::enter()
{
    const std::optional<CardNumber> card = CardNumber::parse(text().trimmed());
    if (!card) {
        prompt().warning(kBadCardEntryText);
        return false;
    }
    setText(card->text());
    emit cardEntered(*card);
    return true;
}

void CardNumberEdit::keyPressEvent(QKeyEvent* event)
{
    // Readers that type the number end it with Enter or a line feed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->text() == QStringLiteral("\n")) {
        // The event is accepted even when the number is refused, so Enter does not travel on to a
        // surrounding dialog.
        enter();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace desk
