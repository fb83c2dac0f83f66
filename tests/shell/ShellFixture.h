#pragma once

#include "../support/RecordingMessageBoxes.h"
#include "shell/Program.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class QAction;
class QListWidget;
class QMenu;
class QWidget;

// A name as a picker lists it: padded to the record's width.
QString paddedName(const char *name);
// The entries of a picker's list, in order.
QStringList namesIn(const QListWidget *list);

// A program on a folder of its own, with a message recorder, a pause that records what the screen showed, and an
// end that is only counted.
class ShellFixture : public ::testing::Test
{
protected:
    ShellFixture();

    static QStringList visibleWindows();
    // Opens `menu` from the main window's menu bar (through its parent menu when it is a submenu) and clicks
    // `item`, all with real mouse events.
    void clickMenuItem(QMenu *menu, QAction *item);
    void openMenu(QMenu *menu);
    // Puts the help file beside the program, as the build does.
    void installHelpFile();

    QTemporaryDir dir;
    RecordingMessageBoxes messages;
    Program program;
    QList<int> pauses;
    QStringList visibleDuringPause;
    qint16 backupPendingDuringPause = 0;
    int ended = 0;
};
