#pragma once

#include <QString>

// The font in which the record windows show their text. The default is the main window's font.
struct FontSetting
{
    QString FontName = QStringLiteral("MS Sans Serif");
    bool FontBold = false;
    bool FontItalic = false;
    float FontSize = 12.0f;

    bool operator==(const FontSetting &) const = default;
};
