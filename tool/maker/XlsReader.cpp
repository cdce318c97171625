/*
 * Runs the .xls reader as a child process and turns the way it ends into an import result. Its
 * output is decoded only after a normal exit with code 0.
 */
#include "XlsReader.h"

#include "XlsFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace brindle {

QString xlsReaderProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brindle-xls"));
}

SheetImport readXlsFile(const QString& path, const XlsReadOptions& options)
{
    QProcess reader;
    reader.setProgram(options.program.isEmpty() ? xlsReaderProgram() : options.program);
    reader.setArguments(options.arguments + QStringList { path });
    // With the null device as input the reader cannot block waiting for any.
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start();
    if (!reader.waitForStarted(options.timeoutMs)) {
        return SheetImport::failure(
            QStringLiteral("the reader %1 cannot be started: %2").arg(reader.program(), reader.errorString()),
            ImportFailure::ReaderCrashed);
    }
    // This wait has the full limit again, apart from the one for the start.
    if (!reader.waitForFinished(options.timeoutMs)) {
        reader.kill();
        // Gives the killed process up to a second to end before the QProcess object goes away.
        reader.waitForFinished(1000);
        return SheetImport::failure(QStringLiteral("the reader did not finish within %1 ms").arg(options.timeoutMs),
            ImportFailure::ReaderTimedOut);
    }
    if (reader.exitStatus() == QProcess::CrashExit) {
        return SheetImport::failure(
            QStringLiteral("the reader crashed (signal %1)").arg(reader.exitCode()), ImportFailure::ReaderCrashed);
    }
    // A workbook that brindle-xls cannot read still exits with 0 and an 'F' record; its codes 1
    // and 2 mean unwritten output and wrong arguments.
    if (reader.exitCode() != 0) {
        return SheetImport::failure(
            QStringLiteral("the reader ended with code %1").arg(reader.exitCode()), ImportFailure::ReaderCrashed);
    }
    return importXlsFrames(reader.readAllStandardOutput());
}

} // namespace brindle
