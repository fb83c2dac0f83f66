/*
 * Converts between twips and pixels using the logical vertical DPI of the widget's screen, and
 * places and sizes widgets in twips. resize stores the exact twip size on the window so that
 * sizeOf can return it without pixel rounding.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

const QScreen *screenOf(const QWidget *widget)
{
    // No widget means the primary screen.
    return widget ? widget->screen() : QGuiApplication::primaryScreen();
}

} // namespace

double Twips::perPixel(const QScreen *screen)
{
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi a pixel is 15 twips; at 144 dpi it is 10. A missing screen or a DPI of zero counts
    // as 96.
    return PerInch / (dpi > 0 ? dpi : 96.0);
}

int Twips::toPixels(double twips, const QScreen *screen)
{
    // Rounded to the nearest pixel: 100 twips at 96 dpi are 6.67 pixels, so 7.
    return int(std::lround(twips / perPixel(screen)));
}

QRect Twips::toPixels(double left, double top, double width, double height, const QScreen *screen)
{
    // Each figure is rounded on its own, so the right edge can be a pixel away from the rounded
    // sum of left and width.
    return {toPixels(left, screen), toPixels(top, screen), toPixels(width, screen), toPixels(height, screen)};
}

QPointF Twips::centred(QSizeF screen, QSizeF window)
{
    const double top = (screen.height() - window.height()) / 2;
    const double left = (screen.width() - window.width()) / 2;
    return {left, top};
}

void Twips::place(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(toPixels(left, top, width, height, screenOf(widget)));
}

void Twips::resize(QWidget *window, double width, double height)
{
    const QScreen *screen = screenOf(window);
    window->resize(toPixels(width, screen), toPixels(height, screen));
    // 1000 twips at 96 dpi become 67 pixels, which convert back to 1005 twips; the stored figures
    // keep the 1000.
    window->setProperty(SizeProperty, QSizeF(width, height));
}

QSizeF Twips::sizeOf(const QWidget *window)
{
    const QVariant given = window->property(SizeProperty);
    if (given.isValid())
        return given.toSizeF();
    // A window never sized through resize is measured from its pixels.
    const double perPixelHere = perPixel(screenOf(window));
    return QSizeF(window->width() * perPixelHere, window->height() * perPixelHere);
}
