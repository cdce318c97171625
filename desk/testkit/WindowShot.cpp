/*
 * Grabs a window into a PNG file when a folder is configured.
 */
#include "WindowShot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace desk::testkit {

void saveWindowShot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DESK_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Pending layout and paint events run first, so the grab shows current contents.
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace desk::testkit
