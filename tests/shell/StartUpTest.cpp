#include "ShellFixture.h"
#include "support/StoreTestSupport.h"

#include "platform/FormSupport.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"
#include "shell/FrmOpen.h"
#include "store/SingleInstance.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <cmath>
#include <csignal>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

class StartUp : public ShellFixture
{
};

TEST_F(StartUp, ShowsTheSplashDuringThePauseThenTheMainWindow)
{
    ASSERT_TRUE(program.start());
    EXPECT_EQ(pauses, QList<int> {3000});
    EXPECT_EQ(visibleDuringPause, QStringList {QStringLiteral("FrmOpen")});
    EXPECT_EQ(backupPendingDuringPause, -1);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(program.windows.frmMain().windowTitle(), QStringLiteral("Almanook Editor"));
    EXPECT_EQ(program.DisplayFont, QFont(QStringLiteral("MS Sans Serif"), 12));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(ended, 0);
}

// Within the pause, while the splash alone shows, the main window's first drawing is made ready: its window is
// made, and shown only after the pause.
TEST_F(StartUp, ThePauseMakesTheMainWindowReadyUnseen)
{
    bool made = false;
    program.pause = [&](int) {
        ASSERT_TRUE(program.pauseWork);
        std::exchange(program.pauseWork, {})();
        made = program.windows.frmMain().testAttribute(Qt::WA_WState_Created);
        visibleDuringPause = visibleWindows();
    };
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(made);
    EXPECT_EQ(visibleDuringPause, QStringList {QStringLiteral("FrmOpen")});
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
}

// The program's own pause runs the work given to it once, and still lasts its whole time: the splash shows as long
// as ever.
TEST(Pause, RunsItsWorkOnceAndLastsItsWholeTime)
{
    QTemporaryDir folder;
    RecordingMessageBoxes messages;
    Program program(folder.path(), messages);
    int runs = 0;
    program.pauseWork = [&] {
        ++runs;
        QThread::msleep(50);
    };
    QElapsedTimer timer;
    timer.start();
    program.pause(200);
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(program.pauseWork);
}

// Paints of the splash, counted as they are delivered.
class SplashPaints : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("FrmOpen"))
            ++count;
        return false;
    }
};

// The splash is drawn before the pause, which lets nothing draw, and once: a second drawing would only cost.
TEST_F(StartUp, TheSplashIsDrawnOnceBeforeThePause)
{
    SplashPaints paints;
    qApp->installEventFilter(&paints);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&paints); });
    int beforePause = -1;
    program.pause = [&](int) { beforePause = paints.count; };

    ASSERT_TRUE(program.start());
    EXPECT_EQ(beforePause, 1);
}

// The picture is shown as it is, from the top left corner: the window at 96 dots an inch cuts off its last column
// and row; a larger window shows its back colour beside and below it, the system's window colour even though the
// window is disabled.
TEST_F(StartUp, TheSplashShowsItsPictureAtItsOwnSize)
{
    ASSERT_TRUE(program.start());
    FrmOpen &splash = program.windows.frmOpen();
    ASSERT_EQ(splash.screen()->logicalDotsPerInchY(), 96);
    const QImage picture = Pictures::splash();
    QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(446, 249));
    EXPECT_TRUE(shown == picture.copy(shown.rect())) << "the picture is not shown as it is";

    QPalette colours = splash.palette();
    colours.setColor(QPalette::Active, QPalette::Window, QColor(0, 128, 0));
    colours.setColor(QPalette::Disabled, QPalette::Window, QColor(128, 128, 128));
    splash.setPalette(colours);
    splash.setFixedSize(460, 260);
    shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown.copy(picture.rect()) == picture);
    for (const QPoint place : {QPoint(447, 0), QPoint(459, 259), QPoint(0, 250)})
        EXPECT_EQ(shown.pixel(place), qRgb(0, 128, 0)) << place.x() << "," << place.y();
}

// A window system that never shows the splash does not hold the start: the wait for it ends at its limit.
TEST_F(StartUp, TheSplashWaitsForTheWindowSystemOneSecondAtMost)
{
    FrmOpen &splash = program.windows.frmOpen();
    splash.setAttribute(Qt::WA_DontShowOnScreen);
    QElapsedTimer clock;
    clock.start();
    splash.showDrawn();
    EXPECT_FALSE(splash.windowHandle() && splash.windowHandle()->isExposed());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(StartUp, TouchesNeitherDataFile)
{
    const QString data = program.store.dataFilePath();
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"Cut short\",1");
    file.close();
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QDateTime modified = QFileInfo(data).lastModified();

    ASSERT_TRUE(program.start());
    EXPECT_TRUE(messages.shown.isEmpty()) << "the damaged file was read";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("reminder_data.rem")});
    EXPECT_EQ(QFileInfo(data).lastModified(), modified);
    EXPECT_FALSE(QFileInfo(data).permissions() & QFileDevice::WriteOwner);
}

