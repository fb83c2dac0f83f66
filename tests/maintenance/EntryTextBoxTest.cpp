/*
 * Tests EntryTextBox, a text box built with a character limit and a flag for record-text rules,
 * chiefly by checking that a paste gives what typing the same characters gives. A table of cases
 * sets the starting text and selection, pastes the clipboard into one box, types it key by key
 * into another, and expects both to end as one text. Other tests reach paste through Shift+Insert,
 * the context menu and middle click, check that a paste is a single undo step, and check that text
 * set by the program holding a refused character can still be edited. The constructor waits for
 * the window to become active before any key is sent.
 */
#include "maintenance/EntryTextBox.h"

#include "../support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The boxes of an entry window, with their typing limits: name and event take only what the file can hold.
class EntryBoxes : public ::testing::Test
{
protected:
    EntryBoxes()
    {
        // The three boxes: a name box limited to 30 with record-text rules, a month box of 2, and
        // a year box whose limit 0 the cases show takes any length.
        auto *layout = new QVBoxLayout(&window);
        for (EntryTextBox *box : {name, month, year})
            layout->addWidget(box);
        window.resize(600, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static void paste(EntryTextBox *box, const QString &clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        // Ctrl+V goes through the box's key handling, the path a user's paste takes.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    // One key a character, a character outside the basic plane in one key too; QTest's key table knows only ASCII.
    static void type(EntryTextBox *box, const QString &text)
    {
        // toUcs4 yields one code point per element, so a surrogate pair is sent as one key event
        // carrying both halves.
        for (const char32_t c : text.toUcs4())
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }

    QWidget window;
    EntryTextBox *name = new EntryTextBox(30, true, &window);
    EntryTextBox *month = new EntryTextBox(2, false, &window);
    EntryTextBox *year = new EntryTextBox(0, false, &window);
};

struct PasteCase
{
    const char *what;
    int limit;
    bool recordText;
    QString before; // set by the program
    // With selectionLength 0, selectionStart only places the cursor.
    int selectionStart; // the cursor when nothing is selected
    int selectionLength;
    QString clip;
    QString after;
};

const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
const QString twentyEight = forty.left(28);

// Worked examples: 28 characters under limit 30 leave room 2, so "xyz" adds "xy". Inserting into
// "Ada Brown" (9) leaves room 21, so forty.left(21) goes after "Ada ". Replacing 5 selected
// characters of a full 30 frees room 5, so "01234" fits. "100" set by the program exceeds limit 2:
// at its end nothing fits, while one selected character frees room for one, so "57" turns "100"
// into "105".
const PasteCase pasteCases[] = {
    {"refused characters left out", 30, true, {}, 0, 0, QStringLiteral("a\"b\tc"), QStringLiteral("abc")},
    {"control and foreign characters left out", 25, true, QStringLiteral("Party"), 5, 0,
     QStringLiteral(" \u4e00at\r\n\u0001 Ann\u2019s \u20ac"), QStringLiteral("Party at Ann\u2019s \u20ac")},
    {"cut to the limit of an empty box", 30, true, {}, 0, 0, forty, forty.left(30)},
    {"cut to the room left", 30, true, twentyEight, 28, 0, QStringLiteral("xyz"), twentyEight + QStringLiteral("xy")},
    {"refused characters take no room", 30, true, twentyEight, 28, 0, QStringLiteral("\"x\"y\"z"),
     twentyEight + QStringLiteral("xy")},
    {"inserted at the cursor", 30, true, QStringLiteral("Ada Brown"), 4, 0, forty,
     QStringLiteral("Ada ") + forty.left(21) + QStringLiteral("Brown")},
    {"the selection replaced counts as room", 30, true, forty.left(30), 10, 5, QStringLiteral("0123456789"),
     forty.left(10) + QStringLiteral("01234") + forty.mid(15, 15)},
    {"nothing but refused characters changes nothing", 30, true, QStringLiteral("Ada"), 1, 2, QStringLiteral("\"\t\""),
     QStringLiteral("Ada")},
    {"a month of three digits cut to two", 2, false, {}, 0, 0, QStringLiteral("123"), QStringLiteral("12")},
    {"a line end in a month left out", 2, false, {}, 0, 0, QStringLiteral("1\n2"), QStringLiteral("12")},
    {"control characters in a day take no room", 2, false, QStringLiteral("1"), 1, 0,
     QStringLiteral("\r\t\u0001\u007f5"), QStringLiteral("15")},
    {"a year keeps blanks, format marks and characters outside the basic plane",
     0,
     false,
     {},
     0,
     0,
     QStringLiteral(" 1\u200e9\n\U0001F382\u00857\u00065"),
     QStringLiteral(" 1\u200e9\U0001F38275")},
    {"no limit takes everything", 0, false, {}, 0, 0, forty, forty},
    {"a longer text the program set does not grow", 2, false, QStringLiteral("100"), 3, 0, QStringLiteral("5"),
     QStringLiteral("100")},
    {"a longer text the program set takes one character for its selection", 2, false, QStringLiteral("100"), 2, 1,
     QStringLiteral("57"), QStringLiteral("105")},
};

// A paste inserts exactly what typing its characters one by one does.
TEST_F(EntryBoxes, APasteInsertsWhatTypingTheSameCharactersWould)
{
    for (const PasteCase &c : pasteCases) {
        // Fresh boxes for each case, so no undo history or text carries over between cases.
        EntryTextBox pasted(c.limit, c.recordText, &window);
        EntryTextBox typed(c.limit, c.recordText, &window);
        for (EntryTextBox *box : {&pasted, &typed}) {
            // showText sets the text as the program does, outside the typing rules, which is how
            // "100" gets into a box of limit 2.
            box->showText(c.before);
            if (c.selectionLength > 0)
                box->setSelection(c.selectionStart, c.selectionLength);
            else
                box->setCursorPosition(c.selectionStart);
        }
        paste(&pasted, c.clip);
        type(&typed, c.clip);
        EXPECT_EQ(pasted.text(), c.after) << c.what;
        EXPECT_EQ(typed.text(), c.after) << c.what;
    }
}

TEST_F(EntryBoxes, ShiftInsertAndTheContextMenuPasteByTheSameRules)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("a\"b\tc") + forty);
    QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier);
    // The quote and tab are dropped and take no room, so "abc" plus 27 characters of forty fills
    // the 30.
    EXPECT_EQ(name->text(), QStringLiteral("abc") + forty.left(27));

