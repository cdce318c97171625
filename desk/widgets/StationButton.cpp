#include "StationButton.h"

#include <QPushButton>

namespace desk {

QPushButton* MakeButton(const QString& name, const QString& caption, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    button->setAccessibleName(caption.simplified());
    button->setAutoDefault(false);
    return button;
}

} // namespace desk
