#include "ShellFixture.h"

#include "font/FontControls.h"
#include "font/FontTable.h"
#include "font/FontsFile.h"
#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmEnter.h"
#include "platform/PickList.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class FontCommand : public ShellFixture
{
protected:
    QByteArray settingsFile() const
    {
        QFile file(FontsFile::path(dir.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }
    void writeSettingsFile(const QByteArray &bytes)
    {
        QFile file(FontsFile::path(dir.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // What the dialog is asked to do when it comes up: choose `family` at `size` and press OK, or, with no
    // family, press Escape.
    struct Choice
    {
        QString family;
        QString style;
        int size = 0;
    };
    // Runs the Fonts command from the menu, answering the real dialog with real clicks and keys.
    void runFontsCommand(const Choice &choice)
    {
        bool seen = false;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            closer.stop();
            seen = true;
            answer(*dialog, choice);
        });
        closer.start();
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuOptions, main.mnuFonts);
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    static void answer(QFontDialog &dialog, const Choice &choice)
    {
        EXPECT_TRUE(dialog.testOption(QFontDialog::DontUseNativeDialog));
        // No effects to choose: the underline and strikeout boxes are not shown.
        const auto boxes = dialog.findChildren<QCheckBox *>();
        EXPECT_FALSE(boxes.isEmpty());
        for (const QCheckBox *box : boxes)
            EXPECT_FALSE(box->isVisibleTo(&dialog)) << box->text().toStdString();
        if (choice.family.isEmpty()) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        clickEntry(dialog, choice.family);
        clickEntry(dialog, choice.style);
        clickEntry(dialog, QString::number(choice.size));
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    // Clicks the entry reading `text` in whichever of the dialog's lists holds it.
    static void clickEntry(QFontDialog &dialog, const QString &text)
    {
        for (QListView *list : dialog.findChildren<QListView *>()) {
            const QModelIndexList found
                = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
            if (found.isEmpty())
                continue;
            list->scrollTo(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
            EXPECT_EQ(list->currentIndex(), found.first()) << text.toStdString();
            return;
        }
        ADD_FAILURE() << "no entry " << text.toStdString() << " in the font dialog";
    }

    // Every row's control, its window made (hidden) when it is not yet.
    QList<QWidget *> allControls()
    {
        QList<QWidget *> controls;
        for (const FontTable::Row &row : FontTable::rows()) {
            QWidget *window = program.windows.recordWindow(row.window);
            QWidget *control = window ? FontControls::find(*window, row) : nullptr;
            EXPECT_NE(control, nullptr) << row.window << " " << row.control;
            if (control)
                controls.append(control);
        }
        return controls;
    }

    static void expectFont(const QWidget *control, const QString &family, bool bold, bool italic, double size)
    {
        const QFont font = control->font();
        EXPECT_EQ(font.family(), family) << control->objectName().toStdString();
        EXPECT_EQ(font.bold(), bold) << control->objectName().toStdString();
        EXPECT_EQ(font.italic(), italic) << control->objectName().toStdString();
        EXPECT_EQ(font.pointSizeF(), size) << control->objectName().toStdString();
    }
};

const QString FirstFamily = QStringLiteral("DejaVu Serif");
// The dialog lists this family once for each of its foundries.
const QString SecondFamily = QStringLiteral("Nimbus Roman");

TEST_F(FontCommand, EveryRowNamesAControlOfItsWindow)
{
    ASSERT_TRUE(program.start());
    for (const FontTable::Row &row : FontTable::rows()) {
        QWidget *window = program.windows.recordWindow(row.window);
        ASSERT_NE(window, nullptr) << row.window;
        EXPECT_EQ(window->objectName(), QLatin1String(row.window));
        const QWidget *control = FontControls::find(*window, row);
        ASSERT_NE(control, nullptr) << row.window << " " << row.control;
        EXPECT_EQ(control->window(), window);
    }
}

TEST_F(FontCommand, AChoiceGoesToAll48ControlsOfHiddenWindowsAndToTheFile)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    FrmAbout &about = program.windows.frmAbout();
    const int windowsBefore = program.windows.all().size();
    // The windows' own fonts, the main window's and the About window's controls stay as they are.
    QList<QWidget *> untouched {&main, &about};
    untouched += main.findChildren<QWidget *>();
    untouched += about.findChildren<QWidget *>();
    QList<QFont> fontsBefore;
    for (const QWidget *widget : untouched)
        fontsBefore.append(widget->font());

    program.AgeFocusCount = 2;
    runFontsCommand({FirstFamily, QStringLiteral("Bold"), 16});

    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    // The add and edit windows were made by the command, and their loads reset the counter.
    EXPECT_EQ(program.windows.all().size(), windowsBefore + 4);
    EXPECT_EQ(program.AgeFocusCount, 0);
    EXPECT_EQ(program.DisplayFont.family(), FirstFamily);
    EXPECT_EQ(program.DisplayFont.pointSizeF(), 16.0);
    const QList<QWidget *> controls = allControls();
    EXPECT_EQ(controls.size(), 48);
    for (const QWidget *control : controls) {
        expectFont(control, FirstFamily, true, false, 16);
        EXPECT_FALSE(control->font().underline());
        EXPECT_FALSE(control->font().strikeOut());
    }
    EXPECT_EQ(program.windows.all().size(), windowsBefore + 4);
    for (int i = 0; i < untouched.size(); ++i)
        EXPECT_EQ(untouched[i]->font(), fontsBefore[i]) << untouched[i]->objectName().toStdString();
    for (const QWidget *window : program.windows.all())
        EXPECT_NE(window->font().family(), FirstFamily) << window->objectName().toStdString();
    // A message box over a record window keeps the program's own font too.
    const QMessageBox box(QMessageBox::Warning, QStringLiteral("WHOA!!!"), QStringLiteral("text"), QMessageBox::Ok,
                          &program.windows.frmEnter());
    EXPECT_NE(box.font().family(), FirstFamily);
    EXPECT_EQ(settingsFile(), QByteArray("\"DejaVu Serif\",#TRUE#,#FALSE#,16\r\n"));

    // A window opened afterwards shows the choice.
    clickMenuItem(main.mnuEdit, main.mnuAdd);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmEnter")});
    expectFont(program.windows.frmEnter().Text_Name, FirstFamily, true, false, 16);
}

TEST_F(FontCommand, TwoChoicesLeaveOnlyTheSecondInTheFile)
{
    ASSERT_TRUE(program.start());
    runFontsCommand({FirstFamily, QStringLiteral("Bold"), 16});
    runFontsCommand({SecondFamily + QStringLiteral(" [urw]"), QStringLiteral("Italic"), 11});
    for (const QWidget *control : allControls())
        expectFont(control, SecondFamily, false, true, 11);
    EXPECT_EQ(settingsFile(), QByteArray("\"Nimbus Roman\",#FALSE#,#TRUE#,11\r\n"));
}

TEST_F(FontCommand, ASettingsFileThatCannotBeWrittenIsPassedBySilently)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(FontsFile::FileName)));
    ASSERT_TRUE(program.start());
    runFontsCommand({FirstFamily, QStringLiteral("Bold"), 16});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(QFileInfo(FontsFile::path(dir.path())).isDir());
    for (const QWidget *control : allControls())
        expectFont(control, FirstFamily, true, false, 16);
}

TEST_F(FontCommand, CancelChangesNothing)
{
    writeSettingsFile("\"DejaVu Serif\",#TRUE#,#FALSE#,9.75\r\n");
    ASSERT_TRUE(program.start());
    const QFont before = program.DisplayFont;
    const int windowsBefore = program.windows.all().size();
    runFontsCommand({});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_EQ(program.windows.all().size(), windowsBefore);
    EXPECT_EQ(program.DisplayFont, before);
    expectFont(program.windows.frmChange1().ListChange, FirstFamily, true, false, 9.75);
    EXPECT_EQ(settingsFile(), QByteArray("\"DejaVu Serif\",#TRUE#,#FALSE#,9.75\r\n"));
}

TEST_F(FontCommand, CancelWithNoSettingsFileWritesNone)
{
    ASSERT_TRUE(program.start());
    runFontsCommand({});
    EXPECT_EQ(settingsFile(), QByteArray("(no file)"));
    expectFont(program.windows.frmChange1().ListChange, QStringLiteral("MS Sans Serif"), false, false, 12);
}

TEST_F(FontCommand, WindowsOpenedBeforeAnyChoiceShowTheFontReadAtStartUp)
{
    writeSettingsFile("\"DejaVu Serif\",#FALSE#,#FALSE#,12\r\n\"Nimbus Roman\",#TRUE#,#FALSE#,9.75\r\n");
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.DisplayFont.family(), SecondFamily);
    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuEdit, main.mnuAdd);
    ASSERT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmEnter")});
    // Every window, whenever it is made, gives its rows the font read at start-up.
    for (const QWidget *control : allControls())
        expectFont(control, SecondFamily, true, false, 9.75);
    EXPECT_NE(program.windows.frmEnter().font().family(), SecondFamily);
}

TEST_F(FontCommand, AFaceNameTheFileCannotHoldIsKeptForTheRunOnly)
{
    writeSettingsFile("\"Nimbus Roman\",#FALSE#,#FALSE#,12\r\n");
    ASSERT_TRUE(program.start());
    QFont odd(QStringLiteral("Quote \" Sans"));
    odd.setPointSizeF(14);
    program.windows.frmChange1().ListChange->setFont(odd);
    program.windows.frmMain().WriteToFontsFile();
    EXPECT_EQ(settingsFile(), QByteArray("\"Nimbus Roman\",#FALSE#,#FALSE#,12\r\n"));
    // The file is written from the list, not from the display font.
    QFont other(QStringLiteral("Nimbus Sans"));
    other.setPointSizeF(9.75);
    other.setItalic(true);
    program.windows.frmChange1().ListChange->setFont(other);
    program.windows.frmMain().WriteToFontsFile();
    EXPECT_EQ(settingsFile(), QByteArray("\"Nimbus Sans\",#FALSE#,#TRUE#,9.75\r\n"));
}

} // namespace
