#include "shell/DataLocation.h"
#include "shell/StationOptions.h"
#include "station/CopyCommand.h"
#include "station/SingleInstance.h"
#include "station/StationRuntime.h"
#include "station/ui/FormMain.h"
#include "station/ui/LogonSignIn.h"
#include "station/ui/MigrationWindow.h"
#include "widgets/MessageBoxPrompt.h"
#include "widgets/StationIcon.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

int main(int argc, char** argv)
{
    // Answered before any window system is needed: a terminal without a
    // display can ask which station is installed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("buildingdesk %s\n", DESK_VERSION);
            return 0;
        }
    }
#ifdef Q_OS_UNIX
    // Everything the station creates (database and its journal, settings,
    // options, logs, folders) is for its own account only.
    umask(077);
#endif
    // The installer's copy between the station's file and a server: no
    // window, no station started.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--copy-database") == 0) {
            QCoreApplication app(argc, argv);
            QTextStream out(stdout);
            QTextStream err(stderr);
            return desk::RunCopyDatabaseCommand(app.arguments().mid(i + 1), out, err);
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("buildingdesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DESK_VERSION));
    desk::LoadStandardTranslations(&app);
    // Every window, box and dialog carries the station's icon.
    QApplication::setWindowIcon(desk::StationIcon());

    desk::MessageBoxPrompt boxes(desk::TFormMain1::kCaption);
    desk::installPrompt(&boxes);

    const auto location = desk::DataLocation::choose(QCoreApplication::applicationDirPath());
    location.createDirectories();
    // One station per data folder: the lock lives beside the database.
    desk::SingleInstance instance(desk::SingleInstance::defaultKey(), location.directory());
    int exitCode = 0;
    if (!instance.startOrExplain(&exitCode))
        return exitCode;

    const desk::StationOptions options = desk::LoadStationOptions(location.optionsFile());
    if (const QString notice = desk::StationOptionsNotice(location.optionsFile(), options); !notice.isEmpty())
        desk::prompt().warning(notice, desk::PromptButtons::Ok);
    desk::LogonSignIn logon;
    logon.setDefaultPassword(options.defaultPassword);
    desk::StationSetup setup;
    setup.dataDirectory = location.directory();
    setup.signIn = &logon;
    setup.options = options;
    // An old station's Access database in place of ours: its migration shows
    // its progress and then its report.
    desk::MigrationProgressBox migrationProgress;
    setup.migrationProgress = &migrationProgress;
    setup.migrationFinished = [](const desk::MigrationReport& report) {
        desk::TfrmMigrationReport window(report);
        window.exec();
    };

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
