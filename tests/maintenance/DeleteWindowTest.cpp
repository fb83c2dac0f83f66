/*
 * Drives the Delete command and its picker window: opening it from the Edit menu, double-clicking
 * a listed record, answering the question, and checking what is left in the data and backup files.
 * The data file is set read-only before each command, as the program leaves it between commands.
 * The tests check that it stays read-only after a change and becomes writable when found empty.
 * Damaged or changed files lead to recovery or refusal instead of a write. Further tests check the
 * pictures the window uses and the real message boxes: which key picks which button, and that a
 * name is shown as plain text.
 */
#include "../shell/ShellFixture.h"
#include "support/StoreTestSupport.h"

#include "maintenance/FrmDelete.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/SystemMessageBoxes.h"
#include "shell/FrmMain.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Builds a record with year 0 and the event "Birthday" unless they are given.
ReminderRecord record(const char *name, int month, int day, int year = 0, const char *event = "Birthday")
{
    return makeRecord(name, month, day, year, event);
}

QByteArray lines(std::initializer_list<ReminderRecord> records)
{
    return linesOf(records);
}

// Three records in calendar order. Dec has no year.
const ReminderRecord Jan = record("Jan", 1, 10, 1980);
const ReminderRecord May = record("May", 5, 5, 1950, "Party");
const ReminderRecord Dec = record("Dec", 12, 24);

using Button = MessageBoxes::Button;

class DeleteWindow : public ShellFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(program.start()); }

    QString data() const { return program.store.dataFilePath(); }
    QString backup() const { return program.store.backupFilePath(); }
    // The data file as the program leaves it between commands: read-only.
    void writeGuardedData(const QByteArray &bytes)
    {
        writeBytes(data(), bytes);
        setWritable(data(), false);
    }
    // Returns the picker even when the command only shows a message, so tests check visibility
    // themselves.
    FrmDelete &openPicker()
    {
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuEdit, main.mnuDel);
        return program.windows.frmDelete();
    }
    // A real double-click, through the window as the window system delivers it.
    void doubleClick(QPoint inList, Qt::MouseButton button = Qt::LeftButton)
    {
        FrmDelete &picker = program.windows.frmDelete();
        // The point is mapped from the list's viewport into window coordinates, because the event
        // goes to the window handle.
        QTest::mouseDClick(picker.windowHandle(), button, {}, picker.ListDelete->viewport()->mapTo(&picker, inList));
    }
    void pick(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidget *list = program.windows.frmDelete().ListDelete;
        // Double-clicks the centre of the given row's rectangle.
        doubleClick(list->visualItemRect(list->item(row)).center(), button);
    }
    static MessageBoxes::Request question(const QString &name)
    {
        // The confirmation request expected for a name: the Question icon, Ok and Cancel, with
        // Cancel as the default.
        return {QStringLiteral("Do you really want to delete [%1]?").arg(name),
                QStringLiteral("!!!HEY!!!"),
                MessageBoxes::Icon::Question,
                {Button::Ok, Button::Cancel},
                Button::Cancel};
    }
};

TEST_F(DeleteWindow, DeletingTheOnlyRecordLeavesAnEmptyGuardedFileThatTheNextDeleteFindsEmptyAndLeavesWritable)
{
    // No data file: the message, and no file made.
    openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0],
              (MessageBoxes::Request {QStringLiteral("There are no entries on file!"), QStringLiteral("WHOA!!!")}));
    EXPECT_FALSE(QFile::exists(data()));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});

    // From here there is one record, in a read-only file.
    writeGuardedData(lines({Jan}));
    FrmDelete &picker = openPicker();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmDelete")});
    ASSERT_EQ(namesIn(picker.ListDelete), QStringList {paddedName("Jan")});
    // No answer is queued, and the empty data file afterwards shows that the delete was confirmed.
    pick(0);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1], question(QStringLiteral("Jan")));
    // The picker is still the window on show while the question is asked.
    EXPECT_EQ(messages.windowsWhenShown[1], QStringList {QStringLiteral("FrmDelete")});
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(picker.ListDelete->count(), 0);
    // Deleting the last record leaves an empty file, still read-only, and a backup that holds the
    // record.
    EXPECT_EQ(readBytes(data()), QByteArray());
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(readBytes(backup()), lines({Jan}));

    openPicker();
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[2].text, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    // An empty file found by the Delete command is left writable.
    EXPECT_TRUE(isWritable(data()));
    EXPECT_EQ(readBytes(data()), QByteArray());
}

