#include "LevelGate.h"

#include <QVariant>
#include <QWidget>

namespace desk {

namespace {
// The control's own tooltip, and the one the gate last set: a tooltip that
// differs from the latter was set by the window since and becomes the own.
constexpr const char* kOwnTip = "deskOwnToolTip";
constexpr const char* kGateTip = "deskGateToolTip";
} // namespace

void ApplyLevelGate(QWidget* control, bool open, int signedInLevel)
{
    if (!control)
        return;
    const QVariant gateTip = control->property(kGateTip);
    if (!gateTip.isValid() || gateTip.toString() != control->toolTip())
        control->setProperty(kOwnTip, control->toolTip());
    const QString own = control->property(kOwnTip).toString();
    const QString why = kLevelGateText.arg(signedInLevel);
    const QString tip = open ? own : (own.isEmpty() ? why : own + QLatin1Char('\n') + why);
    control->setEnabled(open);
    control->setToolTip(tip);
    control->setProperty(kGateTip, tip);
}

} // namespace desk
