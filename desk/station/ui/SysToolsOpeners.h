#pragma once

class QWidget;

namespace desk {

class StationRuntime;
class TformSysTools;

// Gives the tools menu the windows the station has: the system options
// (with the default password's saver, and the interface choice applied to
// the pane and the serial port once it closes), the door-host and converter
// registers. Buttons whose windows the station does not have yet stay
// disabled.
void WireSysTools(TformSysTools& tools, StationRuntime& runtime);

// The main window's "系统工具": opens the tools menu modally over `parent`.
void OpenSysTools(StationRuntime& runtime, QWidget* parent);

} // namespace desk