TEST_F(DeleteWindow, OfTwoRecordsWithTheSameNameTheClickedOneGoesAndTheRestKeepTheirOrder)
{
    // Two records that differ only in their event, so the list shows the same name twice.
    const auto first = record("Twin", 4, 1, 0, "First"), second = record("Twin", 4, 1, 0, "Second");
    // Not in date order, as another writer may leave it: a delete does not sort.
    writeGuardedData(lines({Dec, first, second, Jan}));
    FrmDelete &picker = openPicker();
    EXPECT_EQ(namesIn(picker.ListDelete),
              (QStringList {paddedName("Dec"), paddedName("Twin"), paddedName("Twin"), paddedName("Jan")}));
    // Row 2 is the second Twin. Only that one goes, and the rest keep the file's order.
    pick(2);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Do you really want to delete [Twin]?"));
    EXPECT_EQ(readBytes(data()), lines({Dec, first, Jan}));
    EXPECT_TRUE(isReadOnly(data()));
}

// The first copy of the run is made by the Delete command; later deletions rotate the file alone.
TEST_F(DeleteWindow, AfterEachDeletionTheBackupHoldsTheFileAsItWasJustBefore)
{
    // An older backup, which the first Delete of the run replaces.
    writeBytes(backup(), lines({Dec}));
    QByteArray before = lines({Jan, May, Dec});
    writeGuardedData(before);
    // The first copy of the run has not been made yet.
    ASSERT_TRUE(program.store.BackupPending);
    openPicker();
    pick(1);
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_EQ(readBytes(data()), lines({Jan, Dec}));
    EXPECT_FALSE(program.store.BackupPending);

    // Captured again so the second deletion can be checked against the file as the first one left
    // it.
    before = readBytes(data());
    openPicker();
    pick(1);
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_EQ(readBytes(data()), lines({Jan}));
    EXPECT_TRUE(isWritable(backup()));
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(DeleteWindow, ANameWithLeadingBlanksIsListedWholeAndAskedAboutTrimmed)
{
    const auto indented = record("   Ann Lee", 3, 3);
    writeGuardedData(lines({indented}));
    FrmDelete &picker = openPicker();
    EXPECT_EQ(namesIn(picker.ListDelete), QStringList {paddedName("   Ann Lee")});
    // The next question gets Cancel.
    messages.answerNext(Button::Cancel);
    pick(0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0], question(QStringLiteral("Ann Lee")));
    // Cancel: the picker closes all the same, and nothing changes.
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(readBytes(data()), lines({indented}));
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(readBytes(backup()), lines({indented})); // the first copy of the run
}

// Only a left-button double-click that lands on an entry asks.
TEST_F(DeleteWindow, OtherDoubleClicksDoNothing)
{
    writeGuardedData(lines({Jan}));
    FrmDelete &picker = openPicker();
    // A point 5 pixels above the bottom of the viewport, below the only row.
    const QPoint below(10, picker.ListDelete->viewport()->height() - 5);

    doubleClick(below); // nothing selected yet
    // A right-button double-click selects the row but does not ask.
    pick(0, Qt::RightButton);
    ASSERT_EQ(picker.ListDelete->currentRow(), 0);
    // A selected row is not enough: the double-click has to land on the entry.
    doubleClick(below); // the entry selected, the click below it
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmDelete")});
    EXPECT_EQ(picker.ListDelete->count(), 1);
    EXPECT_EQ(readBytes(data()), lines({Jan}));
}

TEST_F(DeleteWindow, ARecordChangedByAnotherProgramIsNotDeleted)
{
    writeGuardedData(lines({Jan, May}));
    FrmDelete &picker = openPicker();
    // The same records in a different order, rewritten after the list was filled.
    writeGuardedData(lines({May, Jan})); // another program, between the listing and the pick
    pick(0);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Do you really want to delete [Jan]?"));
    // The question is still asked, and then the change is reported instead of writing.
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("changed by another program")))
        << messages.shown[1].text.toStdString();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(picker.ListDelete->count(), 0);
    EXPECT_EQ(readBytes(data()), lines({May, Jan}));
    EXPECT_TRUE(isReadOnly(data()));
}

