/*
 * Connects the buttons of the tools menu to the windows they open, and carries out the two actions
 * that replace the live database: restoring a backup and importing an old file. Both prepare a
 * complete database beside the live one and hand it to swapIn, which replaces, reports and asks
 * for sign-in again. OpenSysTools runs the menu modally and closes its parent if the sign-in was
 * lost on the way.
 */
#include "SysToolsOpeners.h"

#include "DatabaseCopyWindow.h"
#include "DatabaseWindows.h"
#include "FormSysTools.h"
#include "FormSystemOption.h"
#include "MigrationWindow.h"

#include "context/DeskContext.h"
#include "directory/ui/OpenDirectory.h"
#include "migration/JetMigration.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "operators/ui/FormOperator.h"
#include "operators/ui/FromUpdatePW.h"
#include "registry/ui/FormDoorIP.h"
#include "registry/ui/FormIPDefault.h"
#include "registry/ui/FrmSwitchIP.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "station/StationRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace desk {

namespace {

// Swaps a checked database in for the live one and asks for sign-in again;
// a refused sign-in closes the tools menu, and the main window after it.
bool swapIn(
    StationRuntime& runtime, TformSysTools& tools, const QString& staged, CopyKind keepAsideAs, const QString& what)
{
    // The return value tells whether the database was replaced, not whether the operator signed in
    // again. After a failed replacement the menu stays open and no sign-in is asked for.
    const ReplaceResult replaced = runtime.replaceDatabase(staged, keepAsideAs);
    if (!replaced.ok) {
        prompt().error(QStringLiteral("%1失败：%2").arg(what, replaced.error), PromptButtons::Ok);
        return false;
    }
    prompt().information(QStringLiteral("%1完成。\n原来的数据库已另存为 %2。\n请重新登录。")
                             .arg(what, QDir::toNativeSeparators(replaced.keptAside)));
    // A refused sign-in still returns true, because the replacement has already happened.
    // OpenSysTools later learns of the refusal through signInLost, once the menu's exec has
    // returned.
    if (!runtime.signInAgain())
        tools.close();
    return true;
}

// "导入旧数据库…": an old station's Access file becomes a new database beside
// the live one; only a report without a difference, and the operator's Yes,
// swap it in.
void importOldDatabase(StationRuntime& runtime, TformSysTools& tools)
{
    const QString source = tools.choose(DatabaseChoice::OldDatabase, runtime.location().saveDirectory());
    if (source.isEmpty())
        return;
    // Checked before a file is created or removed, so choosing the wrong file costs nothing.
    if (!JetFile::looksLikeJet(source)) {
        prompt().warning(
            QStringLiteral("%1 不是旧版系统的 Access 数据库，无法导入。").arg(QDir::toNativeSeparators(source)),
            PromptButtons::Ok);
        return;
    }
    // The import is built under the live file's own name with ".import" added, so it lies in the
    // same folder. Whatever an earlier import left under that name is removed first, and the
    // migration starts without old rows.
    const QString target = runtime.location().databaseFile() + QStringLiteral(".import");
    RemoveDatabaseFiles(target);
    MigrationReport report;
    {
        // The inner scope destroys the progress box before the report window opens; otherwise both
        // would stand over the menu.
        MigrationProgressBox progress(&tools);
        report = MigrateJetDatabase(source, target, &HashPassword, &progress);
    }
    // The report and the log entry are written before the result is judged, so a failed or
    // declined import leaves a record too. An empty logFile only drops the report's path from the
    // entry.
    const QString logFile = WriteMigrationReport(runtime.location(), report);
    if (const TssnRWLogFile* log = runtime.operationLog())
        log->Write(
            QStringLiteral("导入旧数据库 %1: %2%3")
                .arg(QDir::toNativeSeparators(source), report.ok ? QStringLiteral("成功") : report.error,
                    logFile.isEmpty() ? QString() : QStringLiteral("，报告 ") + QDir::toNativeSeparators(logFile)));
    {
        TfrmMigrationReport window(report, &tools);
        window.exec();
    }
    // A finished migration is not enough: one table whose matches() is false rejects the whole
    // import. With twelve tables matching and one not, the new file is deleted and the live
    // database stays as it was.
    const bool clean = report.ok
        && std::all_of(
            report.tables.cbegin(), report.tables.cend(), [](const MigratedTable& t) { return t.matches(); });
    if (!clean) {
        RemoveDatabaseFiles(target);
        prompt().warning(
            QStringLiteral("旧数据库未能完整导入，当前数据库未作任何改动。\n%1").arg(report.error), PromptButtons::Ok);
        return;
    }
    if (!prompt().confirm(QStringLiteral("旧数据库的全部数据已导入新文件，没有差异。\n\n是否用它替换当前数据库？\n"
                                         "当前数据库会先另存到 save 文件夹；替换之后需要重新登录。"),
            PromptIcon::Warning)) {
        // Declining discards the imported file; importing later means running the migration again.
        RemoveDatabaseFiles(target);
        return;
    }
    // The result needs no handling here, since swapIn has already shown the operator either
    // outcome.
    swapIn(runtime, tools, target, CopyKind::BeforeImport, QStringLiteral("导入旧数据库"));
}

// "复制到数据库服务器…": the file the station runs on, into an empty
// database on a server.
void copyToServer(const DeskContext& context, QWidget* parent)
{
    // Both conditions are needed: the copy reads a file, so the engine must be SQLite and the open
    // database must have a path.
    if (context.data.engine() != dialect::SqlEngine::SQLite || context.data.filePath().isEmpty()) {
        prompt().warning(QStringLiteral("本站已在使用数据库服务器，没有本地数据库文件可以复制。\n"
                                        "要把服务器上的数据存成文件，请用“从数据库服务器复制回本地文件”。"),
            PromptButtons::Ok);
        return;
    }
    // This is a copy, so switching its engine to PostgreSQL for the window's suggestion leaves the
    // station's own settings untouched.
    DatabaseOptions server = context.options.database;
    server.engine = DatabaseOptions::Engine::PostgreSQL;
    // The live file is passed twice, once as the file to copy and once as the station's own file,
    // because in this direction they are the same.
    TfrmCopyDatabase window(
        context, CopyDirection::ToServer, context.data.filePath(), context.data.filePath(), server, parent);
    window.exec();
}

} // namespace

