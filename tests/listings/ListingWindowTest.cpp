/*
 * Opens the on-screen listing through the main window's Print and Screen menu items against a data
 * file written read-only. Each test writes the file state it needs, opens the listing, then checks
 * the messages shown, the windows left visible and the data and backup files. Entry counts follow
 * from five rows per record with a year and four without.
 */
#include "ListingFixture.h"

#include "listings/FrmPrint.h"
#include "listings/ListingText.h"
#include "platform/HelpViewer.h"
#include "shell/FrmMain.h"

#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

class ListingWindow : public ListingFixture
{
protected:
    // Goes through the menus as a user would, then returns the listing window; any message raised
    // on the way is recorded in messages.
    FrmPrint &listOnScreen()
    {
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuPrint, main.mnuPrintScreen);
        return program.windows.frmPrint();
    }
};

TEST_F(ListingWindow, ListsEveryRecordInFileOrderUntilOk)
{
    // Not in date order: the listing keeps the order of the file.
    writeGuardedData(linesOf({May, Jan}));
    FrmPrint &listing = listOnScreen();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmPrint")});
    // May has a year, so its block has five rows with the age from age(); Jan has year zero, so it
    // gets four rows and keeps its two leading blanks.
    const QStringList expected = {
        QStringLiteral("May                           "),
        QStringLiteral("May  5"),
        QStringLiteral("Party                    "),
        QStringLiteral("Age or Anniversary:  ") + age(1950),
        ListingText::Separator,
        QStringLiteral("  Jan                         "),
        QStringLiteral("Jan  10"),
        QStringLiteral("Birthday                 "),
        ListingText::Separator,
    };
    EXPECT_EQ(listing.entries(), expected);
    // The view shows what it holds.
    const QModelIndex first = listing.List_Print_Bday->model()->index(0, 0);
    // The first row must reach the view and have a rectangle there, not just sit in the model.
    EXPECT_EQ(first.data().toString(), expected[0]);
    EXPECT_TRUE(listing.List_Print_Bday->visualRect(first).isValid());
    // The first command of the run made the back up; the file is guarded again.
    EXPECT_TRUE(isReadOnly(data()));
    // The backup holds the file as written, and BackupPending is back at zero afterwards.
    EXPECT_EQ(readBytes(backup()), linesOf({May, Jan}));
    EXPECT_EQ(program.store.BackupPending, 0);

    // OK hides the window and empties its entries, so the second listing below shows each record
    // once, not twice.
    QTest::mouseClick(listing.Com_OK, Qt::LeftButton);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(listing.entries().isEmpty());

    // Again: every record once.
    listOnScreen();
    EXPECT_EQ(listing.entries(), expected);
}

TEST_F(ListingWindow, IsASizableWindowWhoseControlsKeepTheirPlace)
{
    writeGuardedData(linesOf({May}));
    // An unusual font makes the controls, which take the display font, easy to tell from the
    // window, which keeps its own.
    program.DisplayFont = QFont(QStringLiteral("DejaVu Serif"), 17, QFont::Bold, true);
    FrmPrint &listing = listOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&listing));

    EXPECT_EQ(listing.windowTitle(), QStringLiteral("Birthday/Special Event Records on File"));
    const Qt::WindowFlags flags = listing.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // in the task bar
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_NE(listing.minimumSize(), listing.maximumSize());
    // Centred by its load: the window's size on the screen's, its frame placed where that puts it.
    const QSize room = listing.screen()->geometry().size() - listing.size();
    EXPECT_LE(qAbs(listing.pos().x() - room.width() / 2), 1);
    EXPECT_LE(qAbs(listing.pos().y() - room.height() / 2), 1);

    // The display font on both controls; the window keeps its own.
    EXPECT_EQ(listing.List_Print_Bday->font(), program.DisplayFont);
    EXPECT_EQ(listing.Com_OK->font(), program.DisplayFont);
    EXPECT_EQ(listing.font().family(), QStringLiteral("MS Sans Serif"));

    const QRect ok = listing.Com_OK->geometry(), list = listing.List_Print_Bday->geometry();
    for (const QSize size : {listing.size() * 2, listing.size() / 3}) {
        listing.resize(size);
        // Lets the resize be handled before the geometries are read.
        QTest::qWait(0);
        EXPECT_EQ(listing.size(), size);
        EXPECT_EQ(listing.Com_OK->geometry(), ok);
        EXPECT_EQ(listing.List_Print_Bday->geometry(), list);
    }

    // OK comes first in the tab order, the list second.
    listing.Com_OK->setFocus();
    QTest::keyClick(listing.Com_OK, Qt::Key_Tab);
    EXPECT_TRUE(listing.List_Print_Bday->hasFocus());
}

