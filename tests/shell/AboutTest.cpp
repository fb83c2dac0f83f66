/*
 * Tests the About window, opened from the main window's Help menu on a started ShellFixture
 * program. It replaces the main window as the only visible one, and OK leads back. Its
 * product-name label switches to a quotation on a click, back on a double click, and keeps that
 * text while hidden. Its link goes to whatever https handler QDesktopServices has, here a
 * recorder. The window has custom cursors and refuses to close.
 */
#include "ShellFixture.h"

#include "platform/AuthorDetails.h"
#include "platform/ClickLabel.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for the desktop's web handler: setUrlHandler calls the slot by name, so "open" must be
// a slot.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class About : public ShellFixture
{
protected:
    // Opens About through the menu, as a user would, and returns the registry's window.
    FrmAbout &openAbout()
    {
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuHelp, main.mnuHelpAbout);
        return program.windows.frmAbout();
    }
};

TEST_F(About, OpensInPlaceOfTheMainWindowAndOkLeadsBack)
{
    ASSERT_TRUE(program.start());
    FrmAbout &about = openAbout();
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmAbout")});
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About \"Almanook\""));
    EXPECT_EQ(about.Label3->text(), QStringLiteral("Version 3.2    Win95/98/NT"));
    EXPECT_EQ(about.Label6->text(), QStringLiteral("Note: this program will work well beyond the year 2000"));
    EXPECT_EQ(about.Label8->text(), QStringLiteral("Click the link below to visit my web site:"));
    EXPECT_EQ(about.Label2->text(), AuthorDetails::AuthorLine);

    QTest::mouseClick(about.Form_AboutComOk, Qt::LeftButton);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
}

TEST_F(About, TheProductNameQuotesOnAClickAndComesBackOnADoubleClickAndKeepsItsStateWhileHidden)
{
    ASSERT_TRUE(program.start());
    FrmAbout &about = openAbout();
    ClickLabel *name = about.Label1;
    // Through the window, as the window system delivers them: a double click is press, release, press, release.
    QWindow *window = about.windowHandle();
    // The label's centre, in the window's coordinates, because the events go to the window handle,
    // not to the label.
    const QPoint centre = name->mapTo(&about, name->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(name->text(), QStringLiteral("It is in giving that we recieve."));

    QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(name->text(), QStringLiteral("Almanook"));

    QTest::mouseClick(window, Qt::LeftButton, {}, centre, 600); // well after the double click
    QTest::mouseClick(about.Form_AboutComOk, Qt::LeftButton);
    // Reopened after OK: the quotation from the last single click is still shown, so the label
    // kept its text while hidden.
    openAbout();
    EXPECT_EQ(name->text(), QStringLiteral("It is in giving that we recieve."));

    // A press released off the label is no click.
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre, 600);
    // ASSERT so the following check starts from the product name and not from the quotation.
    ASSERT_EQ(name->text(), QStringLiteral("Almanook"));
    QTest::mousePress(window, Qt::LeftButton, {}, centre, 600);
    // The release lands 300 pixels below the press, off the label.
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre + QPoint(0, 300));
    EXPECT_EQ(name->text(), QStringLiteral("Almanook"));
}

TEST_F(About, TheLinkGoesToTheDesktopsWebHandler)
{
    UrlRecorder recorder;
    // Installed before start, so the link click is routed to the recorder instead of a real
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // Removed on every way out of the test, failed assertions included.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    ASSERT_TRUE(program.start());
    FrmAbout &about = openAbout();
    QTest::mouseClick(about.Label7, Qt::LeftButton);
    EXPECT_EQ(recorder.opened, QList<QUrl> {QUrl(AuthorDetails::WebAddress)});
    // Opening the link leaves About in place.
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmAbout")});
}

TEST_F(About, HasItsOwnCursorsAndNoCloseBox)
{
    ASSERT_TRUE(program.start());
    FrmAbout &about = openAbout();
    // BitmapCursor means a cursor made from the program's own image, not one of Qt's standard
    // shapes.
    EXPECT_EQ(about.Label1->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(about.Label7->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    // The close request is refused: close() reports false and the window stays shown.
    EXPECT_FALSE(about.close());
    EXPECT_TRUE(about.isVisible());
}

} // namespace

#include "AboutTest.moc"
