#pragma once

#include <QString>

// The font in which the record windows show their text, as the settings file holds it. A default-made value is
// the default display font: the main window's own font, the one its picture box shows.
struct FontSetting
{
    QString FontName = QStringLiteral("MS Sans Serif");
    bool FontBold = false;
    bool FontItalic = false;
    float FontSize = 12.0f; // points

    bool operator==(const FontSetting &) const = default;
};
