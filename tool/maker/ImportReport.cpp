/*
 * Turns the outcome of an import into message text: a failure becomes one detail sentence chosen
 * by its reason, a success a row count plus a warning about repeated host numbers. The repeats are
 * found by duplicateHosts, and importDoneText only formats the list it is given.
 */
#include "ImportReport.h"

#include <QFileInfo>

#include <map>

namespace brindle {

QString importFailedFirstLine()
{
    return QStringLiteral("导入失败！请检查地址表格式是否正确。");
}

QString importFailureDetail(const SheetImport& r, const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const QString sheet
        = r.sheet.isEmpty() ? QStringLiteral("第一个工作表") : QStringLiteral("工作表“%1”").arg(r.sheet);
    switch (r.reason) {
    // Leaves the switch, so the raw detail text is returned as it stands.
    case ImportFailure::None:
        break;
    case ImportFailure::NoFile:
        return QStringLiteral("还没有选择地址表EXCEL文件，请先点击“打开...”选择。");
    case ImportFailure::CannotOpen:
        return QStringLiteral("无法打开文件 %1：%2").arg(path, r.detail);
    case ImportFailure::NotWorkbook:
        return QStringLiteral("文件 %1 不是Excel工作簿（.xls 或 .xlsx）。").arg(file);
    case ImportFailure::Unreadable:
        return QStringLiteral("文件 %1 已损坏或无法读取（%2）。").arg(file, r.detail);
    case ImportFailure::EmptySheet:
        return QStringLiteral("文件 %1 的%2是空的。").arg(file, sheet);
    case ImportFailure::MissingColumn:
        return QStringLiteral("文件 %1 的%2第一行没有“%3”列。").arg(file, sheet, r.column);
    case ImportFailure::EmptyCell:
        return QStringLiteral("文件 %1 的%2第 %3 行的“%4”为空；之前的行已导入。")
            .arg(file, sheet)
            .arg(r.row)
            .arg(r.column);
    case ImportFailure::ReaderCrashed:
        return QStringLiteral("读取文件 %1 时出错，文件可能已损坏（%2）。").arg(file, r.detail);
    case ImportFailure::ReaderTimedOut:
        return QStringLiteral("读取文件 %1 超时，文件可能已损坏。").arg(file);
    }
    return r.detail;
}

// Rows are grouped by encoded bytes, not by text: "0305", "0A1b", "0305 " yield one entry, "0305"
// with rows 1 and 3. Texts that encode to zeros, such as "7" and "", count as one number too.
QList<DuplicateHost> duplicateHosts(const QList<AddressRow>& rows)
{
    std::map<int, DuplicateHost> byNumber;
    // The map iterates by number; this keeps the order in which the numbers first appear in the
    // list.
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i) {
        const auto bytes = hostNumberBytes(rows.at(i).hostNumber);
        const int key = bytes[0] << 8 | bytes[1];
        // try_emplace leaves an existing entry alone, so the first row's spelling is the one
        // reported.
        auto [it, inserted] = byNumber.try_emplace(key, DuplicateHost { rows.at(i).hostNumber, {} });
        it->second.rows.append(i + 1);
        if (inserted)
            order.append(key);
    }
    QList<DuplicateHost> out;
    for (int key : order) {
        if (byNumber.at(key).rows.size() > 1)
            out.append(byNumber.at(key));
    }
    return out;
}

QString importDoneText(int imported, int total, const QList<DuplicateHost>& duplicates)
{
    QString text = QStringLiteral("已导入 %1 行地址（列表共 %2 行）。").arg(imported).arg(total);
    if (duplicates.isEmpty())
        return text;
    // With 7 repeated numbers, 5 are named and the closing mark is added; the rows listed for each
    // are not limited.
    constexpr int shown = 5;
    QStringList parts;
    for (int i = 0; i < duplicates.size() && i < shown; ++i) {
        QStringList rows;
        for (int r : duplicates.at(i).rows)
            rows << QString::number(r);
        parts << QStringLiteral("%1（第 %2 行）").arg(duplicates.at(i).hostNumber, rows.join(u'、'));
    }
    text += QStringLiteral("\r\n注意：以下主机号重复：%1%2")
                .arg(parts.join(QStringLiteral("，")), duplicates.size() > shown ? QStringLiteral(" 等") : QString());
    return text;
}

} // namespace brindle
