#pragma once

class QWidget;
class QString;

namespace desk::testkit {

// Writes `window` as <name>.png into the folder named by DESK_SHOTS_DIR, when
// that variable is set (scripts/window-shots.sh sets it); otherwise does
// nothing. Window tests call it once their window shows its sample rows, so
// the operator's guide and the docs show the real windows.
void saveWindowShot(QWidget& window, const QString& name);

} // namespace desk::testkit
