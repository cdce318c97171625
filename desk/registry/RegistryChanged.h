#pragma once

#include <QObject>

namespace desk {

// Told after every change that the register operations write, so that what
// the station keeps from the registers (the main window's door-host list,
// the forwarding service's routes) follows at once instead of at the next
// start.
class RegistryChanged final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistryChanged)

public:
    explicit RegistryChanged(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

signals:
    // A door host was added, changed or deleted.
    void doorHostsChanged();
    // The converter table was rewritten or a remark changed.
    void convertersChanged();
};

} // namespace desk
