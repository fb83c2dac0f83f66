#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>

void FontSubstitutes::install()
{
    // The system's font is loaded at start-up all the same, for the menus: what it loads as tells whether its
    // name is a face of its own. A generic name ("Sans Serif", Qt's when no desktop names a face) never
    // loads as one: put in front of a missing face it is tried and passed over, and the platform's own pick is
    // shown all the same, after a second search through every installed face.
    const QFont system = QGuiApplication::font();
    // A name may carry its foundry ("Family [Foundry]"); the face loaded is named without it.
    const QString named = system.family().section(QStringLiteral(" ["), 0, 0);
    if (QFontInfo(system).family().compare(named, Qt::CaseInsensitive) != 0)
        return;
    // A stand-in is asked for only when the face itself is missing.
    for (const QString &family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Algerian")}) {
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitution(family, system.family());
    }
}
