#pragma once

#include <QString>

class QWidget;

namespace desk {

// The tooltip a control shows while the signed-in operator's level keeps it
// closed, so a disabled button says why instead of just being grey.
inline const QString kLevelGateText = QStringLiteral("需要级别3以上的操作员才能使用（当前操作员级别 %1）");

// Enables `control` when `open`; otherwise disables it and adds the reason
// to its own tooltip. The control's first tooltip is kept and shown again
// when it opens, so the gate can be applied any number of times.
void ApplyLevelGate(QWidget* control, bool open, int signedInLevel);

} // namespace desk