TEST_F(StartUp, TheSplashTakesNoInputAndHasNoTaskBarEntryOrCloseBox)
{
    ASSERT_TRUE(program.start());
    FrmOpen &splash = program.windows.frmOpen();
    EXPECT_FALSE(splash.isEnabled());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);

    splash.show();
    EXPECT_FALSE(splash.close());
    EXPECT_TRUE(splash.isVisible());

    // Keys the window system hands to the splash (with no window manager, the window under the mouse gets them)
    // do nothing, not even the help key that every other window answers.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    const QStringList shown = visibleWindows();
    QTest::mouseClick(splash.windowHandle(), Qt::LeftButton, {}, splash.rect().center());
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_Escape, Qt::Key_Return})
        QTest::keyClick(splash.windowHandle(), key);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(visibleWindows(), shown);
}

TEST_F(StartUp, ASecondEditorOfTheSameFolderIsRefusedAndTheFirstGoesOn)
{
    ASSERT_TRUE(program.start());

    RecordingMessageBoxes secondMessages;
    Program second(dir.path(), secondMessages);
    int secondEnded = 0;
    second.endProcess = [&] { ++secondEnded; };
    second.pause = [](int) { ADD_FAILURE() << "the second editor paused"; };
    EXPECT_FALSE(second.start());
    ASSERT_EQ(secondMessages.shown.size(), 1);
    EXPECT_EQ(secondMessages.shown[0],
              (MessageBoxes::Request {QStringLiteral("Almanook is allready started!"),
                                      QStringLiteral("Exiting"),
                                      MessageBoxes::Icon::Exclamation,
                                      {MessageBoxes::Button::Ok},
                                      MessageBoxes::Button::Ok}));
    EXPECT_EQ(secondEnded, 1);
    EXPECT_FALSE(second.windows.hasFrmOpen());
    EXPECT_EQ(second.store.BackupPending, 0);

    EXPECT_TRUE(program.windows.frmMain().isVisible());
    EXPECT_EQ(ended, 0);
}

TEST_F(StartUp, AnEditorRunningInAnotherProcessRefusesThisOne)
{
    // The real editor, started from a folder of its own as an installation would be.
    const QString editor = dir.filePath(QStringLiteral("almanook_editor"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_EDITOR), editor));
    QProcess running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    running.setProcessEnvironment(environment);
    running.start(editor, {});
    ASSERT_TRUE(running.waitForStarted());

    // Wait for its lock, without taking it: a lock file naming the editor's process.
    const QString lock = SingleInstance::lockPath(dir.path());
    const auto lockedByEditor = [&] {
        QFile file(lock);
        return file.open(QIODevice::ReadOnly) && file.readLine().trimmed().toLongLong() == running.processId();
    };
    for (int i = 0; i < 200 && !lockedByEditor(); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(lockedByEditor()) << "the editor never took its lock";

    EXPECT_FALSE(program.start());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Almanook is allready started!"));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(running.state(), QProcess::Running);

    running.kill();
    running.waitForFinished();
    // A lock whose owner was killed is taken over.
    SingleInstance probe(dir.path());
    EXPECT_TRUE(probe.claim());
}

// An import holds the folder's lock while it runs (here waiting for its answer on a terminal): an editor started
// meanwhile is told so, not that an editor is running.
TEST_F(StartUp, AnImportRunningOnTheFolderRefusesTheEditorWithItsOwnMessage)
{
    const QString import = dir.filePath(QStringLiteral("almanook_import"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_IMPORT), import));
    const QString cards = dir.filePath(QStringLiteral("cards.vcf"));
    QFile file(cards);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nFN:Kim\r\nBDAY:--1201\r\nEND:VCARD\r\n");
    file.close();
    int terminal = -1;
    const QByteArray importName = QFile::encodeName(import), cardsName = QFile::encodeName(cards);
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(importName.constData(), importName.constData(), cardsName.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QByteArray shown;
    ASSERT_TRUE(readUntil(terminal, "[y/N] ", shown)) << "no question: " << shown.constData();

    EXPECT_FALSE(program.start());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0],
              (MessageBoxes::Request {QStringLiteral("An import is running on this folder. Please start Almanook again "
                                                     "when it has ended."),
                                      QStringLiteral("Exiting"),
                                      MessageBoxes::Icon::Exclamation,
                                      {MessageBoxes::Button::Ok},
                                      MessageBoxes::Button::Ok}));
    EXPECT_EQ(ended, 1);

    ASSERT_EQ(::write(terminal, "n\r", 2), 2);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The lock lies in the program folder, where only those who may change the records can make it, and whoever
