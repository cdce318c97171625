#include "SysToolsOpeners.h"

#include "FormSysTools.h"
#include "FormSystemOption.h"

#include "context/DeskContext.h"
#include "directory/ui/OpenDirectory.h"
#include "operators/Operators.h"
#include "operators/ui/FormOperator.h"
#include "operators/ui/FromUpdatePW.h"
#include "registry/ui/FormDoorIP.h"
#include "registry/ui/FormIPDefault.h"
#include "registry/ui/FrmSwitchIP.h"
#include "station/StationRuntime.h"

#include <QCoreApplication>

namespace desk {

void WireSysTools(TformSysTools& tools, StationRuntime& runtime)
{
    const DeskContext* context = runtime.context();
    if (!context)
        return;
    QWidget* parent = &tools;
    const int level = context->signedIn.OptLevel;
    tools.setOpener(SysToolButton::Options, [context, &runtime, parent, level] {
        TFormSystemOption window(*context, level, parent);
        window.setDefaultPasswordSaver([&runtime](const QString& password, QString* error) {
            return runtime.saveDefaultPassword(password, error);
        });
        window.setBackupDirectory(runtime.location().saveDirectory());
        QObject::connect(&window, &TFormSystemOption::initialised, &runtime, &StationRuntime::databaseReplaced);
        window.exec();
        // "确定" or "取消": the interface the record names is the one in use.
        runtime.applyInterfaceChoice();
    });
    tools.setOpener(SysToolButton::DoorHosts, [context, parent] {
        TFormDoorIP window(*context, parent);
        window.exec();
    });
    tools.setOpener(SysToolButton::Converters, [context, parent, level] {
        TfrmSwitchIP window(*context, level, false, parent);
        window.exec();
    });
    tools.setOpener(SysToolButton::Operators, [context, parent] { OpenOperators(*context, parent); });
    tools.setOpener(SysToolButton::Password, [context, parent] { OpenPasswordChange(*context, parent); });
    tools.setOpener(SysToolButton::Residents, [context, parent] { OpenResidents(*context, parent); });
    // "确定" saves the settings file at once, not only at close.
    tools.setOpener(SysToolButton::Ports,
        [context, parent, &runtime] { OpenPortsAndAddress(*context, parent, runtime.settingsPath()); });
}

void OpenSysTools(StationRuntime& runtime, QWidget* parent)
{
    const DeskContext* context = runtime.context();
    if (!context)
        return;
    TformSysTools tools(*context, context->signedIn.OptLevel, QCoreApplication::applicationDirPath(), parent);
    WireSysTools(tools, runtime);
    tools.exec();
}

} // namespace desk
