#include "EnterMovesOn.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QWidget>

namespace desk {

EnterMovesOn::EnterMovesOn(QWidgetList boxes, std::function<void()> last, QObject* parent)
    : QObject(parent)
    , m_boxes(std::move(boxes))
    , m_last(std::move(last))
{
    for (QWidget* box : m_boxes)
        box->installEventFilter(this);
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    const qsizetype at = m_boxes.indexOf(qobject_cast<QWidget*>(watched));
    if (at < 0)
        return false;
    // A spin box takes what was typed before the focus moves on.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched))
        spin->interpretText();
    for (qsizetype next = at + 1; next < m_boxes.size(); ++next) {
        QWidget* box = m_boxes.at(next);
        if (box->isVisible() && box->isEnabled()) {
            box->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (m_last)
        m_last();
    return true;
}

} // namespace desk
