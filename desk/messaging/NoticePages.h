#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace desk {

inline constexpr int kNoticePages = 3;
inline constexpr int kNoticeLinesPerPage = 6;
// A blank line that the operator typed: kept in its place, never sent.
inline const QString kNoticeBlankSlot = QStringLiteral("Enter");

inline const QString kTooManyLinesText = QStringLiteral("请注意：每页只能输入6行，6行后的信息将不回被发布");

// The composer's three pages of six slots. A slot holds the line as the
// operator typed it, "Enter" for a blank line, or nothing (past the last
// line typed). The conversion to the displays' bytes happens only when the
// frames are built, so the composer always shows what was typed.
class NoticePages final {
public:
    using Page = std::array<QString, kNoticeLinesPerPage>;

    // Pages are numbered 1 to 3.
    const Page& page(int number) const { return m_pages.at(static_cast<size_t>(number - 1)); }
    const QString& slot(int page, int line) const { return this->page(page).at(static_cast<size_t>(line - 1)); }

    // Stores the first six lines into the page: each line as typed, or
    // "Enter" for an empty one; the other slots are emptied.
    void store(int page, const QStringList& lines);
    // The lines to show for a page: each slot that is not empty after
    // trimming, as trimmed text, or an empty line for "Enter".
    QStringList shown(int page) const;
    // The page as the history keeps it: its lines joined by CR LF, with
    // leading and trailing white space removed; a blank line is empty.
    QString historyText(int page) const;
    // A history text back into the page, as if typed.
    void loadHistoryText(int page, const QString& text);
    void clear();
    bool operator==(const NoticePages& other) const = default;

private:
    std::array<Page, kNoticePages> m_pages {};
};

// What the composer holds between openings, for the whole run: the pages,
// the target boxes and the check boxes, and the page shown.
struct NoticeDraft {
    NoticePages pages;
    QString building = QStringLiteral("6");
    QString unit = QStringLiteral("12");
    bool allHosts = false; // "发送全部单元"
    bool allPages = false; // "发送所有页"
    int currentPage = 1;
};

// The memo's text as lines; `dropped` is set when it held more than six,
// which are then left out.
QStringList TidyNoticeLines(const QString& memoText, bool* dropped);

// The page captions of the tab set and the page label.
QString NoticeTabCaption(int page);
QString NoticePageName(int page);

} // namespace desk
