#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QGuiApplication>

void FontSubstitutes::install()
{
    // A stand-in is asked for only when the face itself is missing. Asking the font database whether it is
    // would make it read every installed family, many times the cost of the lookup it saves.
    const QString standIn = QGuiApplication::font().family();
    for (const QString &family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Algerian")}) {
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitution(family, standIn);
    }
}
