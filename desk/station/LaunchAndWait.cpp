#include "LaunchAndWait.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace desk {

QString LaunchTarget(const QString& configuredPath, const QString& baseDirectory)
{
    const QString path = configuredPath.trimmed();
    if (path.isEmpty())
        return {};
    // An absolute path with a directory part is what QProcess runs as it is;
    // a bare name would be looked up along PATH.
    return QDir::cleanPath(QDir(baseDirectory).absoluteFilePath(QDir::fromNativeSeparators(path)));
}

LaunchCheck CheckLaunchTarget(const QString& target)
{
    if (target.isEmpty())
        return LaunchCheck::NotDefined;
    const QFileInfo info(target);
    if (!info.exists())
        return LaunchCheck::NotDefined;
    if (info.isDir())
        return LaunchCheck::IsDirectory;
    if (!info.isFile() || !info.isExecutable())
        return LaunchCheck::NotExecutable;
    return LaunchCheck::Ready;
}

LaunchResult LaunchAndWait(
    const QString& program, const QStringList& arguments, const std::function<void()>& whileRunning)
{
    LaunchResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Its output goes where the station's goes: nothing collects in memory.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (whileRunning)
        whileRunning();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() == QProcess::CrashExit) {
        result.error = process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    return result;
}

QString LaunchCheckMessage(LaunchCheck check, const QString& target)
{
    const QString file = QDir::toNativeSeparators(target);
    switch (check) {
    case LaunchCheck::Ready:
        return {};
    case LaunchCheck::NotDefined:
        return QStringLiteral("提示: 未定义AVConfig的执行路径，操作终止。")
            + (target.isEmpty()
                    ? QStringLiteral("\n请在“系统选项”的“系统配置”中填写AVConfig程序的完整路径。")
                    : QStringLiteral("\n找不到文件 %1。请在“系统选项”的“系统配置”中改正AVConfig的路径。").arg(file));
    case LaunchCheck::IsDirectory:
        return QStringLiteral("提示: AVConfig的执行路径 %1 是一个文件夹，不是程序，操作终止。\n"
                              "请在“系统选项”的“系统配置”中填写程序文件本身的路径。")
            .arg(file);
    case LaunchCheck::NotExecutable:
        return QStringLiteral("提示: 文件 %1 没有运行权限，操作终止。\n"
                              "请给该文件加上运行权限，或在“系统选项”的“系统配置”中选择可运行的程序。")
            .arg(file);
    }
    return {};
}

QString LaunchFailedMessage(const QString& target, const LaunchResult& result)
{
    return QStringLiteral("提示: 无法运行 %1，操作终止。\n%2").arg(QDir::toNativeSeparators(target), result.error);
}

} // namespace desk
