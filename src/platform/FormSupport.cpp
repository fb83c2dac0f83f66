/*
 * Places and shows the program's windows: centring is worked out in twips from the screen's size
 * and the window's, and showing also raises and activates.
 */
#include "platform/FormSupport.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FormSupport::CentreOnScreen(QWidget *window)
{
    // A window not yet on any screen is centred on the primary one.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double perPixel = Twips::perPixel(screen);
    const QRect area = screen->geometry();
    const QPointF place
        = Twips::centred(QSizeF(area.width() * perPixel, area.height() * perPixel), Twips::sizeOf(window));
    // Offset by the screen's top left, so a second screen's window lands on that screen.
    window->move(area.topLeft() + QPoint(Twips::toPixels(place.x(), screen), Twips::toPixels(place.y(), screen)));
}

void FormSupport::showWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
