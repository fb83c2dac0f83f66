#pragma once

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

// The program's pictures, all drawn here: nothing is taken from elsewhere.
class Pictures
{
public:
    // Party balloons with streamers, at 16 and 32 pixels.
    static QIcon programIcon();
    static QPixmap balloons(int size);
    // The splash picture, 447 x 250 pixels.
    static QPixmap splash();
    // The product name's font, on the main window and the splash.
    static QFont titleFont();
    static QCursor heartCursor();
    static QCursor smileyCursor();
};