// may change them there takes over the lock of a killed editor, whoever ran that one.
TEST_F(StartUp, TheLockLiesInTheProgramFolderAndAnotherUserTakesOverAStaleOne)
{
    EXPECT_EQ(QFileInfo(SingleInstance::lockPath(dir.path())).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    const QString elsewhere = SingleInstance::lockPath(dir.path(), false);
    // Where the folder cannot be written: the user's own runtime folder, never the shared temporary one.
    EXPECT_NE(QFileInfo(elsewhere).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());

    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user is needed";
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Claims the lock in a child process, as `uid`; the child ends at once (killed, as far as the lock knows)
    // or, with `hold`, waits to be killed.
    const auto claimAs = [&](uid_t uid, bool hold) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(3);
            SingleInstance lock(dir.path());
            const bool claimed = lock.claim();
            if (hold && claimed)
                ::pause();
            ::_exit(claimed ? 0 : 1);
        }
        return child;
    };
    const auto exitCode = [](pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const uid_t nobody = 65534;
    ASSERT_EQ(exitCode(claimAs(0, false)), 0); // the owner is gone without letting go
    EXPECT_EQ(exitCode(claimAs(nobody, false)), 0) << "another user could not take over the stale lock";

    const pid_t holder = claimAs(0, true);
    const QString lock = SingleInstance::lockPath(dir.path());
    const auto heldBy = [&] {
        QFile file(lock);
        return file.open(QIODevice::ReadOnly) && file.readLine().trimmed().toLongLong() == holder;
    };
    for (int i = 0; i < 200 && !heldBy(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(exitCode(claimAs(nobody, false)), 1) << "a running editor's lock was taken";
    ::kill(holder, SIGKILL);
    exitCode(holder);
}

TEST(Centring, ComputesInTwipsWithFractions)
{
    const QPointF place = Twips::centred(QSizeF(9600, 7200), QSizeF(8175, 3255));
    EXPECT_DOUBLE_EQ(place.y(), 1972.5);
    EXPECT_DOUBLE_EQ(place.x(), 712.5);
}

TEST_F(StartUp, WindowsAreCentredOnceAndKeepAPlaceTheUserGaveThem)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    // Worked out here from the screen alone: 1440 twips to a logical inch, the window's size in twips, half of
    // what is left on each side, to within the half pixel that the one rounding may take.
    const struct
    {
        QWidget *window;
        double width;
        double height;
    } windows[] = {{&main, 8175, 3255}, {&program.windows.frmOpen(), 6690, 3735}};
    for (const auto &[window, width, height] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QScreen *screen = window->screen();
        const double twipsPerPixel = 1440.0 / screen->logicalDotsPerInch();
        const QRect area = screen->geometry();
        const double left = (area.width() * twipsPerPixel - width) / 2 / twipsPerPixel;
        const double top = (area.height() * twipsPerPixel - height) / 2 / twipsPerPixel;
        EXPECT_LE(std::abs(window->x() - area.x() - left), 0.5) << window->x() << " " << left;
        EXPECT_LE(std::abs(window->y() - area.y() - top), 0.5) << window->y() << " " << top;
        EXPECT_LE(std::abs(window->width() - width / twipsPerPixel), 0.5);
        EXPECT_LE(std::abs(window->height() - height / twipsPerPixel), 0.5);
    }

    main.move(main.pos() + QPoint(40, 30));
    const QPoint moved = main.pos();
    main.hide();
    FormSupport::showWindow(&main);
    EXPECT_EQ(main.pos(), moved);
}

TEST_F(StartUp, ExitEndsTheProgramAtOnce)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuFile, main.mnuExit);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(StartUp, TheCloseBoxEndsTheProgramAtOnce)
{
    ASSERT_TRUE(program.start());
    QCloseEvent request;
    QCoreApplication::sendEvent(&program.windows.frmMain(), &request);
    EXPECT_TRUE(request.isAccepted());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty());
}

} // namespace
