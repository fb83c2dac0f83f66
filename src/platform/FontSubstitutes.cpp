#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

void FontSubstitutes::install()
{
    const QString standIn = QGuiApplication::font().family();
    for (const QString &family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Algerian")}) {
        if (!QFontDatabase::hasFamily(family) && QFont::substitutes(family).isEmpty())
            QFont::insertSubstitution(family, standIn);
    }
}
