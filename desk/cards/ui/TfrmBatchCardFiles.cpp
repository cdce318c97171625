// The batch window's file work: the card file out and in, and deleting a
// unit's authorisations. Each asks for its unit in the unit dialog.
#include "TfrmBatchCard.h"

#include "cards/CardCsv.h"
#include "shell/LogFile.h"
#include "widgets/InputDongHao.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace desk {

// The maximum is kept at 1 or more because QProgressBar treats a 0 to 0 range as a busy indicator.
// The value is capped at the same maximum: done 5 of total 0 gives range 0 to 1 and value 1, a
// full bar, where an out-of-range value would be ignored.
void TfrmBatchCard::showFileProgress(const QString& text, int done, int total)
{
    m_fileMsg->setText(text);
    m_fileBar->setVisible(true);
    m_fileBar->setRange(0, qMax(1, total));
    m_fileBar->setValue(qMin(done, qMax(1, total)));
    // The window repaints and its stop-less buttons stay disabled meanwhile.
    QCoreApplication::processEvents();
}

void TfrmBatchCard::onExport()
{
    // An empty optional means the dialog was cancelled, which is different from an answer with
    // both boxes blank: that one asks for all records.
    const auto answer
        = TFormInputDongHao::ask(this, QStringLiteral("导出卡号数据"), m_building->text(), m_unit->text());
    if (!answer)
        return;
    std::optional<DoorUnit> door;
    // One filled box is enough to count as naming a unit, so a half-filled answer goes to
    // ParseDoorUnit and cannot turn into an export of everything.
    const bool any = !answer->building.trimmed().isEmpty() || !answer->unit.trimmed().isEmpty();
    if (any) {
        door = ParseDoorUnit(answer->building, answer->unit);
        if (!door) {
            m_context.prompt().warning(QStringLiteral("栋号，单元号输入错误．操作终止"));
            return;
        }
    } else if (!m_context.prompt().confirm(QStringLiteral("要导出所有的用户记录吗？"))) {
        return;
    }
    const QString path = m_chooseFile(true, QStringLiteral("对帐文件 (*.csv)"), QStringLiteral("对帐文件.csv"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".csv": "cards" becomes "cards.csv", while "cards.txt" stays.
    // The overwrite question below tests this final name, since that is the file the export
    // writes.
    const QString file = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path;
    if (QFileInfo::exists(file)
        && !m_context.prompt().confirm(QStringLiteral("文件已经存在，覆盖文件吗？") + QLatin1Char('\n') + file))
        return;
    if (door) {
        // The boxes take the answer, and the lists follow it.
        m_building->setText(QString::number(door->building));
        m_unit->setText(QString::number(door->unit));
        onRefresh();
    }
    // Busy must be set before the export starts, because showFileProgress processes events during
    // it and a click could otherwise start a second job.
    setBusy(true);
    const CsvExportResult result = ExportCardCsv(m_context.data, door, file,
        [this](int done, int total) { showFileProgress(QStringLiteral("正在导出..."), done, total); });
    setBusy(false);
    m_fileBar->hide();
    // A failed export clears the line so that the progress text does not stay behind. The file
    // name is the last argument filled in, so a "%1" inside it is not taken for a placeholder.
    m_fileMsg->setText(result.ok ? QStringLiteral("已导出 %1 条：%2").arg(result.rows).arg(file) : QString());
    if (result.ok)
        m_context.prompt().information(result.message);
    else
        m_context.prompt().warning(result.message);
}

// The unit dialog, preset from the boxes; nothing when it is cancelled or
// its answer is not a unit (warned).
std::optional<DoorUnit> TfrmBatchCard::askUnit(const QString& caption)
{
    // Cancel and a bad answer both come back as nullopt, so callers just return. onExport does not
    // use this helper because a blank answer has a meaning there.
    const auto answer = TFormInputDongHao::ask(this, caption, m_building->text(), m_unit->text());
    if (!answer)
        return std::nullopt;
    const std::optional<DoorUnit> door = ParseDoorUnit(answer->building, answer->unit);
    if (!door)
        m_context.prompt().warning(kBatchBadUnitText);
    return door;
}

void TfrmBatchCard::onImport()
{
    const std::optional<DoorUnit> door = askUnit(QStringLiteral("导入数据到单元"));
    if (!door)
        return;
    const QString path = m_chooseFile(false, QStringLiteral("*.csv"), {});
    if (path.isEmpty())
        return;
    if (!m_context.prompt().confirm(QStringLiteral("导入数据到指定的单元号吗?")
            + QStringLiteral("\n%1 栋 %2 单元：%3").arg(door->building).arg(door->unit).arg(path)))
        return;
    setBusy(true);
    const CsvImportResult result = ImportCardCsv(m_context.data, *door, path,
        [this](int done, int total) { showFileProgress(QStringLiteral("正在复制..."), done, total); });
    setBusy(false);
    m_fileBar->hide();
    // The count is shown for a failed import too, and the lists are refreshed before the message
    // in both cases, so rows taken in before a failure are not hidden.
    m_fileMsg->setText(QStringLiteral("已导入 %1 行").arg(result.imported));
    // "刷新": the lists show the unit imported into.
    m_building->setText(QString::number(door->building));
    m_unit->setText(QString::number(door->unit));
    onRefresh();
    if (result.ok)
        m_context.prompt().information(result.message);
    else
        m_context.prompt().warning(result.message);
}

void TfrmBatchCard::onDeleteUnit()
{
    const std::optional<DoorUnit> door = askUnit(QStringLiteral("删除单元的所有卡号"));
    if (!door)
        return;
    if (!m_context.prompt().confirm(QStringLiteral("要删除指定单元的所有数据吗?")
                + QStringLiteral("\n%1 栋 %2 单元").arg(door->building).arg(door->unit),
            PromptIcon::Warning))
        return;
    // The lists are read again whether or not the deletion succeeded, so the window shows what is
    // stored now. The chosen card is dropped before the refill, as it may have belonged to the
    // deleted unit.
    const bool ok = DeleteUnitCards(m_context.data, *door, &m_context.operationLog);
    m_lists.reload();
    m_chosenCard.reset();
    fillLists();
    updateButtons();
    if (ok)
        m_context.prompt().information(kCsvDoneText);
}

} // namespace desk
