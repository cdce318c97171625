#include "shell/DataLocation.h"
#include "shell/StationOptions.h"
#include "shell/ui/FormMain.h"
#include "shell/ui/LogonSignIn.h"
#include "shell/ui/MessageBoxPrompt.h"
#include "shell/ui/SingleInstance.h"
#include "shell/ui/StationRuntime.h"
#include "widgets/StationIcon.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("buildingdesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DESK_VERSION));
    desk::LoadStandardTranslations(&app);
    // Every window, box and dialog carries the station's icon.
    QApplication::setWindowIcon(desk::StationIcon());

    desk::SingleInstance instance;
    if (!instance.tryAcquire()) {
        instance.notifyRunning();
        return 0;
    }

    desk::MessageBoxPrompt boxes(desk::TFormMain1::kCaption);
    desk::installPrompt(&boxes);

    const auto location = desk::DataLocation::choose(QCoreApplication::applicationDirPath());
    location.createDirectories();
    desk::LogonSignIn logon;
    desk::StationSetup setup;
    setup.dataDirectory = location.directory();
    setup.signIn = &logon;
    setup.defaultPassword = desk::LoadStationOptions(location.optionsFile()).defaultPassword;

    desk::StationRuntime runtime(setup);
    if (!runtime.create()) {
        desk::prompt().error(runtime.errorText());
        return 1;
    }
    desk::TFormMain1 window(runtime);
    // Sign-in opens before the main window shows, on the screen's middle;
    // sign-out opens over the main window it closes.
    logon.setParent(&window);
    QObject::connect(&instance, &desk::SingleInstance::raiseRequested, &window, &desk::TFormMain1::bringToFront);
    if (!window.start())
        return 0;
    window.show();
    const int code = app.exec();
    desk::installPrompt(nullptr);
    return code;
}