    // month's geometry is in window coordinates because its parent is the window; the right click
    // opens the box's context menu as the active popup.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, month->geometry().center());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *pasteItem = nullptr;
    for (QAction *action : menu->actions()) {
        // The standard menu's paste item is found by its label with the mnemonic marker.
        if (action->text().startsWith(QLatin1String("&Paste")))
            pasteItem = action;
    }
    ASSERT_NE(pasteItem, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("123"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pasteItem).center());
    // The menu paste follows the month limit: "123" becomes "12".
    EXPECT_EQ(month->text(), QStringLiteral("12"));
}

TEST_F(EntryBoxes, AMiddleClickPastesTheSelectionByTheSameRules)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection cannot run this test.
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste";
    name->showText(twentyEight);
    clipboard->setText(QStringLiteral("x\"y\tz"), QClipboard::Selection);
    // Clicking near the right end puts the cursor after the 28 characters, leaving room 2.
    QTest::mouseClick(name, Qt::MiddleButton, {}, QPoint(name->width() - 4, name->height() / 2));
    EXPECT_EQ(name->text(), twentyEight + QStringLiteral("xy"));
}

TEST_F(EntryBoxes, APasteIsUndoneByItself)
{
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("ab"));
    paste(name, QStringLiteral("c\"d"));
    QTest::keyClicks(name, QStringLiteral("ef"));
    EXPECT_EQ(name->text(), QStringLiteral("abcdef"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the typed "ef" and the second the paste as a whole, refused quote
    // and all.
    EXPECT_EQ(name->text(), QStringLiteral("abcd"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("ab"));

    // Replacing a selection: the undo brings the selected text back.
    QTest::keyClick(name, Qt::Key_Left, Qt::ShiftModifier);
    paste(name, QStringLiteral("xy"));
    EXPECT_EQ(name->text(), QStringLiteral("axy"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("ab"));
}

TEST_F(EntryBoxes, ATextFromTheFileHoldingARefusedCharacterCanStillBeEdited)
{
    // The tab came from the program, not from typing, so it stays while the refused characters
    // typed or pasted afterwards are dropped.
    name->showText(QStringLiteral("Tab\there"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    // Removes the final "e", leaving "Tab\ther".
    QTest::keyClick(name, Qt::Key_Backspace);
    type(name, QStringLiteral("x\"\ty"));
    paste(name, QStringLiteral("\"z"));
    EXPECT_EQ(name->text(), QStringLiteral("Tab\therxyz"));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Delete);
    EXPECT_EQ(name->text(), QString());
}

} // namespace
