#include "../shell/ShellFixture.h"
#include "support/StoreTestSupport.h"

#include "font/FontsFile.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "maintenance/FrmDelete.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpViewer.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/SequencedButton.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"

#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace picker_window_test {

const ReminderRecord Jan = makeRecord("Jan", 1, 10, 1980, "Birthday");
const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party");

// Calls `seen` each time `window` is shown, while the show is under way.
class ShowWatcher : public QObject
{
public:
    ShowWatcher(QWidget *window, std::function<void()> seen)
        : m_seen(std::move(seen))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

// Each picker's own table.
struct Picker
{
    const char *window;
    QString caption;
    double height;
    const char *list;
    double listTop;
    const char *label;
    double labelLeft;
    double labelTop;
    const char *helpAnchor;
    bool warns; // the strip at the top-left and the warning triangle over the list
};

const Picker EditPicker = {"FrmChange1", QStringLiteral("Pick a Name to Edit that Record"),
                           5670,         "ListChange",
                           840,          "LabelChange",
                           3060,         240,
                           "topic-8",    false};
const Picker DeletePicker = {"FrmDelete", QStringLiteral("Pick a Name to Delete that Record"),
                             5655,        "ListDelete",
                             720,         "LabelDelete",
                             3015,        120,
                             "topic-9",   true};

class Pickers : public ShellFixture
{
protected:
    QString data() const { return program.store.dataFilePath(); }
    // The data file as the program leaves it between commands: read-only.
    void writeGuardedData(const QByteArray &bytes)
    {
        writeBytes(data(), bytes);
        setWritable(data(), false);
    }
    // The picker of `picker`, opened by its command from the Edit menu.
    PickerWindow &open(const Picker &picker)
    {
        FrmMain &main = program.windows.frmMain();
        if (picker.warns) {
            clickMenuItem(main.mnuEdit, main.mnuDel);
            return program.windows.frmDelete();
        }
        clickMenuItem(main.mnuEdit, main.mnuChange);
        return program.windows.frmChange1();
    }
    static PickList *listOf(const PickerWindow &window, const Picker &picker)
    {
        return window.findChild<PickList *>(QLatin1String(picker.list));
    }
    // A real double-click on a row, through the window as the window system delivers it.
    static void pick(PickerWindow &window, QListWidget *list, int row)
    {
        const QPoint at = list->viewport()->mapTo(&window, list->visualItemRect(list->item(row)).center());
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    }
};

// Caption, frame, size, the controls' names, captions and places in twips, the tab order, the display font, the
// help topics, and the pointer over the list and the strip at the top-left, which only the delete picker has.
TEST_F(Pickers, FollowTheirTables)
{
    // The edit picker is made at start-up, when the display font is read: the font comes from the settings file.
    ASSERT_EQ(FontsFile::write(dir.path(), {QStringLiteral("DejaVu Serif"), true, true, 15}),
              FontsFile::WriteResult::Written);
    ASSERT_TRUE(program.start());
    installHelpFile();
    ASSERT_TRUE(QFontInfo(program.DisplayFont).bold() && QFontInfo(program.DisplayFont).italic());
    writeGuardedData(linesOf({Jan}));

    for (const Picker &p : {EditPicker, DeletePicker}) {
        SCOPED_TRACE(p.window);
        PickerWindow &window = open(p);
        ASSERT_EQ(visibleWindows(), QStringList {QLatin1String(p.window)});
        const QScreen *screen = window.screen();
        const auto px = [screen](double twips) { return Twips::toPixels(twips, screen); };

        EXPECT_EQ(window.windowTitle(), p.caption);
        EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_FALSE(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.size(), QSize(px(9495), px(p.height)));
        const QRect area = screen->geometry();
        const QPointF centred = Twips::centred(QSizeF(area.size()) * Twips::perPixel(screen), QSizeF(9495, p.height));
        EXPECT_EQ(window.pos(), area.topLeft() + QPoint(px(centred.x()), px(centred.y())));
        EXPECT_EQ(window.font(), QFont(QStringLiteral("MS Sans Serif"), 12));

        QPushButton *cancel = window.findChild<QPushButton *>(QStringLiteral("ComCancel"));
        auto *list = listOf(window, p);
        auto *label = window.findChild<AutoSizeLabel *>(QLatin1String(p.label));
        ASSERT_TRUE(cancel && list && label);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(cancel->isDefault() || cancel->autoDefault());
        EXPECT_EQ(cancel->geometry(), Twips::toPixels(480, 4560, 1695, 495, screen));
        EXPECT_EQ(list->geometry(), Twips::toPixels(2760, p.listTop, 6375, 4560, screen));
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_FALSE(list->isSortingEnabled());
        EXPECT_EQ(label->text(), QStringLiteral("Double Click on a Name, or Click on the Cancel Button"));
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(label->y(), px(p.labelTop));
        EXPECT_LE(std::abs(label->x() + label->width() / 2.0 - (p.labelLeft + 5745 / 2.0) / Twips::perPixel(screen)),
                  1.0);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        for (QWidget *control :
             {static_cast<QWidget *>(list), static_cast<QWidget *>(label), static_cast<QWidget *>(cancel)})
            EXPECT_EQ(control->font(), program.DisplayFont) << control->objectName().toStdString();

        QStringList tabOrder;
        QWidget *widget = cancel;
        for (int i = 0; i < 10 && tabOrder.size() < 3; ++i, widget = widget->nextInFocusChain()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                tabOrder.append(widget->objectName());
        }
        EXPECT_EQ(tabOrder, (QStringList {"ComCancel", p.list, "ComCancel"}));

        // F1 on the list and on Cancel, each reached as the user reaches it: a click on an entry, then Tab.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        for (QWidget *control : {static_cast<QWidget *>(list), static_cast<QWidget *>(cancel)}) {
            ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
            QTest::keyClick(control, Qt::Key_F1);
            EXPECT_TRUE(program.windows.help().isVisible());
            EXPECT_EQ(program.windows.help().currentAnchor(), QLatin1String(p.helpAnchor))
                << control->objectName().toStdString();
            program.windows.help().hide();
            FormSupport::showWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(control, Qt::Key_Tab);
        }

        EXPECT_NE(cancel->cursor().shape(), Qt::BitmapCursor);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage strip = Pictures::deleteStrip().toImage().convertToFormat(QImage::Format_RGB32);
        if (p.warns) {
            EXPECT_EQ(list->viewport()->cursor().shape(), Qt::BitmapCursor);
            EXPECT_EQ(list->viewport()->cursor().pixmap().toImage(), Pictures::warningCursor().pixmap().toImage());
            EXPECT_EQ(list->viewport()->cursor().hotSpot(), QPoint(16, 16));
            EXPECT_EQ(shown.copy(0, 0, 61, 286), strip);
            EXPECT_NE(shown.pixel(61, 10), strip.pixel(60, 10)); // drawn at its own size, once
            EXPECT_NE(shown.pixel(10, 286), strip.pixel(10, 285));
        } else {
            EXPECT_NE(list->viewport()->cursor().shape(), Qt::BitmapCursor);
            EXPECT_NE(shown.pixel(1, 1), strip.pixel(1, 1)); // no red strip
        }
        EXPECT_TRUE(messages.shown.isEmpty());
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    }
}

