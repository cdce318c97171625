#include "WindowLook.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace brindle {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    p.scale(s, s);
    // The converter: a dark blue box with a green link lamp...
    QPainterPath box;
    box.addRoundedRect(QRectF(2, 9, 28, 16), 3, 3);
    p.fillPath(box, QColor(0x1F, 0x4E, 0x8C));
    p.setPen(QPen(QColor(0x0E, 0x2A, 0x52), 1.2));
    p.drawPath(box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xD9, 0x64));
    p.drawEllipse(QPointF(7, 17), 2.2, 2.2);
    // ...its network socket on the right...
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawRect(QRectF(17, 13, 9, 8));
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.drawRect(QRectF(19.5, 19, 4, 2));
    // ...and the two-wire bus leaving underneath.
    p.setPen(QPen(QColor(0xE0, 0x8A, 0x1E), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 25), QPointF(9, 30));
    p.drawLine(QPointF(14, 25), QPointF(14, 30));
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21.5, 9), QPointF(21.5, 3));
    p.drawLine(QPointF(21.5, 3), QPointF(28, 3));
    return pixmap;
}

QRect freeArea(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64 })
        icon.addPixmap(drawIcon(size));
    return icon;
}

void RestoreWindow(QWidget& window, QSettings* settings, const QString& key, QSize preferred)
{
    const QByteArray saved = settings ? settings->value(key).toByteArray() : QByteArray();
    if (saved.isEmpty() || !window.restoreGeometry(saved))
        window.resize(preferred);
    const QRect free = freeArea(window);
    if (free.isEmpty())
        return;
    // The frame the desk adds is not known before the window shows; keep a
    // margin for the title bar.
    constexpr int titleBar = 32;
    const QSize fits(qMin(window.width(), free.width()), qMin(window.height(), free.height() - titleBar));
    if (fits != window.size())
        window.resize(fits);
    if (!free.contains(window.frameGeometry()))
        window.move(free.topLeft());
}

void SaveWindow(const QWidget& window, QSettings* settings, const QString& key)
{
    if (settings)
        settings->setValue(key, window.saveGeometry());
}

} // namespace brindle
