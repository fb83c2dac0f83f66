// The balloons alone, apart from the other pictures: the build draws the windows' icon with them before the
// windows' code is compiled (make_picture_pixels), as it draws the menu entry's icon files.
#include "platform/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void balloon(QPainter &p, QPointF centre, double radius, QColor colour, QPointF knotTo)
{
    p.setPen(QPen(QColor(80, 80, 80), radius / 8));
    p.drawLine(QPointF(centre.x(), centre.y() + radius * 1.2), knotTo);
    p.setPen(QPen(colour.darker(150), radius / 10));
    p.setBrush(colour);
    p.drawEllipse(centre, radius * 0.85, radius * 1.1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(centre.x() - radius * 0.35, centre.y() - radius * 0.45), radius * 0.2, radius * 0.3);
}

} // namespace

QPixmap Pictures::balloons(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    const QPointF knot(16 * s, 31 * s);
    // Streamers first, so the balloons stand in front of them.
    QPainterPath streamer(QPointF(3 * s, 30 * s));
    streamer.cubicTo(6 * s, 24 * s, 2 * s, 20 * s, 6 * s, 14 * s);
    QPainterPath other(QPointF(29 * s, 30 * s));
    other.cubicTo(26 * s, 25 * s, 31 * s, 21 * s, 27 * s, 15 * s);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 200, 0), 1.6 * s));
    p.drawPath(streamer);
    p.setPen(QPen(QColor(0, 170, 255), 1.6 * s));
    p.drawPath(other);
    balloon(p, QPointF(10 * s, 10 * s), 6.5 * s, QColor(220, 30, 40), knot);
    balloon(p, QPointF(22 * s, 9 * s), 6.5 * s, QColor(40, 90, 230), knot);
    balloon(p, QPointF(16 * s, 15 * s), 6.5 * s, QColor(40, 170, 60), knot);
    return pixmap;
}