// A line that cannot be read: the notice first, then the picker with the records before it; the back up untouched.
// Deleting one of them is refused, since the records after the line would go with it.
TEST_F(DeleteWindow, AnUnreadableRemainderIsNoticedFirstThenTheReadableRecordsAreListed)
{
    // Two good records, then a line the reader cannot read, then one more record.
    const QByteArray file = lines({Jan, May}) + "\"Bad\",99999,1,0,\"x\",-1,#TRUE#\r\n" + lines({Dec});
    writeGuardedData(file);
    writeBytes(backup(), lines({Dec}));

    FrmDelete &picker = openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    // The notice counts the records read before the bad line.
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("cannot be read after its first 2 records")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.windowsWhenShown[0], QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmDelete")});
    EXPECT_EQ(namesIn(picker.ListDelete), (QStringList {paddedName("Jan"), paddedName("May")}));
    // The backup is left alone while the file cannot be read whole.
    EXPECT_EQ(readBytes(backup()), lines({Dec}));
    EXPECT_TRUE(isReadOnly(data()));

    pick(0);
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[1], question(QStringLiteral("Jan")));
    // The deletion is refused after the question, because writing back only the readable records
    // would lose the rest.
    EXPECT_TRUE(messages.shown[2].text.contains(QStringLiteral("Nothing was saved")))
        << messages.shown[2].text.toStdString();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(readBytes(data()), file);
    EXPECT_EQ(readBytes(backup()), lines({Dec}));
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(DeleteWindow, ADamagedFileFoundByTheDeleteCommandGoesToTheRecovery)
{
    // A whole record followed by one cut short, with a backup that holds two records.
    writeGuardedData(lines({Jan}) + "\"Cut\",3");
    writeBytes(backup(), lines({Jan, May}));
    openPicker();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    // The recovery puts the backup's contents back into the data file. ended is 1 and no window is
    // left.
    EXPECT_EQ(readBytes(data()), lines({Jan, May}));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(' ').toStdString();
}

TEST_F(DeleteWindow, ADamagedFileFoundByTheConfirmedDeleteGoesToTheRecovery)
{
    writeGuardedData(lines({Jan, May}));
    // Opening the picker makes the backup with both records.
    openPicker(); // the first copy of the run: the backup holds both records
    // The damage happens after the list was read, so it is found only by the confirmed delete.
    writeGuardedData(lines({Jan, May}) + "\"Cut\",3");
    pick(1);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("!!!HEY!!!"));
    EXPECT_EQ(messages.shown[1].title, QStringLiteral("Fix in Progress!!!"));
    // The data file is restored from the backup made when the picker opened.
    EXPECT_EQ(readBytes(data()), lines({Jan, May}));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(' ').toStdString();
}

// The strip: red, and dark letters in each of its seven bands, one a letter of DELETE?. The warning triangle: yellow
// with a black mark on a clear ground, at both sizes, in no more than 16 colours.
TEST(DeletePictures, AreDrawnAsDescribed)
{
    const QImage strip = Pictures::deleteStrip().toImage();
    // The strip must be 61 by 286 pixels with no alpha channel.
    ASSERT_EQ(strip.size(), QSize(61, 286));
    EXPECT_FALSE(strip.hasAlphaChannel());
    EXPECT_EQ(QColor(strip.pixel(1, 1)), QColor(220, 0, 0));
    // Integer division gives 40 rows per band, so the seven bands cover rows 0 to 279 and the last
    // 6 rows are not checked.
    const int band = 286 / 7;
    for (int letter = 0; letter < 7; ++letter) {
        int dark = 0;
        for (int y = letter * band; y < (letter + 1) * band; ++y) {
            for (int x = 0; x < strip.width(); ++x)
                dark += qGray(strip.pixel(x, y)) < 40;
        }
        EXPECT_GT(dark, 20) << "band " << letter;
    }
    // The letters are italic and not bold: the face the platform found for them is a light one, and the strip
    // holds clearly less ink than the same letters drawn bold.
    const QFont font = Pictures::deleteStripFont();
    EXPECT_TRUE(QFontInfo(font).italic());
    EXPECT_LT(QFontInfo(font).weight(), int(QFont::DemiBold));
    // The same seven letters redrawn in bold on the same red ground, to compare the amount of ink.
    QImage heavy(strip.size(), QImage::Format_RGB888);
    heavy.fill(QColor(220, 0, 0));
    {
        QPainter p(&heavy);
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::black);
        const QString letters = QStringLiteral("DELETE?");
        for (qsizetype i = 0; i < letters.size(); ++i)
            p.drawText(QRectF(0, i * 286.0 / 7, strip.width(), 286.0 / 7), Qt::AlignCenter, letters.mid(i, 1));
    }
    const auto ink = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 40;
        }
        return dark;
    };
    // The strip must have under 90% of the bold version's dark pixels, using integer arithmetic.
    EXPECT_LT(ink(strip), ink(heavy) * 9 / 10);

    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        const QImage triangle = Pictures::warningTriangle(size).toImage();
        ASSERT_EQ(triangle.size(), QSize(size, size));
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                colours.insert(triangle.pixel(x, y));
        }
        EXPECT_LE(colours.size(), 16);
        EXPECT_TRUE(colours.contains(qRgb(255, 255, 0)));
        EXPECT_TRUE(colours.contains(qRgb(0, 0, 0)));
        // The top-left corner is fully transparent.
        EXPECT_EQ(qAlpha(triangle.pixel(0, 0)), 0);
        // At size 16 this is pixel (8, 10); at 32 it is (16, 21).
        EXPECT_EQ(triangle.pixel(size / 2, size * 2 / 3), qRgb(255, 255, 0)) << "the triangle's yellow";
        // The mark's dot is at (7, 11) at size 16 and at (15, 24) at size 32.
        EXPECT_EQ(triangle.pixel(size / 2 - 1, size == 32 ? 24 : 11), qRgb(0, 0, 0)) << "the mark's dot";
    }
    EXPECT_EQ(Pictures::warningIcon().availableSizes(), (QList<QSize> {QSize(16, 16), QSize(32, 32)}));
}

