#include "WindowGeometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace desk {

namespace {

// Window state is the user's, not the installation's: it lives in a per-user
// INI file, never in the station's settings file or in a registry.
QSettings userSettings()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QCoreApplication::applicationName(), QStringLiteral("windows"));
}

QString geometryKey(const QWidget* window)
{
    return window->objectName() + QStringLiteral("/geometry");
}

} // namespace

QSize FitClientSize(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame)
{
    if (!available.isValid())
        return wanted;
    const int roomW = available.width() - frame.left() - frame.right();
    const int roomH = available.height() - frame.top() - frame.bottom();
    return { std::max(minimum.width(), std::min(wanted.width(), roomW)),
        std::max(minimum.height(), std::min(wanted.height(), roomH)) };
}

QPoint PlaceInside(QSize outer, const QRect& over, const QRect& available)
{
    QPoint topLeft = over.center() - QPoint(outer.width() / 2, outer.height() / 2);
    if (!available.isValid())
        return topLeft;
    topLeft.setX(
        std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
    return topLeft;
}

QRect AvailableArea(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool RestoreWindowGeometry(QWidget* window)
{
    const QByteArray stored = userSettings().value(geometryKey(window)).toByteArray();
    return !stored.isEmpty() && window->restoreGeometry(stored);
}

void SaveWindowGeometry(const QWidget* window)
{
    QSettings settings = userSettings();
    settings.setValue(geometryKey(window), window->saveGeometry());
    settings.sync();
}

QVariant WindowChoice(const QWidget* window, const QString& key, const QVariant& fallback)
{
    return userSettings().value(window->objectName() + u'/' + key, fallback);
}

void SaveWindowChoice(const QWidget* window, const QString& key, const QVariant& value)
{
    QSettings settings = userSettings();
    settings.setValue(window->objectName() + u'/' + key, value);
    settings.sync();
}

} // namespace desk
