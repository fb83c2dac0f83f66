/*
 * Holds the application folder, a store built on it, the message boxes and a display font that
 * giveDisplayFont sets on each given control.
 */
#include "platform/ProgramContext.h"

#include <QWidget>

ProgramContext::ProgramContext(const QString &appDir, MessageBoxes &messages)
    : AppDir(appDir)
    , store(appDir)
    , messages(messages)
    , DisplayFont(QStringLiteral("MS Sans Serif"), 12)
{
}

ProgramContext::~ProgramContext() = default;

void ProgramContext::giveDisplayFont(const QList<QWidget *> &controls) const
{
    for (QWidget *control : controls)
        control->setFont(DisplayFont);
}