// The orders of hide, show and clear. The edit command hides the main window before the picker shows; the delete
// command shows the picker first. Back to the main window the edit picker's list is cleared before it hides, the
// delete picker's after the main window is shown; a pick hides the edit picker, shows the edit window, then clears.
// Every way out empties the list: the picker opened again lists each name once.
TEST_F(Pickers, HideShowAndClearInTheirOrders)
{
    ASSERT_TRUE(program.start());
    writeGuardedData(linesOf({Jan, May}));
    FrmMain &main = program.windows.frmMain();
    QStringList seenAtPickerShow, seenAtNextShow;
    QListWidget *watched = nullptr; // the list of the picker last opened
    const auto seenNow = [&](QStringList &seen) {
        seen = visibleWindows();
        seen.append(QString::number(watched ? watched->count() : -1));
    };
    ShowWatcher mainShown(&main, [&] { seenNow(seenAtNextShow); });
    ShowWatcher editShown(&program.windows.frmChange2(), [&] { seenNow(seenAtNextShow); });
    ShowWatcher editPickerShown(&program.windows.frmChange1(), [&] { seenNow(seenAtPickerShow); });
    ShowWatcher deletePickerShown(&program.windows.frmDelete(), [&] { seenNow(seenAtPickerShow); });
    FrmChange2 &edit = program.windows.frmChange2();

    enum class Way { Cancel, Question, Pick };
    struct Case
    {
        const Picker &picker;
        Way way;
        QStringList atPickerShow;
        QStringList atNextShow;
    };
    const Case cases[] = {
        {EditPicker, Way::Cancel, {"FrmChange1", "2"}, {"FrmMain", "0"}},
        {EditPicker, Way::Pick, {"FrmChange1", "2"}, {"FrmChange2", "2"}},
        {EditPicker, Way::Cancel, {"FrmChange1", "2"}, {"FrmMain", "0"}},
        {DeletePicker, Way::Cancel, {"FrmDelete", "FrmMain", "2"}, {"FrmMain", "2"}},
        {DeletePicker, Way::Question, {"FrmDelete", "FrmMain", "2"}, {"FrmMain", "2"}},
        {DeletePicker, Way::Cancel, {"FrmDelete", "FrmMain", "2"}, {"FrmMain", "2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.picker.window) + " " + std::to_string(int(c.way)));
        watched = listOf(c.picker.warns ? static_cast<PickerWindow &>(program.windows.frmDelete())
                                        : program.windows.frmChange1(),
                         c.picker);
        // The list fills before the picker shows.
        PickerWindow &picker = open(c.picker);
        EXPECT_EQ(seenAtPickerShow, c.atPickerShow);
        EXPECT_EQ(visibleWindows(), QStringList {QLatin1String(c.picker.window)});
        EXPECT_EQ(namesIn(watched), (QStringList {paddedName("Jan"), paddedName("May")}));
        switch (c.way) {
        case Way::Cancel:
            QTest::mouseClick(picker.ComCancel, Qt::LeftButton);
            break;
        case Way::Question:
            messages.answerNext(MessageBoxes::Button::Cancel);
            pick(picker, watched, 1);
            break;
        case Way::Pick:
            pick(picker, watched, 1);
            break;
        }
        EXPECT_EQ(seenAtNextShow, c.atNextShow);
        EXPECT_EQ(watched->count(), 0);
        if (c.way == Way::Pick) {
            EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmChange2")});
            QTest::mouseClick(edit.ComCancel, Qt::LeftButton);
        }
        EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
        EXPECT_EQ(readBytes(data()), linesOf({Jan, May}));
        EXPECT_TRUE(isReadOnly(data()));
    }
}

} // namespace picker_window_test
