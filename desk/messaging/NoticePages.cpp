/*
 * Keeps the text of the composer's pages and converts it to and from the memo and history forms.
 * Text enters through store, directly or by way of loadHistoryText, and leaves through shown, on
 * which historyText is built.
 */
#include "NoticePages.h"

namespace desk {

void NoticePages::store(int page, const QStringList& lines)
{
    // A page outside 1 to 3 makes at() throw.
    Page& pageSlots = m_pages.at(static_cast<size_t>(page - 1));
    for (int i = 0; i < kNoticeLinesPerPage; ++i) {
        // The lines "A", "" and "C" fill the slots with A, Enter and C and empty the other three.
        if (i < lines.size())
            pageSlots.at(static_cast<size_t>(i)) = lines.at(i).isEmpty() ? kNoticeBlankSlot : lines.at(i);
        else
            pageSlots.at(static_cast<size_t>(i)).clear();
    }
}

QStringList NoticePages::shown(int page) const
{
    QStringList lines;
    for (const QString& slot : this->page(page)) {
        const QString trimmed = slot.trimmed();
        // A slot of nothing but spaces is skipped too, so the lines after it move up.
        if (trimmed.isEmpty())
            continue;
        lines.append(trimmed == kNoticeBlankSlot ? QString() : trimmed);
    }
    return lines;
}

QString NoticePages::historyText(int page) const
{
    return shown(page).join(QStringLiteral("\r\n")).trimmed();
}

void NoticePages::loadHistoryText(int page, const QString& text)
{
    QString unified = text;
    // CR LF must be replaced first; otherwise its CR would become a second line break.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty text gives one empty line, which would be stored as Enter, so empty text
    // is handled apart.
    store(page, text.isEmpty() ? QStringList() : unified.split(QLatin1Char('\n')).mid(0, kNoticeLinesPerPage));
}

void NoticePages::clear()
{
    for (Page& page : m_pages)
        for (QString& slot : page)
            slot.clear();
}

QStringList TidyNoticeLines(const QString& memoText, bool* dropped)
{
    QStringList lines = memoText.isEmpty() ? QStringList() : memoText.split(QLatin1Char('\n'));
    // Line breaks at the end count: six lines followed by a line feed split into seven, which sets
    // dropped.
    for (QString& line : lines)
        line.remove(QLatin1Char('\r'));
    *dropped = lines.size() > kNoticeLinesPerPage;
    if (*dropped)
        lines = lines.mid(0, kNoticeLinesPerPage);
    return lines;
}

QString NoticeTabCaption(int page)
{
    static const QString captions[kNoticePages]
        = { QStringLiteral(" 第一页 "), QStringLiteral(" 第二页  "), QStringLiteral(" 第三页  ") };
    // The array is not range-checked, so the caller must pass 1 to 3.
    return captions[page - 1];
}

QString NoticePageName(int page)
{
    static const QString names[kNoticePages]
        = { QStringLiteral("第一页"), QStringLiteral("第二页"), QStringLiteral("第三页") };
    return names[page - 1];
}

} // namespace desk
