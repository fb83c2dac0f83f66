/*
 * Tests the main window's menus and looks: every menu's entries (caption, object name, help topic,
 * separator flag) are checked in order against a fixed table, the title label, colours, icon sizes
 * and title-bar buttons against fixed values, and then, after program.start(), real Alt key
 * presses and menu clicks. itemsOf flattens a menu's actions into Item records, and expectItems
 * compares them field by field with the expected table. The first two tests never call
 * program.start(), so they read the windows as built, not as shown.
 */
#include "ShellFixture.h"

#include "platform/HelpKey.h"
#include "shell/FrmMain.h"

#include "platform/CalendarWindow.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextCharFormat>

namespace {

class MainMenu : public ShellFixture
{
};

// One menu entry in the form the tests compare it; a table entry may leave out separator, which
// then defaults to false.
struct Item
{
    QString caption;
    QString name;
    // Read from HelpKey::TopicProperty; an action without that property gives 0, since an invalid
    // QVariant converts to 0.
    int helpTopic;
    bool separator = false;
};

// Keeps the actions' order, so a moved entry fails the comparison even when the set of entries is
// the same.
QList<Item> itemsOf(const QList<QAction *> &actions)
{
    QList<Item> items;
    for (const QAction *action : actions)
        items.append({action->text(), action->objectName(), action->property(HelpKey::TopicProperty).toInt(),
                      action->isSeparator()});
    return items;
}

// A size mismatch stops this helper only, because ASSERT in a void function returns from it; the
// calling test still goes on.
void expectItems(const QList<QAction *> &actions, const QList<Item> &expected)
{
    const QList<Item> items = itemsOf(actions);
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Names the expected entry in every failure below, so a wrong field can be traced to its
        // item.
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(items[i].caption, expected[i].caption);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].helpTopic, expected[i].helpTopic);
        EXPECT_EQ(items[i].separator, expected[i].separator);
    }
}

TEST_F(MainMenu, HoldsEveryItemInOrderWithItsNameCaptionAndHelpTopic)
{
    FrmMain &main = program.windows.frmMain();
    // Separators have no text, so their expected caption is this empty string.
    const QString none;
    // Options and Help expect topic 0, meaning their actions carry no topic; F1 on them falls back
    // elsewhere.
    expectItems(
        main.menuBar()->actions(),
        {{"&File", "mnuFile", 3}, {"&Edit", "mnuEdit", 6}, {"&Options", "mnuOptions", 0}, {"&Help", "mnuHelp", 0}});
    // The trailing space in "Print " is part of the expected caption.
    expectItems(main.mnuFile->actions(),
                {{"Print ", "mnuPrint", 4}, {none, "mnuEditBlank", 0, true}, {"Exit", "mnuExit", 5}});
    // mnuPrint is a submenu inside File, so its actions are checked apart from File's own list.
    expectItems(main.mnuPrint->actions(),
                {{"to the Screen All Records on File", "mnuPrintScreen", 4},
                 {none, "mnuBlank2", 0, true},
                 {"Set Up", "mnuPrintSetUp", 0},
                 {none, "mnuPrintBlank", 0, true},
                 {"to the \"Default\" Printer All Records on File", "mnuPrintPrinter", 4}});
    expectItems(main.mnuEdit->actions(),
                {{"Add a Birthday or Special Event Record", "mnuAdd", 7},
                 {"Edit a Birthday or Special Event Record", "mnuChange", 8},
                 {none, "mnuBlank1", 0, true},
                 {"Delete a Birthday or Special Event Record", "mnuDel", 9}});
    expectItems(main.mnuOptions->actions(),
                {{"Fonts", "mnuFonts", 0}, {none, "mnuOptionsBlank", 0, true}, {"Calendar", "mnuCalendar", 0}});
    expectItems(main.mnuHelp->actions(),
                {{"Contents", "mnuHelpIndex", 0}, {none, "mnuBlank_1", 0, true}, {"About", "mnuHelpAbout", 0}});
}

TEST_F(MainMenu, TheMainWindowLooksAsDrawn)
{
    FrmMain &main = program.windows.frmMain();
    EXPECT_EQ(main.LabelMain->text(), QStringLiteral("¡¡¡ALMANOOK!!!"));
    EXPECT_EQ(main.LabelMain->font().family(), QStringLiteral("Algerian"));
    EXPECT_EQ(main.LabelMain->font().pointSize(), 36);
    EXPECT_TRUE(main.LabelMain->font().bold());
    EXPECT_EQ(main.LabelMain->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    EXPECT_EQ(main.LabelMain->palette().color(QPalette::Window), QColor(0, 64, 0));
    EXPECT_EQ(main.Picture1->palette().color(QPalette::Window), QColor(0, 64, 0));
    EXPECT_EQ(main.Shape1->palette().color(QPalette::Window), QColor(0, 128, 0));
    // The icon must offer both the 16 and the 32 pixel sizes, not just one scaled.
    const QList<QSize> sizes = main.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
    // A minimise button is expected, but no maximise button.
    EXPECT_FALSE(main.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(MainMenu, AccessKeysOpenTheirMenus)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    struct Key
    {
        Qt::Key key;
        QMenu *menu;
    };
    for (const Key &k : {Key {Qt::Key_F, main.mnuFile}, Key {Qt::Key_E, main.mnuEdit}, Key {Qt::Key_O, main.mnuOptions},
                         Key {Qt::Key_H, main.mnuHelp}}) {
        // Sent to the window handle, so the Alt shortcut goes through the window system as a real
        // key press would.
        QTest::keyClick(main.windowHandle(), k.key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(k.menu)) << k.menu->objectName().toStdString();
        // The first Escape closes the menu and the second one leaves the menu bar, so each loop
        // starts from rest.
        QTest::keyClick(k.menu, Qt::Key_Escape);
        QTest::keyClick(main.menuBar(), Qt::Key_Escape);
        EXPECT_FALSE(k.menu->isVisible());
    }
}

TEST_F(MainMenu, CalendarOpensBesideTheMainWindowWithTodayMarked)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuOptions, main.mnuCalendar);
    // visibleWindows() sorts names, so the expected list is alphabetical, not in opening order.
    EXPECT_EQ(visibleWindows(), (QStringList {QStringLiteral("CalendarWindow"), QStringLiteral("FrmMain")}));
    const auto &calendar = *program.windows.calendar().calendar();
    EXPECT_EQ(calendar.selectedDate(), QDate::currentDate());
    EXPECT_TRUE(calendar.dateTextFormat(QDate::currentDate()).fontWeight() == QFont::Bold);
}

} // namespace
