/*
 * Keeps the program directory, builds the record store from it, and sets the display font.
 */
#include "context/ProgramContext.h"

ProgramContext::ProgramContext(const QString &appDir, MessageBoxes &messages)
    : AppDir(appDir)
    , store(appDir)
    , messages(messages)
    , DisplayFont(QStringLiteral("MS Sans Serif"), 12)
{
}

ProgramContext::~ProgramContext() = default;
