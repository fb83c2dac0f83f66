/*
 * Gives a font to the controls that the font table lists for a window, finding each control by its
 * object name.
 */
#include "font/FontControls.h"

#include <QFont>
#include <QWidget>

QWidget *FontControls::find(const QWidget &window, const FontTable::Row &row)
{
    return window.findChild<QWidget *>(QLatin1String(row.control));
}

void FontControls::give(QWidget &window, const QFont &font)
{
    // The window's own object name chooses its rows.
    for (const FontTable::Row &row : FontTable::rowsOf(window.objectName().toStdString())) {
        if (QWidget *control = find(window, row))
            control->setFont(font);
    }
}
