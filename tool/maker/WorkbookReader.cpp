/*
 * Chooses a workbook parser by the first eight bytes of the file. Only the path is passed on, so
 * the chosen parser opens the file anew.
 */
#include "WorkbookReader.h"

#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>

namespace brindle {

SheetImport WorkbookAddressReader::read(const QString& path)
{
    if (path.isEmpty())
        return SheetImport::failure(QStringLiteral("no workbook is chosen"), ImportFailure::NoFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetImport::failure(file.errorString(), ImportFailure::CannotOpen);
    const QByteArray head = file.read(8);
    file.close();

    static const QByteArray compoundFile = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (head == compoundFile)
        return readXlsFile(path);
    // The second mark begins a zip archive without entries; it goes to the zip reader too and
    // fails there as Unreadable.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return readXlsxFile(path);
    return SheetImport::failure(QStringLiteral("the file is not an Excel workbook"), ImportFailure::NotWorkbook);
}

} // namespace brindle
