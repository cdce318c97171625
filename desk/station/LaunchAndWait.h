#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace desk {

// Whether a configured program can be started, checked before it is.
enum class LaunchCheck {
    Ready,
    NotDefined, // no path, or no file of that name
    IsDirectory,
    NotExecutable, // a file without run permission
};

// The file a configured path names: a relative path is taken from `baseDirectory`
// (the program's folder), never searched for along the system's program path.
QString LaunchTarget(const QString& configuredPath, const QString& baseDirectory);

LaunchCheck CheckLaunchTarget(const QString& target);

struct LaunchResult {
    bool started = false;
    // The program's exit code; 1 when it could not be started or crashed.
    int exitCode = 1;
    QString error; // why it did not start or did not end normally
};

// Starts `program` as the program itself, with `arguments` kept apart from
// it (no shell, no command line to split), and waits until it ends. While it
// runs, the event loop keeps running so the windows are redrawn; the caller
// keeps the operator's input away (its window disabled). `whileRunning`, when
// given, is called once the program has started.
LaunchResult LaunchAndWait(
    const QString& program, const QStringList& arguments = {}, const std::function<void()>& whileRunning = {});

// The tools menu's messages for a path that cannot be started: the station's
// "提示: 未定义AVConfig的执行路径，操作终止。" for a missing path, a warning
// naming the file otherwise; empty for Ready.
QString LaunchCheckMessage(LaunchCheck check, const QString& target);
// The warning for a program that did not start.
QString LaunchFailedMessage(const QString& target, const LaunchResult& result);

} // namespace desk
