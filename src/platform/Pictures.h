#pragma once

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures, all drawn here: nothing is taken from elsewhere.
class Pictures
{
public:
    // Party balloons with streamers: the icon at 16, 32, 48 and 64 pixels, the picture at any size (drawn for it).
    static QIcon programIcon();
    static QPixmap balloons(int size);
    // The splash picture, 447 x 250 pixels: drawSplash's, drawn by the build and compiled in, and read in place.
    static constexpr int SplashWidth = 447;
    static constexpr int SplashHeight = 250;
    static QImage splash();
    static QImage drawSplash();
    // The product name's font, on the main window and the splash.
    static QFont titleFont();
    static QCursor heartCursor();
    static QCursor smileyCursor();
    // The delete window's background, 61 x 286 pixels: a red strip that reads DELETE? downwards.
    static QPixmap deleteStrip();
    // Its letters' font: black italic capitals, not bold.
    static QFont deleteStripFont();
    // A yellow warning triangle with a black exclamation mark, at 16 or 32 pixels, in no more than 16 colours.
    static QPixmap warningTriangle(int size);
    static QIcon warningIcon();
    // The warning triangle as the mouse pointer over the delete window's list.
    static QCursor warningCursor();
};
