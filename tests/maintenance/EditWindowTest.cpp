/*
 * Drives the program's edit path from start to finish. The main window's Edit/Change menu opens a
 * picker that lists the data file's records, a double-click on a row opens the edit window on that
 * record, and its Enter button writes the file back. Each test writes the data file itself,
 * read-only unless told otherwise, then checks which windows are visible, which messages were
 * shown, the exact bytes of the data and backup files, and whether the data file ends writable.
 * Some tests rewrite the file between steps to act as another program. The helpers run in order:
 * openPicker, then pick, then replace on the edit window's boxes.
 */
#include "../shell/ShellFixture.h"
#include "support/StoreTestSupport.h"

#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "platform/PickList.h"
#include "platform/SequencedButton.h"
#include "shell/FrmMain.h"

#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

// Year and event default to 0 and "Birthday", so Dec is built with year 0.
ReminderRecord record(const char *name, int month, int day, int year = 0, const char *event = "Birthday")
{
    return makeRecord(name, month, day, year, event);
}

// Tests compare whole files against this byte for byte, so every expected file must be built
// through the same helper as the data written.
QByteArray lines(std::initializer_list<ReminderRecord> records)
{
    return linesOf(records);
}

// By month these sort Jan, May, Dec, so moving Jan to November must place it between May and Dec.
const ReminderRecord Jan = record("Jan", 1, 10, 1980);
const ReminderRecord May = record("May", 5, 5, 1950, "Party");
const ReminderRecord Dec = record("Dec", 12, 24);

class EditWindow : public ShellFixture
{
protected:
    // ASSERT in SetUp stops the test before any window is touched if the program fails to start.
    void SetUp() override { ASSERT_TRUE(program.start()); }

