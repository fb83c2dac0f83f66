#pragma once

#include "font/FontTable.h"

#include <QList>

class QFont;
class QWidget;

// The controls of the font table as a window holds them, found by their object names.
class FontControls
{
public:
    // The control of `row` in `window`; nothing when the window has no control of that name.
    static QWidget *find(const QWidget &window, const FontTable::Row &row);
    // Gives `font` to the window's rows, in the table's order. Every row names a control of its window (tested);
    // one the window lacks is passed by.
    static void give(QWidget &window, const QFont &font);
};