// The message boxes on the screen: Enter presses the default button, Escape presses Cancel.
TEST(SystemMessageBoxesTest, EnterPressesTheDefaultButtonAndEscapeCancel)
{
    struct Case
    {
        Button defaultButton;
        Qt::Key key;
        Button pressed;
    };
    // Return and Enter both press the default button, whichever it is. Escape presses Cancel even
    // when Ok is the default.
    for (const Case c :
         {Case {Button::Cancel, Qt::Key_Return, Button::Cancel}, Case {Button::Cancel, Qt::Key_Enter, Button::Cancel},
          Case {Button::Ok, Qt::Key_Return, Button::Ok}, Case {Button::Ok, Qt::Key_Escape, Button::Cancel}}) {
        SCOPED_TRACE(int(c.key));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        // Runs once the modal box's own event loop starts. It records the box's icon and title,
        // then sends the key to it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            icon = box->icon();
            title = box->windowTitle();
            QTest::keyClick(box->windowHandle(), c.key);
        });
        SystemMessageBoxes boxes;
        // show blocks until the box closes and returns the button that closed it.
        EXPECT_EQ(boxes.show(nullptr,
                             {QStringLiteral("Sure?"),
                              QStringLiteral("!!!HEY!!!"),
                              MessageBoxes::Icon::Question,
                              {Button::Ok, Button::Cancel},
                              c.defaultButton}),
                  c.pressed);
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(title, QStringLiteral("!!!HEY!!!"));
    }
}

// The whole way with the real message box: Enter in the question chooses Cancel, and a name that reads as markup
// is asked about as written.
TEST(DeleteQuestion, EnterInTheRealQuestionChoosesCancelAndTheNameIsPlainText)
{
    const ReminderRecord fair = record("<b>Town fair</b>", 5, 5, 1950, "Party");
    QTemporaryDir dir;
    SystemMessageBoxes boxes;
    Program program(dir.path(), boxes);
    // Pausing and ending the process are made no-ops, so neither one holds up or stops the test
    // run.
    program.pause = [](int) {};
    program.endProcess = [] {};
    ASSERT_TRUE(program.start());
    const QString data = program.store.dataFilePath();
    // The data is written after start, as a read-only file, as the program leaves it between
    // commands.
    writeBytes(data, lines({Jan, fair}));
    setWritable(data, false);

    FrmMain &main = program.windows.frmMain();
    // Opens the Edit menu through the real menu bar, then clicks its Delete item once the menu is
    // exposed.
    QTest::mouseClick(main.menuBar(), Qt::LeftButton, {},
                      main.menuBar()->actionGeometry(main.mnuEdit->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.mnuEdit));
    QTest::mouseClick(main.mnuEdit, Qt::LeftButton, {}, main.mnuEdit->actionGeometry(main.mnuDel).center());
    FrmDelete &picker = program.windows.frmDelete();
    ASSERT_TRUE(picker.isVisible());

    QString asked;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // Reads the text of the real question and the text and format of its label, then presses
    // Return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        asked = box->text();
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        shown = label->text();
        format = label->textFormat();
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    QListWidget *list = picker.ListDelete;
    QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {},
                       list->viewport()->mapTo(&picker, list->visualItemRect(list->item(1)).center()));
    // The markup stays in the question exactly as written.
    const QString question = QStringLiteral("Do you really want to delete [<b>Town fair</b>]?");
    EXPECT_EQ(asked, question);
    EXPECT_EQ(shown, question);
    EXPECT_EQ(format, Qt::PlainText);
    // Return chose the default Cancel: the picker closes and the file is left unchanged and
    // read-only.
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(readBytes(data), lines({Jan, fair}));
    EXPECT_TRUE(isReadOnly(data));
}

} // namespace
