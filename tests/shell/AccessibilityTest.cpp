/*
 * Checks the accessibility trees that screen readers walk. Every control of every window must have
 * a name. Entry boxes and pick lists take their names from the labels beside them, with matching
 * Label and Labelled relations. The delete picker's red strip is a named picture, and labels tied
 * to boxes neither take the focus nor move it. collectControls walks a tree from a window's
 * interface, using isControl to decide what counts and describe to build a path for each unnamed
 * control. accessible and related wrap QAccessible lookups for the assertions.
 */
#include "ShellFixture.h"

#include "listings/FrmPrint.h"
#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "maintenance/FrmDelete.h"
#include "maintenance/FrmEnter.h"
#include "platform/AutoSizeLabel.h"
#include "platform/CalendarWindow.h"
#include "platform/HelpViewer.h"
#include "platform/PickList.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QTest>

namespace {

// One step of a tree path: the object's class and object name ("?" when the node has no object),
// and the numeric role.
QString describe(const QAccessibleInterface *node)
{
    const QObject *object = node->object();
    return QStringLiteral("%1(role %2)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName()
                    : QStringLiteral("?"))
        .arg(int(node->role()));
}

// What a user reaches: a widget that can take the focus, a list of any kind, and a menu's command. The entries of
// a list or table are read by their own texts, and are left out.
bool isControl(const QAccessibleInterface *node)
{
    // Lists, tables and trees count whatever their focus policy; a menu item counts only when a
    // QAction stands behind it, not for separators or other entries without one.
    switch (node->role()) {
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
        return true;
    case QAccessible::MenuItem:
        return qobject_cast<const QAction *>(node->object()) != nullptr;
    default:
        break;
    }
    // Anything else counts only if it is a widget that can take the focus.
    const auto *widget = qobject_cast<const QWidget *>(node->object());
    return widget && widget->focusPolicy() != Qt::NoFocus;
}

// The names of the controls under `node`, hidden ones too, and the paths of those that have none.
void collectControls(QAccessibleInterface *node, const QString &path, QStringList &named, QStringList &unnamed)
{
    // The path grows one step per level, so an unnamed control is reported with where it sits in
    // the tree.
    const QString here = path + QLatin1Char('/') + describe(node);
    const QString name = node->text(QAccessible::Name).trimmed();
    if (isControl(node))
        (name.isEmpty() ? unnamed : named).append(name.isEmpty() ? here : name);
    // The walk stops at item views: the view itself was counted above, and its entries are left
    // out.
    if (qobject_cast<const QAbstractItemView *>(node->object()))
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        // child() can return null; such children are skipped.
        if (QAccessibleInterface *child = node->child(i))
            collectControls(child, here, named, unnamed);
    }
}

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(object);
    // A missing interface fails the test and names the object, but null is still returned, so
    // callers that go on must ASSERT.
    EXPECT_NE(node, nullptr) << object->objectName().toStdString();
    return node;
}

// The objects standing at the other end of the given relation from object.
QList<QObject *> related(QObject *object, QAccessible::Relation relation)
{
    QList<QObject *> objects;
    for (const auto &[node, kind] : accessible(object)->relations(relation))
        objects.append(node->object());
    return objects;
}

// The name a screen reader reads for `control`, and the label it is told stands for it. A list tells no label of
// its own: its label tells which control it stands for.
void expectNamedBy(QWidget *control, QLabel *label)
{
    const std::string name = control->objectName().toStdString();
    // Compared untrimmed here; the per-window test below trims.
    EXPECT_EQ(accessible(control)->text(QAccessible::Name), label->text()) << name;
    EXPECT_EQ(related(label, QAccessible::Labelled), QList<QObject *> {control}) << name;
    // For item views only the label's side of the relation is checked.
    if (!qobject_cast<QAbstractItemView *>(control)) {
        EXPECT_EQ(related(control, QAccessible::Label), QList<QObject *> {label}) << name;
    }
}

class Accessibility : public ShellFixture
{
};

