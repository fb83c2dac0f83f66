#pragma once

#include <QPointF>
#include <QRect>
#include <QSizeF>

class QScreen;
class QWidget;

// Places and sizes are given in twips, 1440 to a logical inch of the screen, so that the windows keep their
// proportions on screens of any density.
class Twips
{
public:
    static constexpr double PerInch = 1440.0;

    static double perPixel(const QScreen *screen);
    static int toPixels(double twips, const QScreen *screen);
    static QRect toPixels(double left, double top, double width, double height, const QScreen *screen);

    // Top and left that centre a window on a screen, both in twips, with fractions and no rounding.
    static QPointF centred(QSizeF screen, QSizeF window);

    // Gives `widget` its place and size in twips, relative to its parent (or the screen for a window).
    static void place(QWidget *widget, double left, double top, double width, double height);
    // A window keeps the size it was given in twips, so that centring works on the exact figures.
    static void resize(QWidget *window, double width, double height);
    static QSizeF sizeOf(const QWidget *window);

private:
    static constexpr const char *SizeProperty = "almanookTwipsSize";
};
