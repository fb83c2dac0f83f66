// The import page driven as a user drives it: cards of real address books read, the plan shown as a table, rows
// unticked with the keyboard, "Add" clicked, and the data file compared with lines built from the format alone.
#include "connect/ImportPage.h"
#include "connect/ConnectFixture.h"
#include "import/ImportProgram.h"
#include "import/ImportSession.h"
#include "store/SingleInstance.h"
#include "support/ContactsFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

#include <sys/stat.h>

namespace {

using namespace ContactsFixture;

class ImportPageTest : public ConnectFixture
{
protected:
    ImportPageTest()
    {
        cards = dir.filePath(QStringLiteral("contacts.vcf"));
        writeBytes(cards, Contacts);
        writeGuardedData(sortedFile(Before));
    }

    // Opens the cards as the command line does and waits for the plan.
    QTableView *showPlan()
    {
        window().importFiles({cards});
        QTableView *table = named<QTableView>(QStringLiteral("Records of the contacts"));
        if (table)
            EXPECT_TRUE(QTest::qWaitFor([&] { return rows(table) > 0; }, 20000));
        return table;
    }

    // The row whose name and state columns hold these texts; -1 for none.
    static int rows(QTableView *table) { return table->model()->rowCount(); }
    static QModelIndex at(QTableView *table, int row, int column) { return table->model()->index(row, column); }
    static QString text(QTableView *table, int row, int column) { return at(table, row, column).data().toString(); }

    static int rowOf(QTableView *table, const QString &name, const QString &event)
    {
        for (int row = 0; row < rows(table); ++row) {
            if (text(table, row, 0) == name && text(table, row, 3) == event)
                return row;
        }
        return -1;
    }

    // Moves to `row` with the arrow keys and toggles its check box with the space bar.
    static void toggle(QTableView *table, int row)
    {
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        for (int k = 0; k < row; ++k)
            QTest::keyClick(table, Qt::Key_Down);
        ASSERT_EQ(table->currentIndex().row(), row);
        QTest::keyClick(table, Qt::Key_Space);
    }

    QString status() { return named<QLabel>(QStringLiteral("Import status"))->text(); }
    void waitForStatus(const QString &part)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return status().contains(part); }, 20000)) << status().toStdString();
    }

    QString cards;
};

TEST_F(ImportPageTest, ShowsEachRowsStateAndAddsExactlyTheTickedRows)
{
    QTableView *table = showPlan();
    ASSERT_NE(table, nullptr);

    // A row for each record to add and each already there, one for the card whose date was skipped.
    struct Expected
    {
        const char *name;
        const char *event;
        const char *state;
    };
    const Expected states[] = {
        {"Jane Doe", "Birthday", "already there"},
        {"Jane Doe", "Anniversary", "to add"},
        {"Lukasz Nowak", "Birthday", "to add, in the nearest letters"},
        {"J\u00fcrgen M\u00fcller", "Birthday", "to add"},
        {"Cy", "", "skipped: the birthday \"1990-02-30\" is a date that does not exist, so it was skipped."},
    };
    for (const Expected &expected : states) {
        SCOPED_TRACE(expected.name);
        const int row = rowOf(table, QString::fromUtf8(expected.name), QString::fromUtf8(expected.event));
        ASSERT_GE(row, 0);
        EXPECT_EQ(text(table, row, 4), QString::fromUtf8(expected.state));
        // Only a record to add can be ticked, and starts ticked.
        const bool toAdd = QString::fromUtf8(expected.state).startsWith(QLatin1String("to add"));
        EXPECT_EQ(bool(at(table, row, 0).flags() & Qt::ItemIsUserCheckable), toAdd);
        if (toAdd)
            EXPECT_EQ(at(table, row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    }
    EXPECT_EQ(rows(table), int(Imported.size()) + 2 + 1);
    EXPECT_EQ(named<QLabel>(QStringLiteral("Summary"))->text(),
              QStringLiteral("9 records to add, 2 already there, 1 skipped"));

    QPushButton *add = named<QPushButton>(QStringLiteral("Add the ticked records"));
    EXPECT_EQ(add->text(), QStringLiteral("&Add 9 records"));
    toggle(table, rowOf(table, QStringLiteral("John Doe"), QStringLiteral("Anniversary")));
    toggle(table, rowOf(table, QStringLiteral("Erika Mustermann"), QStringLiteral("Birthday")));
    EXPECT_EQ(add->text(), QStringLiteral("&Add 7 records"));
    // A row already there has no box to tick: the space bar leaves the count alone.
    toggle(table, rowOf(table, QStringLiteral("Jane Doe"), QStringLiteral("Birthday")));
    EXPECT_EQ(add->text(), QStringLiteral("&Add 7 records"));

    // By the keyboard alone: the button's Alt key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&window(), Qt::Key_A, Qt::AltModifier);
    waitForStatus(QStringLiteral("Added 7 records to "));
    std::vector<Line> expected = Before;
    for (const Line &line : Imported) {
        if (!(line.name == "John Doe" && line.event == "Anniversary") && line.name != "Erika Mustermann")
            expected.push_back(line);
    }
    EXPECT_EQ(readBytes(data()), sortedFile(expected));
    // The records line at the top counts them anew.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return named<QLabel>(QStringLiteral("Records"))->text().contains(QLatin1String("holds 9 records")); },
        10000))
        << named<QLabel>(QStringLiteral("Records"))->text().toStdString();
}