TEST_F(Accessibility, EveryControlOfEveryWindowHasAName)
{
    // Installed before start, so the help window has its file when it is made.
    installHelpFile();
    ASSERT_TRUE(program.start());
    WindowRegistry &windows = program.windows;
    // Beside no control left unnamed, one found deep in each tree, to show that the walk reaches that far.
    const std::pair<QWidget *, QString> trees[] = {
        {&windows.frmMain(), QStringLiteral("to the Screen All Records on File")}, // an item of a submenu
        {&windows.frmAbout(), QStringLiteral("OK")},
        {&windows.frmEnter(), QStringLiteral("Two Weeks Before Event")}, // an option in its frame
        {&windows.frmChange2(), QStringLiteral("One Time Only Event")},
        {&windows.frmChange1(), QStringLiteral("Double Click on a Name, or Click on the Cancel Button")},
        {&windows.frmDelete(), QStringLiteral("Double Click on a Name, or Click on the Cancel Button")},
        {&windows.frmPrint(), QStringLiteral("Birthday/Special Event Records on File")},
        {&windows.calendar(), QStringLiteral("Year")}, // shown only when the year is clicked
        {&windows.help(), QStringLiteral("Almanook Help")},
    };
    // Each tree must have no unnamed control and must contain the deep control's name, which shows
    // that the walk got that far.
    for (const auto &[window, deepControl] : trees) {
        QStringList named;
        QStringList unnamed;
        QAccessibleInterface *root = accessible(window);
        ASSERT_NE(root, nullptr);
        collectControls(root, QString(), named, unnamed);
        EXPECT_TRUE(unnamed.isEmpty()) << window->objectName().toStdString() << ":\n"
                                       << unnamed.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(named.contains(deepControl))
            << window->objectName().toStdString() << ": " << named.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(Accessibility, BoxesAndListsAreNamedByTheLabelsBesideThemOrTheirWindowsCaption)
{
    ASSERT_TRUE(program.start());
    WindowRegistry &windows = program.windows;
    // FrmEnter and FrmChange2 share the EntryWindow boxes, but the age box is labelled by a
    // different member in each: Label_Year on the add window, Label2 on the change window.
    for (EntryWindow *window : std::initializer_list<EntryWindow *> {&windows.frmEnter(), &windows.frmChange2()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const std::pair<QWidget *, QLabel *> boxes[]
            = {{window->Text_Name, window->Label1},
               {window->Text_Month, window->Label_Date2},
               {window->Text_Day, window->Label_Date3},
               {window->Text_Age,
                window == &windows.frmEnter() ? windows.frmEnter().Label_Year : windows.frmChange2().Label2},
               {window->Text_Event, window->Label3}};
        for (const auto &[box, label] : boxes)
            expectNamedBy(box, label);
        QStringList names;
        for (const auto &[box, label] : boxes)
            names.append(accessible(box)->text(QAccessible::Name).trimmed());
        // Both windows must give the same five names after trimming.
        EXPECT_EQ(names,
                  (QStringList {QStringLiteral("Enter Name:"), QStringLiteral("Month"), QStringLiteral("Day"),
                                QStringLiteral("Year"), QStringLiteral("Enter Event Description:")}));
    }
    expectNamedBy(windows.frmChange1().ListChange, windows.frmChange1().LabelChange);
    expectNamedBy(windows.frmDelete().ListDelete, windows.frmDelete().LabelDelete);
    // The print list has no label relation to check, only its name.
    EXPECT_EQ(accessible(windows.frmPrint().List_Print_Bday)->text(QAccessible::Name),
              QStringLiteral("Birthday/Special Event Records on File"));
}

TEST_F(Accessibility, TheDeletePickersRedStripIsAPictureWithAName)
{
    ASSERT_TRUE(program.start());
    // Both pickers are checked; only the delete picker may have a picture among its direct
    // children.
    for (PickerWindow *picker :
         std::initializer_list<PickerWindow *> {&program.windows.frmDelete(), &program.windows.frmChange1()}) {
        QStringList pictures;
        QAccessibleInterface *root = accessible(picker);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < root->childCount(); ++i) {
            // Only the root's direct children are looked at, not the whole tree.
            if (root->child(i)->role() == QAccessible::Graphic)
                pictures.append(root->child(i)->text(QAccessible::Name));
        }
        EXPECT_EQ(pictures,
                  picker == &program.windows.frmDelete()
                      ? QStringList {QStringLiteral("A red strip that reads DELETE?")}
                      : QStringList())
            << picker->objectName().toStdString();
    }
}

// A label tied to its box takes no shortcut and no click: the focus stays where it is, and no field rule runs.
TEST_F(Accessibility, ALabelTiedToItsBoxGivesTheFocusNoNewWayToMove)
{
    ASSERT_TRUE(program.start());
    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuEdit, main.mnuAdd);
    FrmEnter &add = program.windows.frmEnter();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add));
    ASSERT_TRUE(add.Text_Name->hasFocus());
    // Each label is clicked and then sent Alt with its first letter, and afterwards the name box
    // must still hold the focus.
    for (QLabel *label : {add.Label1, add.Label_Date2, add.Label_Date3, add.Label_Year, add.Label3}) {
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << label->objectName().toStdString();
        QTest::mouseClick(add.windowHandle(), Qt::LeftButton, {}, label->mapTo(&add, label->rect().center()));
        QTest::keyClick(&add, label->text().at(0).toLatin1(), Qt::AltModifier);
        EXPECT_TRUE(add.Text_Name->hasFocus()) << label->objectName().toStdString();
    }
    // No message box appeared, so no field's rule ran when the labels were clicked or pressed.
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
