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
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>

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
    // Runs the Fonts command from the menu, answering the real dialog with real clicks and keys; `opened` sees the
    // dialog as it comes up, before the answer.
    void runFontsCommand(const Choice &choice, const std::function<void(QFontDialog &)> &opened = {})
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
            if (opened)
                opened(*dialog);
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

// A face installed for the test whose family name holds a comma: DejaVu Sans under another name, which only its
// name table gives. Fontconfig trims the blanks around a family name, so no installed face begins with one.
class FaceWithAComma
{
public:
    static constexpr const char *Family = "Almanook, Test Face";

    FaceWithAComma()
    {
        QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (file.open(QIODevice::ReadOnly))
            m_id = QFontDatabase::addApplicationFontFromData(renamed(file.readAll()));
    }
    ~FaceWithAComma() { QFontDatabase::removeApplicationFont(m_id); }
    bool installed() const
    {
        return QFontDatabase::applicationFontFamilies(m_id) == QStringList {QLatin1String(Family)};
    }

private:
    // The font with its name table replaced by one of Windows names in UTF-16: family, style, full name and
    // PostScript name. The new table goes at the end; the table directory points to it.
    static QByteArray renamed(QByteArray font)
    {
        const auto put16 = [](QByteArray &bytes, int value) {
            bytes.append(char(value >> 8));
            bytes.append(char(value & 0xff));
        };
        const QString family = QLatin1String(Family);
        const QString names[]
            = {family, QStringLiteral("Book"), family + QStringLiteral(" Book"), QStringLiteral("AlmanookTestFace")};
        const int ids[] = {1, 2, 4, 6};
        QByteArray records;
        QByteArray strings;
        for (int i = 0; i < 4; ++i) {
            QByteArray text;
            for (const QChar c : names[i])
                put16(text, c.unicode());
            for (const int field : {3, 1, 0x409, ids[i], int(text.size()), int(strings.size())})
                put16(records, field);
            strings += text;
        }
        QByteArray table;
        for (const int field : {0, 4, 6 + int(records.size())})
            put16(table, field);
        table += records + strings;

        while (font.size() % 4)
            font.append('\0');
        const int tables = qFromBigEndian<quint16>(font.constData() + 4);
        for (int i = 0; i < tables; ++i) {
            char *entry = font.data() + 12 + 16 * i;
            if (QByteArrayView(entry, 4) == "name") {
                qToBigEndian<quint32>(quint32(font.size()), entry + 8);
                qToBigEndian<quint32>(quint32(table.size()), entry + 12);
            }
        }
        return font + table;
    }

    int m_id = -1;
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

// The second choice replaces the first, and keeps the permissions the user gave the file: a private file stays
// private.
TEST_F(FontCommand, TwoChoicesLeaveOnlyTheSecondInTheFile)
{
    ASSERT_TRUE(program.start());
    runFontsCommand({FirstFamily, QStringLiteral("Bold"), 16});
    const QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(FontsFile::path(dir.path()), privateFile));
    runFontsCommand({SecondFamily + QStringLiteral(" [urw]"), QStringLiteral("Italic"), 11});
    for (const QWidget *control : allControls())
        expectFont(control, SecondFamily, false, true, 11);
    EXPECT_EQ(settingsFile(), QByteArray("\"Nimbus Roman\",#FALSE#,#TRUE#,11\r\n"));
    EXPECT_EQ(QFile::permissions(FontsFile::path(dir.path())) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              privateFile);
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

// A face name is one family, whole: from the file to the 48 controls and back to the file, and from the dialog
// to the controls and the file, a comma and leading blanks included.
TEST_F(FontCommand, AFaceNameWithACommaAndLeadingBlanksStaysWhole)
{
    const FaceWithAComma face;
    ASSERT_TRUE(face.installed());
    const QByteArray line = "\"  Almanook, Test Face\",#TRUE#,#FALSE#,9.75\r\n";
    writeSettingsFile(line);
    ASSERT_TRUE(program.start());
    for (const QWidget *control : allControls())
        expectFont(control, QStringLiteral("  Almanook, Test Face"), true, false, 9.75);
    program.windows.frmMain().WriteToFontsFile();
    EXPECT_EQ(settingsFile(), line);

    runFontsCommand({QLatin1String(FaceWithAComma::Family), QStringLiteral("Book"), 14});
    EXPECT_EQ(program.DisplayFont.family(), QLatin1String(FaceWithAComma::Family));
    for (const QWidget *control : allControls())
        expectFont(control, QLatin1String(FaceWithAComma::Family), false, false, 14);
    EXPECT_EQ(settingsFile(), QByteArray("\"Almanook, Test Face\",#FALSE#,#FALSE#,14\r\n"));
}

struct DialogStart
{
    const char *what;
    QByteArray file;
    QString shownFamily; // empty: the platform's substitute for a face it lacks, as the controls show it
    QString style;
    QString size;
};

void PrintTo(const DialogStart &c, std::ostream *out)
{
    *out << c.what;
}

class FontDialogStart
    : public FontCommand
    , public ::testing::WithParamInterface<DialogStart>
{
};

// The dialog opens on the font the record windows show: the face the platform shows for the display font (its
// substitute for one it lacks), that face's style and the size. What it gives back is the user's choice, as before.
TEST_P(FontDialogStart, TheDialogOpensOnTheFontTheRecordWindowsShow)
{
    const DialogStart &c = GetParam();
    if (!c.file.isEmpty())
        writeSettingsFile(c.file);
    ASSERT_TRUE(program.start());
    QStringList opened;
    QFont dialogFont;
    QString sampleText;
    QFont sampleFont;
    int sampleRoom = 0;
    runFontsCommand({}, [&](QFontDialog &dialog) {
        for (const QListView *list : dialog.findChildren<QListView *>())
            opened.append(list->currentIndex().data().toString());
        dialogFont = dialog.currentFont();
        // The sample shows its text in the face and size, with room for a line of it.
        if (const auto *sample = dialog.findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
            sampleText = sample->text();
            sampleFont = sample->font();
            sampleRoom = sample->contentsRect().height() - QFontMetrics(sample->font()).height();
        }
    });
    EXPECT_FALSE(sampleText.isEmpty());
    EXPECT_EQ(QString::number(sampleFont.pointSizeF()), c.size);
    EXPECT_EQ(QFontInfo(sampleFont).family(), QFontInfo(dialogFont).family());
    EXPECT_GE(sampleRoom, 0) << "the sample's text does not fit its box";
    const QFontInfo shown(program.windows.frmChange1().ListChange->font());
    const QString family = c.shownFamily.isEmpty() ? shown.family() : c.shownFamily;
    EXPECT_EQ(shown.family(), family);
    EXPECT_EQ(opened, (QStringList {family, c.style, c.size}));
    EXPECT_EQ(dialogFont.bold(), shown.bold());
    EXPECT_EQ(dialogFont.italic(), shown.italic());
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontDialogStart,
    ::testing::Values(
        DialogStart {"no settings file: MS Sans Serif at 12", {}, {}, QStringLiteral("Book"), QStringLiteral("12")},
        DialogStart {"a bold face", "\"DejaVu Serif\",#TRUE#,#FALSE#,16\r\n", FirstFamily, QStringLiteral("Bold"),
                     QStringLiteral("16")},
        DialogStart {"an italic face of two foundries at a size between two",
                     "\"Nimbus Roman\",#FALSE#,#TRUE#,9.75\r\n", SecondFamily + QStringLiteral(" [urw]"),
                     QStringLiteral("Italic"), QStringLiteral("10")}));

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
