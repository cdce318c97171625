#include "MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace desk {

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

} // namespace

MessageBoxPrompt::MessageBoxPrompt(QString title)
    : m_title(std::move(title))
{
}

QMessageBox* MessageBoxPrompt::buildBox(const PromptRequest& request, const QString& title)
{
    auto* box = new QMessageBox(boxIcon(request.icon), request.title.isEmpty() ? title : request.title, request.text,
        QMessageBox::NoButton, QApplication::activeWindow());
    switch (request.buttons) {
    case PromptButtons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::Abort: {
        box->setStandardButtons(QMessageBox::Abort);
        // Qt's Chinese texts have no entry for this button in some releases.
        QAbstractButton* abort = box->button(QMessageBox::Abort);
        if (abort && abort->text().contains(QLatin1String("Abort")))
            abort->setText(QStringLiteral("中止"));
        break;
    }
    case PromptButtons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Every question of the station changes or erases something, in the
        // database or on the door hosts: Enter alone must not say Yes.
        box->setDefaultButton(QMessageBox::No);
        break;
    }
    return box;
}

PromptAnswer MessageBoxPrompt::ask(const PromptRequest& request)
{
    QMessageBox* box = buildBox(request, m_title);
    const int result = box->exec();
    delete box;
    switch (result) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    default:
        break;
    }
    // Closing a Yes/No box with Escape or the title bar is not a Yes.
    if (request.buttons == PromptButtons::YesNo)
        return PromptAnswer::No;
    return request.buttons == PromptButtons::Abort ? PromptAnswer::Abort : PromptAnswer::Ok;
}

bool LoadStandardTranslations(QCoreApplication* app)
{
    auto* translator = new QTranslator(app);
    const bool loaded = translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString MessageBoxPrompt::chooseFile(const FileRequest& request)
{
    QWidget* parent = QApplication::activeWindow();
    const QString title = request.title.isEmpty() ? m_title : request.title;
    switch (request.kind) {
    case FileChoice::Save:
        // The dialog asks itself before it lets an existing file be replaced.
        return QFileDialog::getSaveFileName(parent, title, request.suggested, request.filter, nullptr,
            request.dialogAsksBeforeReplacing ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    case FileChoice::Open:
        return QFileDialog::getOpenFileName(parent, title, request.suggested, request.filter);
    case FileChoice::Folder:
        return QFileDialog::getExistingDirectory(parent, title, request.suggested);
    }
    return {};
}

} // namespace desk
