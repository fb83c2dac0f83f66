/*
 * Draws the toolbar extension arrow as a 16-pixel double chevron and leaves every other standard
 * icon to the proxied style.
 */
#include "platform/ProgramStyle.h"

#include <QPainter>
#include <QPixmap>

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    QPixmap arrows(16, 16);
    arrows.fill(Qt::transparent);
    QPainter p(&arrows);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    // The vertical arrow is the same chevrons turned a quarter turn, shifted right by 16 so a
    // point (x, y) lands at (16 - y, x), inside the pixmap.
    if (icon == SP_ToolBarVerticalExtensionButton)
        p.translate(16, 0), p.rotate(90);
    for (const double x : {4.0, 8.5}) // »
        p.drawPolyline(QPolygonF({QPointF(x, 4), QPointF(x + 3.5, 8), QPointF(x, 12)}));
    return QIcon(arrows);
}
