#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QWidget;

namespace desk {

// The room a window manager's title bar and borders usually take around a
// window's client area, for windows sized before they have a frame.
inline constexpr QMargins kTypicalFrame { 4, 32, 4, 4 };

// The client size a window opens at: the size it was laid out for when the
// screen's available area (without panels and task bars) holds it with its
// frame, else as much of that area as the frame leaves, never below `minimum`.
QSize FitClientSize(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame = kTypicalFrame);

// Top-left of a window of `outer` size centred over `over`, moved inside
// `available` where it would stick out.
QPoint PlaceInside(QSize outer, const QRect& over, const QRect& available);

// The available area of the screen the widget is on (or the primary one).
QRect AvailableArea(const QWidget* widget);

// Window geometry remembered per user, under the window's object name.
// Restore returns false when nothing was stored or it could not be used (the
// window keeps the size it has then).
bool RestoreWindowGeometry(QWidget* window);
void SaveWindowGeometry(const QWidget* window);

// A view choice of a window (which rows a list shows, ...), remembered per
// user beside its geometry under the window's object name and `key`.
QVariant WindowChoice(const QWidget* window, const QString& key, const QVariant& fallback = {});
void SaveWindowChoice(const QWidget* window, const QString& key, const QVariant& value);

} // namespace desk
