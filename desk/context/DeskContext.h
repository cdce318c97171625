#pragma once

#include "ConsoleWork.h"

#include "shell/Clock.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"

namespace desk {

class AckWait;
class DeviceLink;
class RegistryChanged;
class TDataModule1;
class TssnRWLogFile;
class SystemInfo;
struct SignedInOperator;
struct StationOptions;

// What every window of the station works with, built once by the runtime
// after sign-in and handed to each window it opens. A window reaches the
// database, the devices, the logs and the settings only through it, never
// through the runtime, so it can be built in a test from a scratch database
// and a fake link alone.
//
// The prompt, clock and pacer are the installed seams, read at each call:
// a test that installs its own for a while is seen by every window, and no
// window keeps a seam that has been taken away.
struct DeskContext {
    TDataModule1& data;
    DeviceLink& link;
    // The one acknowledged wait of the station: download runs hand it to the
    // download engine.
    AckWait& ackWait;
    TssnRWLogFile& operationLog;
    TssnRWLogFile& debugLog;
    SystemInfo& settings;
    const StationOptions& options;
    const SignedInOperator& signedIn;
    // A window that talks to the devices begins its run here first.
    ConsoleWork& work;
    // Told by the register windows after every change they write, so that
    // the routes and the main window's door-host list follow at once.
    RegistryChanged& registryChanged;

    Prompt& prompt() const { return desk::prompt(); }
    const Clock& clock() const { return desk::clock(); }
    Pacer& pacer() const { return desk::pacer(); }
};

} // namespace desk
