// Writes the programs' icons as PNG files in the freedesktop icon-theme
// layout (<dir>/<n>x<n>/apps/<name>.png), drawn from the same icons the
// windows carry, so that the menu entries and the title bars never differ.
// The training programs get their program's icon with a badge.
#include "WindowLook.h"
#include "widgets/StationIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kSizes[] = { 16, 24, 32, 48, 64, 128, 256 };

// A mortarboard on an orange disc in the lower right quarter: "for training".
void drawTrainingBadge(QImage& image)
{
    const qreal size = image.width();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = size * 0.5;
    const QRectF disc(size - d, size - d, d, d);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), qMax<qreal>(1.0, size / 48.0)));
    p.setBrush(QColor(0xE8, 0x7A, 0x12));
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF c = disc.center();
    const qreal u = d / 10.0;
    QPainterPath board;
    board.moveTo(c + QPointF(-3.8 * u, -0.8 * u));
    board.lineTo(c + QPointF(0, -2.6 * u));
    board.lineTo(c + QPointF(3.8 * u, -0.8 * u));
    board.lineTo(c + QPointF(0, 1.0 * u));
    board.closeSubpath();
    QPainterPath cap;
    cap.moveTo(c + QPointF(-2.2 * u, 0.2 * u));
    cap.lineTo(c + QPointF(-2.2 * u, 2.2 * u));
    cap.quadTo(c + QPointF(0, 3.4 * u), c + QPointF(2.2 * u, 2.2 * u));
    cap.lineTo(c + QPointF(2.2 * u, 0.2 * u));
    cap.lineTo(c + QPointF(0, 1.0 * u));
    cap.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(cap);
    p.drawPath(board);
}

bool writeIcon(const QIcon& icon, const QString& name, bool training, const QString& root)
{
    int largest = 0;
    for (const QSize& available : icon.availableSizes())
        largest = qMax(largest, available.width());
    // Sizes the icon is drawn in or larger: a small drawing blown up looks
    // blurred in a menu, and the theme scales down on its own.
    for (const int size : kSizes) {
        if (size > largest)
            break;
        QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (training)
            drawTrainingBadge(image);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(dir) || !image.save(QStringLiteral("%1/%2.png").arg(dir, name), "PNG")) {
            std::fprintf(stderr, "cannot write %s icon of %d pixels in %s\n", qPrintable(name), size, qPrintable(dir));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: desk_icon_export OUTPUT-DIR\n", stderr);
        return 2;
    }
    const QString root = args.at(1);
    const bool ok = writeIcon(desk::StationIcon(), QStringLiteral("buildingdesk"), false, root)
        && writeIcon(desk::StationIcon(), QStringLiteral("doorsim"), true, root)
        && writeIcon(brindle::ProgramIcon(), QStringLiteral("brindle"), false, root)
        && writeIcon(brindle::ProgramIcon(), QStringLiteral("convsim"), true, root);
    return ok ? 0 : 1;
}