TEST_F(ListingWindow, F1OpensTheListingTopic)
{
    installHelpFile();
    writeGuardedData(linesOf({May}));
    FrmPrint &listing = listOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&listing));
    listing.List_Print_Bday->setFocus();
    QTest::keyClick(listing.List_Print_Bday, Qt::Key_F1);
    ASSERT_TRUE(program.windows.help().isVisible());
    EXPECT_EQ(program.windows.help().currentAnchor(), QStringLiteral("topic-4"));
}

TEST_F(ListingWindow, NoEntriesInAnEmptyFileLeavesItWritable)
{
    // An empty file gives the warning, opens no listing, and leaves the file writable.
    writeGuardedData({});
    listOnScreen();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    EXPECT_EQ(messages.shown[0].icon, MessageBoxes::Icon::Exclamation);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(isWritable(data()));
}

TEST_F(ListingWindow, NoDataFileIsNoEntries)
{
    listOnScreen();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_FALSE(QFile::exists(data()));
}

TEST_F(ListingWindow, AnUnreadableLineIsNoticedFirstThenTheRecordsBeforeItAreListed)
{
    // The backup is given other bytes than the data file, so any overwrite of it would show.
    writeGuardedData(withUnreadableLine(linesOf({May})));
    writeBytes(backup(), linesOf({May, Jan}));
    FrmPrint &listing = listOnScreen();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("cannot be read after its first record")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.windowsWhenShown[0], QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmPrint")});
    // Five rows: May's block alone, the one record before the unreadable line.
    EXPECT_EQ(listing.entries().size(), 5);
    EXPECT_EQ(readBytes(backup()), linesOf({May, Jan}));
    EXPECT_TRUE(isReadOnly(data()));
}

// A full table on screen: 163,835 entries, the last of them reached from the keyboard.
TEST_F(ListingWindow, MoreRecordsThanTheEditorHoldsAreNoticedThenListedInPart)
{
    // There are MaxRecords + 1 records with a year, so five rows each, and only MaxRecords of them
    // are listed.
    writeGuardedData(tooManyRecords());
    FrmPrint &listing = listOnScreen();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("more records than the Editor can handle")));
    EXPECT_EQ(messages.windowsWhenShown[0], QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmPrint")});
    ASSERT_EQ(listing.entries().size(), 5 * RecordStore::MaxRecords);

    QListView *list = listing.List_Print_Bday;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&listing));
    list->setFocus();
    // End must select the last row and scroll it into view; a block's last row is the separator.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 5 * RecordStore::MaxRecords - 1);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    EXPECT_EQ(list->currentIndex().data().toString(), ListingText::Separator);
}

TEST_F(ListingWindow, ADamagedFileGoesToTheRecoveryWithNoWindowShown)
{
    // The data ends in a cut-off line, which sends the program to recovery instead of a listing.
    writeGuardedData(linesOf({May}) + "\"Cut\",3");
    writeBytes(backup(), linesOf({May, Jan}));
    listOnScreen();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(' ').toStdString();
    // After recovery, the data file holds the backup's bytes.
    EXPECT_EQ(readBytes(data()), linesOf({May, Jan}));
}

} // namespace
