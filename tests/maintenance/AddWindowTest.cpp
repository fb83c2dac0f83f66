/*
 * Drives the add-record window the way a user would and checks the focus, the messages, the data
 * files and the window layout. Each AddWindow test starts the program, opens the window from the
 * Edit menu's Add item and begins with the focus in the name box. The tests then type, tab and
 * click, and check where the focus lands, the counters program.AgeFocusCount and
 * program.CancelPending, the messages the fixture records, and the bytes left in the data and
 * backup files. EntryControls checks the add and edit windows against tables written in twips:
 * captions, sizes, box positions, typing limits, default options and tab order. It also checks
 * that self-sizing labels fit their captions.
 */
#include "../shell/ShellFixture.h"
#include "support/StoreTestSupport.h"

#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "maintenance/FrmEnter.h"
#include "platform/SequencedButton.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

// The text expected when Ok is pressed while the name box is still empty.
const QString M1 = QStringLiteral("Hey, you need to fill in the name!");

class AddWindow : public ShellFixture
{
protected:
    // ASSERT in SetUp stops the test before its body, so every test can count on an active add
    // window with the focus in the name box.
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuEdit, main.mnuAdd);
        add = &program.windows.frmEnter();
        // The focus checks that follow only hold once the window is active, so this waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(add));
        ASSERT_TRUE(add->Text_Name->hasFocus());
    }
    // Types into the box that has the focus, then leaves it with Tab, as a user would.
    void typeAndTab(const char *text)
    {
        // The focused widget is used so a chain of calls can walk the boxes: name, month and day,
        // which leaves the focus in the year box.
        QWidget *box = QApplication::focusWidget();
        QTest::keyClicks(box, QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Tab);
    }
    QString focused() const
    {
        // Gives an empty name when nothing has the focus, so the comparison fails instead of
        // dereferencing null.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    QByteArray dataFile() const
    {
        QFile file(program.store.dataFilePath());
        // "(none)" stands for a file that cannot be opened, so a missing file reads differently
        // from an empty one when an expectation fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // Set by SetUp; null before it runs.
    FrmEnter *add = nullptr;
};

TEST_F(AddWindow, TabIntoAnEmptyYearWithTheEventEmptyStaysInTheYearSilently)
{
    // Name, month and day filled in and the event still empty, so the Tab from the empty year is
    // the case under test.
    typeAndTab("Ada");
    typeAndTab("3");
    typeAndTab("14");
    EXPECT_EQ(focused(), QStringLiteral("Text_Age"));
    EXPECT_TRUE(messages.shown.isEmpty());
    // A count of 2 marks the second stay in the year box, and that is what lets the next Tab leave
    // the year empty.
    EXPECT_EQ(program.AgeFocusCount, 2);
    // From the second stay on the year box can be left empty.
    QTest::keyClick(add->Text_Age, Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("Text_Event"));
}

TEST_F(AddWindow, OkOnTheFirstStayInTheYearReturnsThereAndSavesNothingThenTheNextOkSaves)
{
    typeAndTab("Ada Brown");
    typeAndTab("3");
    QTest::keyClicks(add->Text_Day, QStringLiteral("14"));
    QTest::mouseClick(add->Text_Event, Qt::LeftButton); // the event is empty: the rules keep the user there
    QTest::keyClicks(add->Text_Event, QStringLiteral("Birthday"));
    QTest::mouseClick(add->Text_Age, Qt::LeftButton);
    QTest::keyClicks(add->Text_Age, QStringLiteral("1950"));
    // One entry into the year box so far, which makes the first Ok the one that gets held back.
    ASSERT_EQ(program.AgeFocusCount, 1);

    // The first Ok sends the focus back to the year box and writes no file.
    QTest::mouseClick(add->ComEnter, Qt::LeftButton);
    EXPECT_EQ(focused(), QStringLiteral("Text_Age"));
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(QFile::exists(program.store.dataFilePath()));
    EXPECT_TRUE(messages.shown.isEmpty());

    // The second Ok is accepted: the window closes and the main window shows.
    QTest::mouseClick(add->ComEnter, Qt::LeftButton);
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(program.windows.frmMain().isVisible());
    // The expected line comes from the same makeRecord helper, so the test never spells out the
    // file format itself.
    const QByteArray line = makeRecord("Ada Brown", 3, 14, 1950, "Birthday", -1, true).toLine();
    EXPECT_EQ(dataFile(), line);
    // After the first save into a new file, the backup holds the same single line as the data
    // file.
    QFile backup(program.store.backupFilePath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), line);
    // The data file is left without owner write permission after the save.
    EXPECT_FALSE(QFile::permissions(program.store.dataFilePath()) & QFileDevice::WriteOwner);
    // The window is cleared and its year counter reset, so the next record starts afresh.
    EXPECT_TRUE(add->Text_Name->text().isEmpty() && add->Text_Event->text().isEmpty());
    EXPECT_EQ(program.AgeFocusCount, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AddWindow, OkWithTheNameEmptyShowsItsMessageAndSavesNothing)
{
    // Ok with nothing typed produces exactly one message.
    QTest::mouseClick(add->ComEnter, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, M1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    // The focus goes back to the empty name box, and the window stays open with no file written.
    EXPECT_EQ(focused(), QStringLiteral("Text_Name"));
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(QFile::exists(program.store.dataFilePath()));
}

TEST_F(AddWindow, APressOnCancelClosesWithoutAMessageAndTheOptionsStayAsLeft)
{
    // A non-default option is chosen so the test can check that Cancel leaves it as the user set
    // it.
    add->OptionOneTime->setChecked(true);
    QTest::keyClicks(add->Text_Name, QStringLiteral("Ada"));
    QTest::keyClick(add->Text_Name, Qt::Key_Tab);
    // "13" is typed but never validated, because Cancel comes next.
    QTest::keyClicks(add->Text_Month, QStringLiteral("13"));
    // The left click on Cancel closes the window with no message about the month, and the boxes
    // are cleared.
    QTest::mouseClick(add->ComCancel, Qt::LeftButton);
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(program.windows.frmMain().isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(add->Text_Month->text().isEmpty());

    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuEdit, main.mnuAdd);
    ASSERT_TRUE(QTest::qWaitForWindowActive(add));
    EXPECT_TRUE(add->Text_Name->hasFocus());
    // On reopening, the option keeps its state, while the cancel flag is back at 0.
    EXPECT_TRUE(add->OptionOneTime->isChecked());
    EXPECT_EQ(program.CancelPending, 0);
}

TEST_F(AddWindow, ARightButtonPressOnCancelArmsTheCancelPathForTheNextLostFocus)
{
    QTest::keyClicks(add->Text_Name, QStringLiteral("Ada"));
    // A right click does not close the window; it only sets CancelPending to -1.
    QTest::mouseClick(add->ComCancel, Qt::RightButton);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(program.CancelPending, -1);
    // With the cancel armed, leaving the name box closes the window and clears it without any
    // validation message.
    QTest::keyClick(add->Text_Name, Qt::Key_Tab);
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(add->Text_Name->text().isEmpty());
}

TEST_F(AddWindow, APressOnCancelReleasedOffTheButtonGivesNoClick)
{
    // A valid record, the focus then on an option button: no box has the focus at the press.
    typeAndTab("Ada");
    typeAndTab("3");
    typeAndTab("14");
    QTest::mouseClick(add->Text_Event, Qt::LeftButton);
    QTest::keyClicks(add->Text_Event, QStringLiteral("Party"));
    QTest::mouseClick(add->OptionOneTime, Qt::LeftButton);
    ASSERT_EQ(focused(), QStringLiteral("OptionOneTime"));
    ASSERT_TRUE(add->OptionOneTime->isChecked());
    // Pressing on Cancel arms the cancel path, just as the right click does in the test above.
    QTest::mousePress(add->ComCancel, Qt::LeftButton);
    // Releasing 30 pixels up and to the left of the button produces no click, so the window stays
    // open.
    QTest::mouseRelease(add->ComCancel, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(program.CancelPending, -1);
    add->Text_Name->setFocus();
    // Lets pending events run, so the focus change is settled before the Tab is sent.
    QCoreApplication::processEvents();
    QTest::keyClick(add->Text_Name, Qt::Key_Tab);
    EXPECT_FALSE(add->isVisible());
}

TEST_F(AddWindow, TheLengthLimitsHoldForTypingAndNameAndEventRefuseWhatTheFileCannotHold)
{
    // Typed one key at a time; QTest's ASCII key table knows neither of the last two characters.
    for (const QChar c : QStringLiteral("Ada \"the\" Brown \u4e00é"))
        QTest::sendKeyEvent(QTest::Click, add->Text_Name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The two double quotes and the CJK character are refused, and é is kept.
    EXPECT_EQ(add->Text_Name->text(), QStringLiteral("Ada the Brown é"));
    // Text set by the program skips the typing limit of 2.
    add->Text_Month->showText(QStringLiteral("100"));
    EXPECT_EQ(add->Text_Month->text(), QStringLiteral("100")); // set by the program: shown whole
    add->Text_Month->setFocus();
    QTest::keyClick(add->Text_Month, Qt::Key_End);
    // Typing one more character into a box already over its limit is refused.
    QTest::keyClicks(add->Text_Month, QStringLiteral("7"));
    EXPECT_EQ(add->Text_Month->text(), QStringLiteral("100"));
    // Deleting still works: Backspace takes "100" down to "10".
    QTest::keyClick(add->Text_Month, Qt::Key_Backspace);
    EXPECT_EQ(add->Text_Month->text(), QStringLiteral("10"));
}

TEST_F(AddWindow, ADamagedFileFoundByOkGoesToTheRecoveryBeforeAnythingIsWritten)
{
    QFile data(program.store.dataFilePath());
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // A record cut short, written with no backup present.
    data.write("\"Cut\",3");
    data.close();
    typeAndTab("Ada");
    typeAndTab("3");
    typeAndTab("14");
    // This Tab leaves the year empty, because it is the second stay in the year box.
    QTest::keyClick(add->Text_Age, Qt::Key_Tab);
    QTest::keyClicks(add->Text_Event, QStringLiteral("Birthday"));
    // The damage is found only when Ok is pressed, before anything is appended.
    QTest::mouseClick(add->ComEnter, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    EXPECT_EQ(dataFile(), QByteArray("\"Cut\",3")); // no backup: nothing restored, nothing appended
    // ended is 1 and no window stays visible.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(' ').toStdString();
}

} // namespace

namespace {

// Has no SetUp of its own, so the windows are checked in the state the shell fixture leaves them.
class EntryControls : public ShellFixture
{
};

// Name, place, size and typing limit of the five boxes, the buttons' settings and the tab order, for both
// windows: the add window's table and the edit window's differences.
TEST_F(EntryControls, FollowTheirTables)
{
    // One box from the table: its object name, its left edge in twips and its typing limit, which
    // is 0 for the year box.
    struct Box
    {
        const char *name;
        double left;
        int limit;
    };
    // One window from the table: its caption, its height in twips and its boxes. Both windows
    // share the width of 9660 twips.
    struct Window
    {
        EntryWindow *window;
        QString caption;
        double height;
        QList<Box> boxes;
    };
    // The edit window differs in its caption, in a height of 5850 twips instead of 5835, and in
    // the left edges of the name, day and year boxes.
    const QList<Window> windows = {
        {&program.windows.frmEnter(),
         QStringLiteral("Add a Birthday or Special Event Record"),
         5835,
         {{"Text_Name", 2880, 30},
          {"Text_Month", 4800, 2},
          {"Text_Day", 7920, 2},
          {"Text_Age", 5520, 0},
          {"Text_Event", 3960, 25}}},
        {&program.windows.frmChange2(),
         QStringLiteral("Edit a Birthday or Special Event Record"),
         5850,
         {{"Text_Name", 2760, 30},
          {"Text_Month", 4800, 2},
          {"Text_Day", 8040, 2},
          {"Text_Age", 5400, 0},
          {"Text_Event", 3960, 25}}},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.caption.toStdString());
        const QScreen *screen = w.window->screen();
        EXPECT_EQ(w.window->windowTitle(), w.caption);
        // Twips go through the window's own screen, so the expected pixels follow that screen's
        // DPI.
        EXPECT_EQ(w.window->size(), QSize(Twips::toPixels(9660, screen), Twips::toPixels(w.height, screen)));
        EXPECT_FALSE(w.window->windowFlags() & Qt::WindowCloseButtonHint);
        for (const Box &b : w.boxes) {
            auto *box = w.window->findChild<EntryTextBox *>(QLatin1String(b.name));
            ASSERT_TRUE(box) << b.name;
            EXPECT_EQ(box->typedLimit(), b.limit) << b.name;
            EXPECT_EQ(box->x(), Twips::toPixels(b.left, screen)) << b.name;
        }
        EXPECT_TRUE(w.window->OptionEverYear->isChecked());
        EXPECT_TRUE(w.window->OptionRemindTwoWeeks->isChecked());
        for (SequencedButton *button : {w.window->ComEnter, w.window->ComCancel})
            EXPECT_FALSE(button->isDefault() || button->autoDefault());

        // The controls Tab reaches, in the order it reaches them: of each pair of options, the selected one.
        const auto tabOrder = [&] {
            QStringList order;
            QWidget *widget = w.window->Text_Name;
            // The cap of 40 steps ends the walk if the chain cycles before nine names are found.
            for (int i = 0; i < 40 && order.size() < 9; ++i, widget = widget->nextInFocusChain()) {
                if (widget->focusPolicy() & Qt::TabFocus)
                    order.append(widget->objectName());
            }
            return order;
        };
        EXPECT_EQ(tabOrder(),
                  (QStringList {"Text_Name", "Text_Month", "Text_Day", "Text_Age", "Text_Event", "OptionEverYear",
                                "OptionRemindTwoWeeks", "ComEnter", "ComCancel"}));
        // Checking the other option of each pair moves Tab onto it.
        w.window->OptionOneTime->setChecked(true);
        w.window->OptionRemindOneWeek->setChecked(true);
        EXPECT_EQ(tabOrder(),
                  (QStringList {"Text_Name", "Text_Month", "Text_Day", "Text_Age", "Text_Event", "OptionOneTime",
                                "OptionRemindOneWeek", "ComEnter", "ComCancel"}));
        // The tab order of the table, with both options of each pair.
        QStringList chain;
        QWidget *widget = w.window->Text_Name;
        // This walk filters by type rather than by focus policy, so both options of each pair
        // appear, in table order, up to 11 names.
        for (int i = 0; i < 40 && chain.size() < 11; ++i, widget = widget->nextInFocusChain()) {
            if (qobject_cast<QRadioButton *>(widget) || qobject_cast<EntryTextBox *>(widget)
                || qobject_cast<SequencedButton *>(widget))
                chain.append(widget->objectName());
        }
        EXPECT_EQ(
            chain,
            (QStringList {"Text_Name", "Text_Month", "Text_Day", "Text_Age", "Text_Event", "OptionOneTime",
                          "OptionEverYear", "OptionRemindOneWeek", "OptionRemindTwoWeeks", "ComEnter", "ComCancel"}));
    }
}

// Labels that size themselves show their whole caption, no more, and keep the edge of their design place that
// their alignment names, once their windows are shown (a label is measured when first shown).
TEST_F(EntryControls, LabelsFitTheirCaptionsAndKeepTheirAlignedEdge)
{
    // The edge of the design rectangle a label must keep: left edge, centre or right edge.
    enum Side { Left, Centre, Right };
    struct Label
    {
        QWidget *window;
        const char *name;
        double left;
        double width;
        Side side;
    };
    QWidget *add = &program.windows.frmEnter(), *edit = &program.windows.frmChange2(),
            *picker = &program.windows.frmChange1();
    // Left edge and width in twips for each label, and the edge it keeps.
    const QList<Label> labels = {
        {add, "Label1", 1260, 1395, Right},          {add, "Label_Date", 1200, 2175, Right},
        {add, "Label_Date2", 3960, 705, Centre},     {add, "Label_Date3", 7320, 435, Centre},
        {add, "Label_Age", 1200, 2970, Left},        {add, "Label_Year", 4800, 510, Left},
        {add, "Label3", 1215, 2640, Right},          {edit, "Label1", 1200, 1395, Right},
        {edit, "Label_Date", 1200, 2175, Right},     {edit, "Label_Date2", 3960, 675, Right},
        {edit, "Label_Date3", 7440, 435, Right},     {edit, "Label_Age", 1200, 2970, Right},
        {edit, "Label2", 4680, 510, Right},          {edit, "Label3", 1200, 2640, Right},
        {picker, "LabelChange", 3060, 5745, Centre},
    };
    for (QWidget *window : {add, edit, picker})
        window->show();
    for (const Label &l : labels) {
        const auto *label = l.window->findChild<QLabel *>(QLatin1String(l.name));
        ASSERT_TRUE(label) << l.window->objectName().toStdString() << " " << l.name;
        SCOPED_TRACE(l.window->objectName().toStdString() + " " + l.name);
        // Twips per pixel: 1440 twips per inch divided by the logical DPI, which gives 15 at 96
        // DPI.
        const double perPixel = 1440.0 / label->screen()->logicalDotsPerInch();
        // The design edge in pixels. For example, the add window's Label1 keeps its right edge at
        // 1260 + 1395 = 2655 twips, which is 177 pixels at 96 DPI.
        const double edge = (l.side == Left        ? l.left
                                 : l.side == Right ? l.left + l.width
                                                   : l.left + l.width / 2)
            / perPixel;
        const double kept = l.side == Left ? label->x()
            : l.side == Right              ? label->x() + label->width()
                                           : label->x() + label->width() / 2.0;
        // Up to one pixel of rounding is allowed.
        EXPECT_LE(std::abs(kept - edge), 1.0) << kept << " " << edge;
        const int caption = label->fontMetrics().horizontalAdvance(label->text());
        // The width is at least the caption's advance and at most that plus the margin and frame
        // on both sides, plus 2 pixels of slack.
        EXPECT_GE(label->width(), caption);
        EXPECT_LE(label->width(), caption + 2 * (label->margin() + label->frameWidth()) + 2);
    }
}

} // namespace
