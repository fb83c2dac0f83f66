/*
 * Builds a Program on the fixture's temporary folder and message recorder, and replaces its pause
 * and end with recorders. start() then returns without waiting, and an end leaves the test process
 * running. The menu helpers open menus and click items with real mouse events, starting from the
 * menu bar.
 */
#include "ShellFixture.h"

#include "shell/FrmMain.h"
#include "store/ReminderRecord.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

ShellFixture::ShellFixture()
    : program(dir.path(), messages)
{
    // Nothing waits here; the pause only records its length, the visible windows, and
    // BackupPending as they were at that moment.
    program.pause = [this](int milliseconds) {
        pauses.append(milliseconds);
        visibleDuringPause = visibleWindows();
        backupPendingDuringPause = program.store.BackupPending;
    };
    program.endProcess = [this] { ++ended; };
}

QStringList ShellFixture::visibleWindows()
{
    QStringList visible;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            visible.append(window->objectName());
    }
    visible.sort();
    return visible;
}

void ShellFixture::openMenu(QMenu *menu)
{
    FrmMain &main = program.windows.frmMain();
    // Opens the chain of parent menus first, by recursion, until a top-level menu is reached from
    // the bar.
    if (auto *parent = qobject_cast<QMenu *>(menu->parentWidget())) {
        openMenu(parent);
        // A submenu opens when the mouse comes to rest on its item. The mouse may still be there from an earlier
        // opening, and a move to where it is already is no move: it comes from the menu's corner.
        QTest::mouseMove(parent->windowHandle(), QPoint(0, 0));
        QTest::mouseMove(parent->windowHandle(), parent->actionGeometry(menu->menuAction()).center());
    } else {
        QMenuBar *bar = main.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    }
    // Polls for up to 100 × 10 ms, about one second, for the menu to show before waiting for it to
    // be exposed.
    for (int wait = 0; wait < 100 && !menu->isVisible(); ++wait)
        QTest::qWait(10);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << menu->objectName().toStdString();
}

void ShellFixture::clickMenuItem(QMenu *menu, QAction *item)
{
    openMenu(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void ShellFixture::installHelpFile()
{
    // QFile::copy does not overwrite, so this fails if a help file is already at
    // program.helpFile().
    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_HELP_FILE), program.helpFile()));
}

QString paddedName(const char *name)
{
    // Pads with spaces to NameWidth; a longer name is kept whole, since leftJustified does not
    // truncate by default.
    return QString::fromLatin1(name).leftJustified(ReminderRecord::NameWidth);
}

QStringList namesIn(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}
