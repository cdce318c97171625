#pragma once

#include <QObject>
#include <QWidgetList>

#include <functional>

namespace desk {

// Enter in one of the boxes moves to the next; Enter in the last one runs
// `last` (the register's "执行" while it is offered), so the fields are
// filled from the keyboard alone and Enter never acts twice.
class EnterMovesOn final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnterMovesOn)

public:
    EnterMovesOn(QWidgetList boxes, std::function<void()> last, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidgetList m_boxes;
    std::function<void()> m_last;
};

} // namespace desk
