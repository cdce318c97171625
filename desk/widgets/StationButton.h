#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace desk {

// A push button as the station's windows make them: its object name (tests
// and readers find it by that), its tooltip when it has one, its caption as
// the accessible name, and never the dialog's default button, so that Enter
// in a box never presses it.
QPushButton* MakeButton(const QString& name, const QString& caption, const QString& tip, QWidget* parent);

} // namespace desk
