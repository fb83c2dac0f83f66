#include "ShellFixture.h"

#include "platform/HelpTopics.h"
#include "platform/HelpViewer.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

class Help : public ShellFixture
{
protected:
    QString shownAnchor()
    {
        return program.windows.help().isVisible() ? program.windows.help().currentAnchor() : QString();
    }
};

TEST_F(Help, F1OnAHighlightedMenuItemOpensItsTopic)
{
    installHelpFile();
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    openMenu(main.mnuEdit);
    QTest::keyClick(main.mnuEdit, Qt::Key_Down); // highlights "Add a Birthday or Special Event Record"
    ASSERT_EQ(main.mnuEdit->activeAction(), main.mnuAdd);
    QTest::keyClick(main.mnuEdit, Qt::Key_F1);
    EXPECT_EQ(shownAnchor(), QStringLiteral("topic-7"));

    openMenu(main.mnuFile);
    QTest::keyClick(main.mnuFile, Qt::Key_F1); // nothing highlighted: the menu's own topic
    EXPECT_EQ(shownAnchor(), QStringLiteral("topic-3"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Help, F1ElsewhereAndContentsOpenTheContents)
{
    installHelpFile();
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    QTest::keyClick(&main, Qt::Key_F1);
    EXPECT_EQ(shownAnchor(), QStringLiteral("contents"));

    program.windows.help().hide();
    clickMenuItem(main.mnuHelp, main.mnuHelpIndex);
    QTest::qWait(0); // Contents sends its key press without waiting for it
    QCoreApplication::processEvents();
    EXPECT_EQ(shownAnchor(), QStringLiteral("contents"));

    program.windows.help().hide();
    clickMenuItem(main.mnuHelp, main.mnuHelpAbout);
    QTest::keyClick(program.windows.frmAbout().Form_AboutComOk, Qt::Key_F1);
    EXPECT_EQ(shownAnchor(), QStringLiteral("contents"));
}

TEST_F(Help, AMissingHelpFileIsReported)
{
    ASSERT_TRUE(program.start());
    QTest::keyClick(&program.windows.frmMain(), Qt::Key_F1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("almanook_help.html")));
}

TEST(HelpFile, HasAnAnchorForEveryTopicAndTheContents)
{
    QFile file(QStringLiteral(ALMANOOK_HELP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QStringList anchors;
    for (const int topic : HelpTopic::All)
        anchors.append(HelpTopic::anchor(topic));
    // Every topic has an anchor of its own, and the file has each of them.
    EXPECT_EQ(QSet<QString>(anchors.begin(), anchors.end()).size(), anchors.size()) << anchors.join(' ').toStdString();
    for (const QString &anchor : anchors)
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(anchor))) << anchor.toStdString();
}

TEST(HelpFile, EveryLinkWithinItLeadsToATopic)
{
    QFile file(QStringLiteral(ALMANOOK_HELP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // The topics without a number of their own (the reminder's among them) are reached through the contents only.
    int links = 0;
    for (const QRegularExpressionMatch &link :
         QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
        ++links;
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(link.captured(1))))
            << link.captured(1).toStdString();
    }
    EXPECT_GE(links, 10);
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"#reminding\"")));
}

// A system install lays the program out in bin/ and its help file in share/almanook/, with the records elsewhere:
// the help is found beside the program first, then there.
TEST(HelpFile, IsFoundBesideTheProgramThenInTheSharedFolder)
{
    QTemporaryDir install, records;
    const QDir root(install.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/almanook")));
    const QString shared = root.filePath(QStringLiteral("share/almanook/almanook_help.html"));
    const QString beside = root.filePath(QStringLiteral("bin/almanook_help.html"));
    RecordingMessageBoxes messages;
    Program program(records.path(), messages, root.filePath(QStringLiteral("bin")));
    program.pause = [](int) {};
    EXPECT_EQ(program.helpFile(), beside); // neither: named where it is looked for first

    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_HELP_FILE), shared));
    EXPECT_EQ(program.helpFile(), shared);
    ASSERT_TRUE(program.start());
    QTest::keyClick(&program.windows.frmMain(), Qt::Key_F1);
    EXPECT_TRUE(program.windows.help().isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());

    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_HELP_FILE), beside));
    EXPECT_EQ(program.helpFile(), beside);
    program.windows.hideAll();
}

} // namespace
