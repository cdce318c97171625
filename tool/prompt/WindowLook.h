#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class QSettings;
class QWidget;

namespace brindle {

// What both windows of the tool share in how they sit on the desk: the
// program's icon and a size and place remembered per user.

// The program's own icon: a converter box with its network port, drawn here
// so that it needs no image plugin.
QIcon ProgramIcon();

// Puts a window where the user left it last time (under `key` in
// `settings`), or at `preferred` size; either way no larger than the screen
// it opens on leaves free, so every control stays reachable on a 1366x768
// desk. A null `settings` remembers nothing.
void RestoreWindow(QWidget& window, QSettings* settings, const QString& key, QSize preferred);
void SaveWindow(const QWidget& window, QSettings* settings, const QString& key);

} // namespace brindle