void WireSysTools(TformSysTools& tools, StationRuntime& runtime)
{
    // Without a context no opener is set at all. The lambdas below keep this pointer and a
    // reference to the runtime, so both must outlive the menu.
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
        // Connected before exec, so the runtime hears of an initialisation while the window is
        // still open, not after it closes.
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
    TformSysTools* menu = &tools;
    tools.setOpener(SysToolButton::Backup, [context, &runtime, menu] {
        TfrmBackup window(*context, runtime.location().saveDirectory(), menu);
        window.setChooser([menu](DatabaseChoice what, const QString& start) { return menu->choose(what, start); });
        window.exec();
    });
    // Below this level the four openers inside are never set, so restoring, importing and both
    // server copies have no window to open.
    if (level >= TformSysTools::kInstallerLevel) {
        tools.setOpener(SysToolButton::Restore, [context, &runtime, menu] {
            // The restore stages its copy under ".restore" and the import under ".import", so
            // neither can overwrite the other's file.
            TfrmRestore window(*context, runtime.location().saveDirectory(),
                runtime.location().databaseFile() + QStringLiteral(".restore"), menu);
            window.setChooser([menu](DatabaseChoice what, const QString& start) { return menu->choose(what, start); });
            // The restore window gets swapIn's result: true means the database was replaced, even
            // when the refused sign-in has already closed the menu behind it.
            window.setRestorer([&runtime, menu](const StagedCopy& copy) {
                return swapIn(runtime, *menu, copy.staged, CopyKind::BeforeRestore, QStringLiteral("恢复数据库"));
            });
            window.exec();
        });
        tools.setOpener(SysToolButton::ImportOld, [&runtime, menu] { importOldDatabase(runtime, *menu); });
        tools.setOpener(SysToolButton::CopyToServer, [context, menu] { copyToServer(*context, menu); });
        tools.setOpener(SysToolButton::CopyFromServer, [context, &runtime, menu] {
            // The time to the second keeps suggested names apart and sorts them by age: at
            // 09:30:00 on 15 January 2026 the suggestion is MyData-20260115-093000.GRes in the
            // save folder.
            const QString suggested
                = QDir(runtime.location().saveDirectory())
                      .filePath(QStringLiteral("MyData-%1.GRes")
                                    .arg(clock().now().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
            // Here the two paths differ: first the file to write, then the station's own file.
            TfrmCopyDatabase window(*context, CopyDirection::FromServer, suggested, context->data.filePath(),
                context->options.database, menu);
            window.exec();
        });
    }
    // "确定" saves the settings file at once, not only at close.
    tools.setOpener(SysToolButton::Ports,
        [context, parent, &runtime] { OpenPortsAndAddress(*context, parent, runtime.settingsPath()); });
}

void OpenSysTools(StationRuntime& runtime, QWidget* parent)
{
    const DeskContext* context = runtime.context();
    if (!context)
        return;
    // The menu lives on the stack for the length of exec, so the openers holding its address end
    // with it.
    TformSysTools tools(*context, context->signedIn.OptLevel, QCoreApplication::applicationDirPath(), parent);
    WireSysTools(tools, runtime);
    tools.exec();
    // The database was replaced and sign-in was refused: the station closes
    // as after a sign-out.
    if (runtime.signInLost() && parent)
        parent->close();
}

} // namespace desk