TEST_F(ImportPageTest, CancelAndRefusalsWriteNothing)
{
    const QByteArray before = sortedFile(Before);

    // Cancel before "Add".
    showPlan();
    click(QStringLiteral("Cancel the import"));
    waitForStatus(QStringLiteral("Nothing was added."));
    EXPECT_EQ(rows(named<QTableView>(QStringLiteral("Records of the contacts"))), 0);
    EXPECT_FALSE(named<QPushButton>(QStringLiteral("Add the ticked records"))->isEnabled());
    EXPECT_EQ(readBytes(data()), before);

    // The editor open on the folder: the store's own message.
    {
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("almanook_editor"));
        SingleInstance editor(dir.path());
        ASSERT_TRUE(editor.claim());
        QCoreApplication::setApplicationName(name);
        showPlan();
        click(QStringLiteral("Add the ticked records"));
        waitForStatus(ImportProgram::EditorOpen);
        EXPECT_EQ(readBytes(data()), before);
    }

    // The file changed after the plan was shown: what was ticked was chosen from another plan.
    showPlan();
    const QByteArray changed = sortedFile({Before[0], Before[1], {"Erika Mustermann", 8, 12, 1964, "Birthday"}});
    writeGuardedData(changed);
    click(QStringLiteral("Add the ticked records"));
    waitForStatus(ImportSession::Changed);
    EXPECT_EQ(readBytes(data()), changed);

    // A file that cannot be read is said, with nothing shown to add; a named pipe is not waited on.
    window().importFiles({dir.filePath(QStringLiteral("missing.vcf"))});
    waitForStatus(QStringLiteral("Cannot read "));
    EXPECT_EQ(rows(named<QTableView>(QStringLiteral("Records of the contacts"))), 0);
    const QString pipe = dir.filePath(QStringLiteral("pipe.vcf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    window().importFiles({pipe});
    waitForStatus(QStringLiteral("it is not a plain file"));
}

// Files dropped on the window are read as opened ones; a name that looks like markup shows as it is.
TEST_F(ImportPageTest, DroppedFilesAreReadAndTheirNamesShownAsWritten)
{
    const QString marked = dir.filePath(QStringLiteral("<b>big<i>.vcf"));
    writeBytes(marked, Contacts);
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(marked)});
    QWidget *target = window().centralWidget();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &drop);
    QTableView *table = named<QTableView>(QStringLiteral("Records of the contacts"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(table) > 0; }, 20000));
    QLabel *source = named<QLabel>(QStringLiteral("Contacts read"));
    EXPECT_EQ(source->text(), QStringLiteral("Read: <b>big<i>.vcf"));
    EXPECT_EQ(source->textFormat(), Qt::PlainText);
    delete mime;
}

} // namespace
