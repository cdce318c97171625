/*
 * Shows a message in a modal box that blocks until dismissed, and passes on the path picked in a
 * Qt file dialog, a null string when cancelled.
 */
#include "BoxMakerPrompt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace brindle {

void BoxMakerPrompt::show(const MakerMessage& message)
{
    const auto icon = message.box == MakerBox::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, m_parent);
    box.exec();
}

QString BoxMakerPrompt::openFileName()
{
    return QFileDialog::getOpenFileName(m_parent);
}

QString BoxMakerPrompt::saveFileName()
{
    return QFileDialog::getSaveFileName(m_parent);
}

} // namespace brindle
