/*
 * Shows Markdown pages held in the program's resources, with a list of them beside a browser. The
 * folder is scanned once, when the window is built, and row i of the list stands for entry i of
 * the section list. Selecting a row loads its page, and links between pages go through the same
 * selection. The browser reports each change of page back, so the list follows when the page
 * changes by another route, such as the browser's own history keys.
 */
#include "FormInstructions.h"

#include "widgets/WindowGeometry.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>

#include <algorithm>

namespace desk {

namespace {

// The guide's folder as compiled in (see CMakeLists.txt).
const QString kGuideRoot = QStringLiteral(":/guide");

constexpr QSize kLaidOutSize(1100, 700);
constexpr QSize kLeastSize(720, 460);

// The first "# " heading, else the file name.
QString titleOf(const QString& resource, const QString& file)
{
    // Reading stops at the first match. "## " does not count, since the second character must be a
    // space. A file that cannot be opened falls back to its name too.
    QFile f(resource);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("# ")))
                return line.mid(2).trimmed();
        }
    }
    return file;
}

// The screenshots are taken at the windows' real sizes: wider ones are shown
// at the page's width, so the text beside them is read without scrolling.
class GuideBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::ImageResource)
            return resource;
        // The base class may hand over undecoded bytes or a ready image; both end up as a QImage
        // so that the width can be checked.
        QImage image;
        if (resource.canConvert<QByteArray>() && resource.typeId() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        else
            image = resource.value<QImage>();
        // The 40 pixels cover the document margin of 16 on both sides and a little slack. With a
        // viewport 860 wide, room is 820: a picture 1024 wide shrinks to 820, one of 600 stays as
        // it is.
        const int room = std::max(320, viewport()->width() - 40);
        if (!image.isNull() && image.width() > room)
            return image.scaledToWidth(room, Qt::SmoothTransformation);
        // Data that does not decode is passed on unchanged.
        return image.isNull() ? resource : QVariant(image);
    }
};

} // namespace

QList<GuideSection> GuideSections()
{
    QList<GuideSection> sections;
    const QDir dir(kGuideRoot);
    // Names sort as text, so "02-" comes before "12-" but "2-" would come after it.
    const QStringList files = dir.entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString resource = dir.filePath(file);
        // QFile reads ":/guide/x.md", while the browser needs the same resource as
        // "qrc:/guide/x.md".
        sections.append({ file, titleOf(resource, file), QUrl(QStringLiteral("qrc") + resource) });
    }
    return sections;
}

TFormInstructions::TFormInstructions(QWidget* parent)
    : QDialog(parent)
    , m_sections(GuideSections())
{
    setObjectName(QStringLiteral("TFormInstructions"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("lstSections"));
    m_list->setAccessibleName(QStringLiteral("目录"));
    m_list->setToolTip(QStringLiteral("选择要阅读的章节"));
    m_list->setSpacing(3);
    m_list->setWordWrap(true);
    for (const GuideSection& section : std::as_const(m_sections)) {
        auto* item = new QListWidgetItem(section.title, m_list);
        item->setData(Qt::UserRole, section.file);
    }
    m_browser = new GuideBrowser(splitter);
    m_browser->setObjectName(QStringLiteral("txtGuide"));
    m_browser->setAccessibleName(QStringLiteral("使用说明"));
    // Links between sections are followed here; nothing leaves the guide.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->document()->setDocumentMargin(16);
    splitter->addWidget(m_list);
    splitter->addWidget(m_browser);
    // Extra width goes to the page; the list keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 240, 860 });
    layout->addWidget(splitter);

    // Row -1 means no selection. A page already shown is not loaded again, which would lose the
    // reading position.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_sections.size() && m_browser->source() != m_sections.at(row).url)
            m_browser->setSource(m_sections.at(row).url, QTextDocument::MarkdownResource);
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Relative links are resolved against the current page, so the scheme test sees a full
        // address.
        const QUrl url = m_browser->source().resolved(link);
        if (url.scheme() != QStringLiteral("qrc"))
            return;
        const QString file = url.fileName();
        // A link within the page can only scroll: its row is already current, so selecting it
        // again would signal nothing.
        if (url.adjusted(QUrl::RemoveFragment) == m_browser->source().adjusted(QUrl::RemoveFragment)) {
            if (!url.fragment().isEmpty())
                m_browser->scrollToAnchor(url.fragment());
            return;
        }
        showSection(file);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, &TFormInstructions::onSourceChanged);

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);

    // Selecting the first row is what loads the first page, so it has to follow the connections
    // above.
    if (m_sections.isEmpty())
        m_browser->setPlainText(QStringLiteral("本程序中没有使用说明。"));
    else
        m_list->setCurrentRow(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

TFormInstructions::~TFormInstructions() = default;

bool TFormInstructions::showSection(const QString& file)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (m_sections.at(i).file == file) {
            m_list->setCurrentRow(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TFormInstructions::onSourceChanged(const QUrl& url)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (m_sections.at(i).url == url.adjusted(QUrl::RemoveFragment)) {
            // Without the blocker, moving the selection would call back into the row handler while
            // the browser is still reporting its change.
            const QSignalBlocker block(m_list);
            m_list->setCurrentRow(static_cast<int>(i));
            return;
        }
    }
}

void TFormInstructions::done(int result)
{
    // Saved before the base class hides the window.
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
