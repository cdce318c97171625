/*
 * A label that is painted in two given colours and turns a double click into a signal, which it
 * then accepts so the parent does not receive it.
 */
#include "StatusPane.h"

#include <QMouseEvent>

namespace desk {

StatusPane::StatusPane(const QString& objectName, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(56);
    setAutoFillBackground(true);
}

void StatusPane::setColours(const QColor& background, const QColor& text)
{
    m_background = background;
    m_text = text;
    // name() gives "#rrggbb", so transparency is not painted, although the stored colours keep it.
    setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; font-weight: bold; padding: 1px 6px; }")
                      .arg(background.name(), text.name()));
}

void StatusPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    event->accept();
}

} // namespace desk