    void writeData(const QByteArray &bytes, bool readOnly = true)
    {
        QFile file(program.store.dataFilePath());
        // A previous write leaves the file read-only, and opening it for writing would then fail,
        // so the owner write bit goes back on first.
        if (file.exists())
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        if (readOnly)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        // A missing or unopenable file reads as "(none)", so a failed comparison shows it apart
        // from an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // Only the owner write bit is checked.
    bool writable() const { return QFile::permissions(program.store.dataFilePath()) & QFileDevice::WriteOwner; }
    FrmChange1 &openPicker()
    {
        FrmMain &main = program.windows.frmMain();
        // Goes through the menu as a user would; the picker is returned even when the program
        // shows a message instead, so callers check visibleWindows.
        clickMenuItem(main.mnuEdit, main.mnuChange);
        return program.windows.frmChange1();
    }
    // A real double-click on a row, through the window as the window system delivers it.
    FrmChange2 &pick(int row)
    {
        FrmChange1 &picker = program.windows.frmChange1();
        QListWidget *list = picker.ListChange;
        // The row rectangle is in viewport coordinates; it is mapped to the picker because the
        // click is sent to the picker's window handle.
        const QPoint at = list->viewport()->mapTo(&picker, list->visualItemRect(list->item(row)).center());
        QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, at);
        // Returned whether or not the edit window opened, so tests check visibleWindows or
        // messages themselves.
        return program.windows.frmChange2();
    }
    void replace(EntryTextBox *box, const QString &text)
    {
        // The click gives the box focus, and selectAll makes the typed keys replace the whole text
        // through the box's own key handling.
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

TEST_F(EditWindow, NoEntriesInAnEmptyFileLeavesItWritableAndTheMainWindowShown)
{
    writeData({});
    openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // Unlike the tests with records, the data file ends writable here.
    EXPECT_TRUE(writable());
}

TEST_F(EditWindow, ThePickerListsWholeNamesInFileOrderAndItsCancelLeadsBack)
{
    writeData(lines({May, Jan}));
    FrmChange1 &picker = openPicker();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmChange1")});
    ASSERT_EQ(picker.ListChange->count(), 2);
    // Names keep file order, May before Jan, unsorted, and each is padded with blanks to one fixed
    // width.
    EXPECT_EQ(picker.ListChange->item(0)->text(), QStringLiteral("May                           "));
    EXPECT_EQ(picker.ListChange->item(1)->text(), QStringLiteral("Jan                           "));
    EXPECT_FALSE(writable());

    QTest::mouseClick(picker.ComCancel, Qt::LeftButton);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // Cancel also empties the list, so a later opening lists the file afresh.
    EXPECT_EQ(picker.ListChange->count(), 0);
}

TEST_F(EditWindow, AnEditThatMovesARecordRewritesTheFileInDateOrder)
{
    const QByteArray before = lines({Jan, May, Dec});
    writeData(before);
    openPicker();
    FrmChange2 &edit = pick(0);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmChange2")});
    EXPECT_EQ(edit.Text_Name->text(), QStringLiteral("Jan"));
    EXPECT_EQ(edit.Text_Month->text(), QStringLiteral("1"));
    EXPECT_EQ(edit.Text_Age->text(), QStringLiteral("1980"));
    // The row picked, not the name, becomes the edit index.
    EXPECT_EQ(program.EditIndex, 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    EXPECT_TRUE(edit.Text_Name->hasFocus());

    replace(edit.Text_Month, QStringLiteral("11"));
    QTest::mouseClick(edit.ComEnter, Qt::LeftButton);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // Jan at 11/10 now falls after May at 5/5 and before Dec at 12/24; the backup holds the file
    // exactly as it was before this edit.
    EXPECT_EQ(read(program.store.dataFilePath()), lines({May, record("Jan", 11, 10, 1980), Dec}));
    EXPECT_EQ(read(program.store.backupFilePath()), before);
    EXPECT_FALSE(writable());
}

TEST_F(EditWindow, AnEditWithoutChangeLeavesOurFileAsItWas)
{
    const QByteArray before = lines({Jan, May, Dec});
    writeData(before);
    openPicker();
    FrmChange2 &edit = pick(1);
    QTest::mouseClick(edit.ComEnter, Qt::LeftButton);
    // Enter with nothing changed still leaves the backup equal to the data file.
    EXPECT_EQ(read(program.store.dataFilePath()), before);
    EXPECT_EQ(read(program.store.backupFilePath()), before);
}

TEST_F(EditWindow, OfTwoRecordsWithTheSameNameTheClickedOneIsEdited)
{
    // Same name and date; only the event tells the two apart, so the check shows the second row,
    // not the first match by name, was edited.
    const auto first = record("Twin", 4, 1, 0, "First"), second = record("Twin", 4, 1, 0, "Second");
    writeData(lines({first, second}));
    openPicker();
    FrmChange2 &edit = pick(1);
    EXPECT_EQ(edit.Text_Event->text(), QStringLiteral("Second"));
    replace(edit.Text_Event, QStringLiteral("Changed"));
    QTest::mouseClick(edit.ComEnter, Qt::LeftButton);
    EXPECT_EQ(read(program.store.dataFilePath()), lines({first, record("Twin", 4, 1, 0, "Changed")}));
}

TEST_F(EditWindow, ARecordChangedByAnotherProgramIsNotEdited)
{
    writeData(lines({Jan, May}));
    FrmChange1 &picker = openPicker();
    writeData(lines({Jan})); // another program, between the listing and the pick
    // Row 1 no longer exists in the file, so the pick is refused with a message, the list is
    // emptied and the file is not rewritten.
    pick(1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("changed by another program")));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(picker.ListChange->count(), 0);
    EXPECT_EQ(read(program.store.dataFilePath()), lines({Jan}));
}

// Only a left-button double-click that lands on an entry opens it.
TEST_F(EditWindow, OtherDoubleClicksDoNothing)
{
    writeData(lines({Jan}));
    FrmChange1 &picker = openPicker();
    QListWidget *list = picker.ListChange;
    // A point inside the viewport 5 pixels above its bottom, below the single row.
    const QPoint below = list->viewport()->mapTo(&picker, QPoint(10, list->viewport()->height() - 5));
    const QPoint onEntry = list->viewport()->mapTo(&picker, list->visualItemRect(list->item(0)).center());

    QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, below); // nothing selected yet
    QTest::mouseDClick(picker.windowHandle(), Qt::RightButton, {}, onEntry);
    // The right double-click made the row current without opening it, so the next click tests a
    // miss while an entry is selected.
    ASSERT_EQ(list->currentRow(), 0);
    QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, below); // the entry selected, the click below it
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmChange1")});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(list->count(), 1);
}

