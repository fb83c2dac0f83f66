#include "ShellFixture.h"

#include "platform/FormSupport.h"
#include "platform/SingleInstance.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"
#include "shell/FrmOpen.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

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

// The lock never lies under a name that anybody could take first in the shared temporary folder.
TEST_F(StartUp, TheLockLiesInTheProgramFolderOrInTheUsersOwnRuntimeFolder)
{
    EXPECT_EQ(QFileInfo(SingleInstance::lockPath(dir.path())).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    const QString elsewhere = SingleInstance::lockPath(dir.path(), false);
    EXPECT_EQ(QFileInfo(elsewhere).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).absoluteFilePath());
    EXPECT_NE(QFileInfo(elsewhere).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());

    // Another user's lock under the name the shared temporary folder used to hold, which this user cannot
    // remove (a folder with something in it), stops nobody.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(dir.path()).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
    const QString squatted = QDir::temp().filePath(QStringLiteral("almanook-editor-%1.lock").arg(key));
    ASSERT_TRUE(QDir().mkpath(squatted + QStringLiteral("/held")));
    const auto cleanUp = qScopeGuard([&] { QDir(squatted).removeRecursively(); });
    EXPECT_TRUE(program.start());
    EXPECT_TRUE(messages.shown.isEmpty());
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
    // Worked out here from the screen alone: 1440 twips to a logical inch, the window 8175 x 3255 twips, half of
    // what is left on each side, to within the half pixel that the one rounding may take.
    const QScreen *screen = main.screen();
    const double twipsPerPixel = 1440.0 / screen->logicalDotsPerInch();
    const QRect area = screen->geometry();
    const double left = (area.width() * twipsPerPixel - 8175) / 2 / twipsPerPixel;
    const double top = (area.height() * twipsPerPixel - 3255) / 2 / twipsPerPixel;
    EXPECT_LE(std::abs(main.x() - area.x() - left), 0.5) << main.x() << " " << left;
    EXPECT_LE(std::abs(main.y() - area.y() - top), 0.5) << main.y() << " " << top;
    EXPECT_LE(std::abs(main.width() - 8175 / twipsPerPixel), 0.5);
    EXPECT_LE(std::abs(main.height() - 3255 / twipsPerPixel), 0.5);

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
