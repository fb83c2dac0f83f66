/*
 * Checks the order in which the application's focus sequencer reports focus moves and button
 * presses. A window of three line edits and two sequenced buttons is registered with the
 * sequencer, and every report, MouseDown and click is appended to `log`. Each test drives keys or
 * the mouse through QTest and compares the log with the expected sequence. A test may set
 * `onLost`, which runs inside a lost-focus report, to move the focus back or to hide the window
 * partway through.
 */
#include "platform/FocusSequencer.h"
#include "platform/Application.h"
#include "platform/SequencedButton.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

// Declared in Qt's namespace so that Google Test finds it by argument-dependent lookup for
// QStringList, and prints a failing log as one bracketed list.
QT_BEGIN_NAMESPACE
void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// A window with three boxes and two command buttons, logging what the sequencer reports, in order.
class Sequenced : public ::testing::Test
{
protected:
    Sequenced()
    {
        auto *layout = new QVBoxLayout(&window);
        for (const char *name : {"A", "B", "C"}) {
            auto *box = new QLineEdit(&window);
            box->setObjectName(QLatin1String(name));
            layout->addWidget(box);
        }
        ok = new SequencedButton(QStringLiteral("OK"), &window);
        ok->setObjectName(QStringLiteral("OK"));
        cancel = new SequencedButton(QStringLiteral("Cancel"), &window);
        cancel->setObjectName(QStringLiteral("Cancel"));
        layout->addWidget(ok);
        layout->addWidget(cancel);
        // The window is registered before the connections are made; using `&window` as the context
        // drops them when the fixture's window is destroyed, since the sequencer outlives every
        // test.
        sequencer().watchWindow(&window);
        connections = {QObject::connect(&sequencer(), &FocusSequencer::lostFocus, &window,
                                        [this](QWidget *w) { report(QStringLiteral("lost "), w); }),
                       QObject::connect(&sequencer(), &FocusSequencer::gotFocus, &window,
                                        [this](QWidget *w) { report(QStringLiteral("got "), w); })};
        for (SequencedButton *button : {ok, cancel}) {
            QObject::connect(button, &SequencedButton::MouseDown, &window, [this, button](Qt::MouseButton which) {
                log.append(
                    QStringLiteral("down %1%2")
                        .arg(button->objectName(), which == Qt::RightButton ? QStringLiteral(" right") : QString()));
            });
            QObject::connect(button, &QPushButton::clicked, &window,
                             [this, button] { log.append(QStringLiteral("click %1").arg(button->objectName())); });
        }
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // A takes the focus only once the window is active; the events are then processed so that
        // this move is reported, and the log is cleared so that each test starts empty with A
        // holding the focus.
        box("A")->setFocus();
        QCoreApplication::processEvents();
        log.clear();
    }

    // Assumes the test binary's application object is an Application, which owns the single
    // sequencer.
    static FocusSequencer &sequencer() { return static_cast<Application *>(qApp)->sequencer(); }
    QLineEdit *box(const char *name) { return window.findChild<QLineEdit *>(QLatin1String(name)); }
    void report(const QString &what, QWidget *w)
    {
        log.append(what + w->objectName());
        // The handler runs after the entry is logged, so any move it makes appears after "lost X"
        // and after the matching "got" entry.
        if (what == QStringLiteral("lost ") && onLost)
            onLost(w);
    }

    QWidget window;
    SequencedButton *ok;
    SequencedButton *cancel;
    QStringList log;
    std::function<void(QWidget *)> onLost;
    QList<QMetaObject::Connection> connections;
};

TEST_F(Sequenced, ATabIsReportedAsLostThenGot)
{
    QTest::keyClick(box("A"), Qt::Key_Tab);
    EXPECT_EQ(log, (QStringList {"lost A", "got B"}));
}

TEST_F(Sequenced, MovesMadeByAHandlerAreReportedInOrderAfterIt)
{
    onLost = [this](QWidget *w) {
        if (w == box("A"))
            box("A")->setFocus(); // the rule sends the user back
    };
    QTest::keyClick(box("A"), Qt::Key_Tab);
    // The Tab's pair is reported in full before the move made by the handler, so the log is "lost
    // A, got B" followed by "lost B, got A".
    EXPECT_EQ(log, (QStringList {"lost A", "got B", "lost B", "got A"}));
    EXPECT_TRUE(box("A")->hasFocus());
}

TEST_F(Sequenced, APressOnAButtonIsReportedBeforeTheLostFocusAndClicks)
{
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(log, (QStringList {"down OK", "lost A", "got OK", "click OK"}));
}

TEST_F(Sequenced, APressWhoseFocusARuleTookBackGivesNoClickEvenWhenTheMouseMoves)
{
    onLost = [this](QWidget *w) {
        if (w == box("A"))
            box("A")->setFocus();
    };
    QTest::mousePress(ok, Qt::LeftButton);
    // Once the focus is taken back, the button is no longer down, and a later move or release
    // cannot turn the press into a click.
    EXPECT_FALSE(ok->isDown());
    QTest::mouseMove(ok, ok->rect().center() + QPoint(1, 1));
    QTest::mouseRelease(ok, Qt::LeftButton);
    EXPECT_EQ(log, (QStringList {"down OK", "lost A", "got OK", "lost OK", "got A"}));
    EXPECT_TRUE(box("A")->hasFocus());

    // The next press, with nothing to send the user back, goes through.
    onLost = nullptr;
    log.clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(log, (QStringList {"down OK", "lost A", "got OK", "click OK"}));
}

TEST_F(Sequenced, APressWhoseWindowAHandlerHidGivesNoClick)
{
    onLost = [this](QWidget *) { window.hide(); };
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Hiding the window from the handler still lets "got Cancel" through, but the click is
    // dropped.
    EXPECT_EQ(log, (QStringList {"down Cancel", "lost A", "got Cancel"}));
}

TEST_F(Sequenced, ARightButtonPressIsReportedAndMovesNothing)
{
    QTest::mouseClick(cancel, Qt::RightButton);
    EXPECT_EQ(log, (QStringList {"down Cancel right"}));
    EXPECT_TRUE(box("A")->hasFocus());
}

TEST_F(Sequenced, APressReleasedOffTheButtonGivesNoClick)
{
    QTest::mousePress(ok, Qt::LeftButton);
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(log, (QStringList {"down OK", "lost A", "got OK"}));
}

TEST_F(Sequenced, AMoveOutsideAnyEventIsNotSplitAndReachesTheHandlersThroughTheLoop)
{
    onLost = [this](QWidget *) { log.append(box("C")->hasFocus() ? "C has the focus" : "C has not"); };
    box("C")->setFocus();
    // A `setFocus` made outside any event is not reported at once; it arrives through the event
    // loop as one whole move, and by then C already holds the focus.
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList {"lost A", "C has the focus", "got C"}));
}

TEST_F(Sequenced, MenusAndWindowActivationAreNoFocusMoves)
{
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Item"));
    menu.popup(window.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Escape);
    QCoreApplication::processEvents();

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral(", ")).toStdString();
    // The logical focus stays on A after the menu and the window's reactivation.
    EXPECT_EQ(sequencer().logicalFocus(&window), box("A"));
}

} // namespace