// Opening the edit window is no focus move: no box that held the focus when the window was last hidden runs its
// rules, and the counter of the year box stays as it stood.
TEST_F(EditWindow, OpeningRunsNoRuleWhereverTheFocusWasLeft)
{
    // The second record's year 75 is one the year rule refuses.
    writeData(lines({Jan, record("Old", 2, 2, 75)}));

    // A right-button press arms the cancel path; the Tab into the year box closes the window and counts a stay.
    openPicker();
    FrmChange2 &edit = pick(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    QTest::mouseClick(edit.Text_Day, Qt::LeftButton);
    QTest::mousePress(edit.ComCancel, Qt::RightButton);
    QTest::mouseRelease(edit.ComCancel, Qt::RightButton);
    QTest::keyClick(edit.Text_Day, Qt::Key_Tab);
    ASSERT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // The Tab into the year box counted one stay there.
    ASSERT_EQ(program.AgeFocusCount, 1);

    openPicker();
    pick(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    // Lets queued events run, so any deferred focus move or rule message would have happened
    // before the checks.
    QTest::qWait(0);
    EXPECT_TRUE(edit.Text_Name->hasFocus());
    EXPECT_TRUE(messages.shown.isEmpty());
    // The counter as it stands: a stay in the year box is still due, so the first Tab lands there.
    QTest::keyClick(edit.Text_Name, Qt::Key_Tab);
    EXPECT_TRUE(edit.Text_Age->hasFocus());
    EXPECT_TRUE(messages.shown.isEmpty());

    // Left in the year box by Cancel, then opened on a record whose year the year rule refuses: no message.
    QTest::mouseClick(edit.ComCancel, Qt::LeftButton);
    ASSERT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    openPicker();
    // Opens Old, whose shown year 75 the year rule would refuse if it ran on opening.
    pick(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    QTest::qWait(0);
    EXPECT_EQ(edit.Text_Age->text(), QStringLiteral("75"));
    EXPECT_TRUE(edit.Text_Name->hasFocus());
    // value(0) yields an empty text on an empty list, so the diagnostic never indexes past the
    // end.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
}

TEST_F(EditWindow, AnEditRefusedBecauseTheFileChangedClosesToTheMainWindow)
{
    writeData(lines({Jan, May}));
    openPicker();
    FrmChange2 &edit = pick(1);
    // The file shrinks to one record while row 1 is in the edit window, so Enter must find the
    // record gone.
    writeData(lines({Jan})); // another program, while the record is shown
    QTest::mouseClick(edit.ComEnter, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("choose the record again")));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // The edit window is cleared as it closes, leaving no text of the refused record.
    EXPECT_EQ(edit.Text_Name->text(), QString());
    EXPECT_EQ(read(program.store.dataFilePath()), lines({Jan}));
}

TEST_F(EditWindow, ADamagedFileFoundByOkEndsWithNoWindowShown)
{
    writeData(lines({Jan, May}));
    openPicker();
    FrmChange2 &edit = pick(0);
    // The appended line is cut short, so the file is damaged when Enter rereads it.
    writeData(lines({Jan, May}) + "\"Cut\",3");
    QTest::mouseClick(edit.ComEnter, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    // The program was ended once; no window is left visible.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(' ').toStdString();
}

} // namespace

namespace {

// A line that cannot be read: the notice first, then the picker with the records before it; the back up untouched.
TEST_F(EditWindow, AnUnreadableLineIsNoticedFirstThenTheRecordsBeforeItAreListed)
{
    // The second line cannot be read. The backup is given two records so the checks show it is
    // neither used nor overwritten here.
    writeData(lines({Jan}) + "\"Bad\",99999,1,0,\"x\",-1,#TRUE#\r\n");
    QFile backup(program.store.backupFilePath());
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write(lines({Jan, May}));
    backup.close();

    FrmChange1 &picker = openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("cannot be read after its first record")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmChange1")});
    EXPECT_EQ(picker.ListChange->count(), 1);
    EXPECT_EQ(read(program.store.backupFilePath()), lines({Jan, May}));
    EXPECT_FALSE(writable());
}

TEST_F(EditWindow, ADamagedFileFoundByTheEditCommandGoesToTheRecovery)
{
    // The file ends in a cut-off line. Unlike the unreadable line above, this sends opening the
    // picker to recovery: the data file takes the backup's records and the program ends.
    writeData(lines({Jan}) + "\"Cut\",3");
    QFile backup(program.store.backupFilePath());
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write(lines({Jan, May}));
    backup.close();

    openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    EXPECT_EQ(read(program.store.dataFilePath()), lines({Jan, May}));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty());
}

} // namespace
