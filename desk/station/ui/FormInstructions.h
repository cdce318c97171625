#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

class QListWidget;
class QTextBrowser;

namespace desk {

// One section of the operator's guide built into the program.
struct GuideSection {
    QString file; // e.g. "12-options.md"
    QString title; // its first heading
    QUrl url; // where the browser loads it from
};

// The sections of the guide compiled into the program (docs/guide/*.md), in
// the order of their file names.
QList<GuideSection> GuideSections();

// "使用说明": the operator's guide, a list of its sections on the left and
// the chosen section on the right, with its pictures. Links between sections
// open in the window; links out of it open nothing.
class TFormInstructions final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormInstructions)

public:
    static inline const QString kCaption = QStringLiteral("使用说明");

    explicit TFormInstructions(QWidget* parent = nullptr);
    ~TFormInstructions() override;

    // Shows the section of that file name; false when the guide has none.
    bool showSection(const QString& file);

protected:
    void done(int result) override;

private:
    void onSourceChanged(const QUrl& url);

    QList<GuideSection> m_sections;
    QListWidget* m_list = nullptr;
    QTextBrowser* m_browser = nullptr;
};

} // namespace desk
