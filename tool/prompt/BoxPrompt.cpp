#include "BoxPrompt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace brindle {

namespace {

QMessageBox::Icon iconOf(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::Ok:
        return QMessageBox::Ok;
    case BoxButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton defaultOf(const BoxRequest& request)
{
    if (request.buttons == BoxButtons::Ok)
        return QMessageBox::Ok;
    switch (request.defaultButton) {
    case BoxAnswer::Yes:
        return QMessageBox::Yes;
    case BoxAnswer::Cancel:
        return request.buttons == BoxButtons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No;
    case BoxAnswer::Ok:
    case BoxAnswer::No:
        break;
    }
    return QMessageBox::No;
}

} // namespace

void BoxPrompt::fillBox(QMessageBox& box, const BoxRequest& request)
{
    box.setWindowTitle(request.title);
    box.setText(request.text);
    box.setIcon(iconOf(request.icon));
    box.setStandardButtons(buttonsOf(request.buttons));
    box.setDefaultButton(defaultOf(request));
}

BoxAnswer BoxPrompt::answerOf(const BoxRequest& request, int result)
{
    switch (result) {
    case QMessageBox::Ok:
        return BoxAnswer::Ok;
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    default:
        return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

BoxAnswer BoxPrompt::ask(const BoxRequest& request)
{
    QMessageBox box(m_parent);
    fillBox(box, request);
    return answerOf(request, box.exec());
}

QString BoxPrompt::openFileName(const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
}

QString BoxPrompt::saveFileName()
{
    return QFileDialog::getSaveFileName(m_parent);
}

} // namespace brindle
