/*
 * Builds the form that the add and edit windows share from a Layout, placing every control in
 * twips. It watches the focus sequencer so that leaving one of the five boxes runs CheckFields on
 * all five texts, and applyCheck turns the result into a message and a move of the focus. A press
 * on Cancel sets CancelPending in the shared context, and while that flag is set, leaving a box
 * closes the window without any check. storeInto copies the boxes and options into a
 * ReminderRecord, and endTransaction uses the context's report to decide whether the window stays
 * or closes. AgeFocusCount in the context counts how many times the year box got the focus, and it
 * is reset on load, on cancel and after a successful OK.
 */
#include "maintenance/EntryWindow.h"

#include "context/ProgramContext.h"
#include "font/FontControls.h"
#include "maintenance/EntryTextBox.h"
#include "platform/Application.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/MessageBoxes.h"
#include "platform/Pictures.h"
#include "platform/SequencedButton.h"
#include "platform/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, double left, double top, double width,
              Qt::Alignment alignment)
{
    // Sizes itself to its caption, keeping its edge on the side it is aligned to.
    auto *label = new AutoSizeLabel(text, parent, left, top, width, 300, alignment | Qt::AlignTop);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// The window flags give a dialog with a title bar and none of the default frame buttons. It is
// 9660 twips wide, and its height comes from the layout.
EntryWindow::EntryWindow(ProgramContext &context, const Layout &layout)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
{
    setObjectName(QLatin1String(layout.objectName));
    setWindowTitle(layout.caption);
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, layout.helpTopic);
    Twips::resize(this, 9660, layout.height);
    // Freezes the size just set, so the window cannot be resized.
    setFixedSize(size());

    // Every box is 420 twips high; only the name, limit, text rules, position and width differ.
    const auto textBox = [this](const char *name, int limit, bool recordText, double left, double top, double width) {
        auto *box = new EntryTextBox(limit, recordText, this);
        box->setObjectName(QLatin1String(name));
        Twips::place(box, left, top, width, 420);
        return box;
    };
    // Name and event follow the record-text rules with typed limits of 30 and 25, month and day
    // allow 2, and the year box's limit of 0 means no limit.
    Text_Name = textBox("Text_Name", 30, true, layout.nameLeft, 240, 4455);
    Text_Month = textBox("Text_Month", 2, false, 4800, 1080, 1215);
    Text_Day = textBox("Text_Day", 2, false, layout.dayLeft, 1080, 1215);
    Text_Age = textBox("Text_Age", 0, false, layout.yearLeft, 1920, 1215);
    Text_Event = textBox("Text_Event", 25, true, 3960, 2760, 4455);

    const auto frame = [this](const char *name, const QString &caption, double left) {
        auto *group = new QGroupBox(caption, this);
        group->setObjectName(QLatin1String(name));
        Twips::place(group, left, 3480, 3975, 2175);
        return group;
    };
    const auto option = [](QGroupBox *group, const char *name, const QString &caption, double top, double height) {
        auto *button = new QRadioButton(caption, group);
        button->setObjectName(QLatin1String(name));
        Twips::place(button, 120, top, 3735, height);
        return button;
    };
    FrameRemind = frame("FrameRemind", QStringLiteral("Begin Reminding"), 1680);
    FrameTempOrPerm = frame("FrameTempOrPerm", QStringLiteral("Temporary or Permanent"), 5880);
    OptionOneTime = option(FrameTempOrPerm, "OptionOneTime", QStringLiteral("One Time Only Event"), 600, 495);
    OptionEverYear = option(FrameTempOrPerm, "OptionEverYear", QStringLiteral("Remind Me Every Year"), 1320, 735);
    OptionRemindOneWeek = option(FrameRemind, "OptionRemindOneWeek", QStringLiteral("One Week Before Event"), 600, 495);
    OptionRemindTwoWeeks
        = option(FrameRemind, "OptionRemindTwoWeeks", QStringLiteral("Two Weeks Before Event"), 1200, 855);
    // Within each frame the keyboard reaches the selected option of the pair only; a click reaches either.
    for (QRadioButton *button : {OptionOneTime, OptionEverYear, OptionRemindOneWeek, OptionRemindTwoWeeks}) {
        button->setFocusPolicy(Qt::ClickFocus);
        // Radio buttons in one group are exclusive, so checking one raises it to StrongFocus while
        // the partner it unchecks drops back to ClickFocus.
        connect(button, &QRadioButton::toggled, button,
                [button](bool checked) { button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
    }
    // Set after the connections, so the toggled signal already gives the two default options
    // StrongFocus.
    OptionEverYear->setChecked(true);
    OptionRemindTwoWeeks->setChecked(true);

    ComEnter = new SequencedButton(QStringLiteral("OK"), this);
    ComEnter->setObjectName(QStringLiteral("ComEnter"));
    Twips::place(ComEnter, 120, 3840, 1335, 495);
    ComCancel = new SequencedButton(QStringLiteral("Cancel"), this);
    ComCancel->setObjectName(QStringLiteral("ComCancel"));
    Twips::place(ComCancel, 120, 4800, 1335, 495);

    // Only Label_Age and the year label take this side; the other labels fix their own alignment.
    const Qt::Alignment side = layout.labelsRightAligned ? Qt::AlignRight : Qt::AlignLeft;
    Label1 = label(this, "Label1", QStringLiteral("Enter Name: "), layout.nameLabelLeft, 360, 1395, Qt::AlignRight);
    Label_Date = label(this, "Label_Date", QStringLiteral("Enter Numeric date: "), 1200, 1200, 2175, Qt::AlignRight);
    Label_Date2 = label(this, "Label_Date2", QStringLiteral("Month"), 3960, 1200, layout.monthLabelWidth,
                        layout.labelsRightAligned ? Qt::AlignRight : Qt::AlignHCenter);
    Label_Date3 = label(this, "Label_Date3", QStringLiteral("Day"), layout.dayLabelLeft, 1200, 435,
                        layout.labelsRightAligned ? Qt::AlignRight : Qt::AlignHCenter);
    Label_Age = label(this, "Label_Age", QStringLiteral("Enter 4 digits or leave blank:"), 1200, 2040, 2970, side);
    m_yearLabel = label(this, layout.yearLabelName, QStringLiteral("Year"), layout.yearLabelLeft, 2040, 510, side);
    Label3 = label(this, "Label3", QStringLiteral("Enter Event Description: "), layout.eventLabelLeft, 2880, 2640,
                   Qt::AlignRight);

    // A screen reader names each box by the label beside it, and reads the hint of the date's and the year's line
    // with it. No caption has a mnemonic, so a label takes no shortcut: the focus has no new way to move.
    Label1->setBuddy(Text_Name);
    Label_Date2->setBuddy(Text_Month);
    Label_Date3->setBuddy(Text_Day);
    m_yearLabel->setBuddy(Text_Age);
    Label3->setBuddy(Text_Event);
    // Month and day share the date line's hint, trimmed of the trailing blank in "Enter Numeric
    // date: ".
    Text_Month->setAccessibleDescription(Label_Date->text().trimmed());
    Text_Day->setAccessibleDescription(Label_Date->text().trimmed());
    Text_Age->setAccessibleDescription(Label_Age->text().trimmed());

    // The tab order of the table: boxes, options, buttons.
    QWidget *order[]
        = {Text_Name,           Text_Month,           Text_Day, Text_Age, Text_Event, OptionOneTime, OptionEverYear,
           OptionRemindOneWeek, OptionRemindTwoWeeks, ComEnter, ComCancel};
    // Links each control to the next one, so 11 controls give 10 setTabOrder calls, from Text_Name
    // through ComCancel.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The sequencer reports focus moves in every watched window, so each handler first matches the
    // control against this window's own boxes.
    FocusSequencer &sequencer = static_cast<Application *>(qApp)->sequencer();
    sequencer.watchWindow(this);
    connect(&sequencer, &FocusSequencer::lostFocus, this, [this](QWidget *control) {
        // Turns 0 to 4 into EntryBox values and compares each box with the control; a control that
        // is none of them is ignored.
        for (int which = 0; which < 5; ++which) {
            if (control == box(EntryBox(which)))
                lostFocus(EntryBox(which));
        }
    });
    connect(&sequencer, &FocusSequencer::gotFocus, this, [this](QWidget *control) {
        if (control == Text_Age)
            Text_Age_GotFocus();
    });
    // Cancel acts twice: on mouse down it marks the cancel path that lostFocus looks for, and on
    // click it closes the window itself.
    connect(ComCancel, &SequencedButton::MouseDown, this, &EntryWindow::ComCancel_MouseDown);
    connect(ComEnter, &QPushButton::clicked, this, &EntryWindow::ComEnter_Click);
    connect(ComCancel, &QPushButton::clicked, this, &EntryWindow::ComCancel_Click);
}

void EntryWindow::Form_Load()
{
    m_context.AgeFocusCount = 0;
    FormSupport::CentreOnScreen(this);
    FontControls::give(*this, m_context.DisplayFont);
}

// Only trailing spaces go; leading blanks and other whitespace stay. The field "Ann   " is shown
// as "Ann".
QString EntryWindow::shownText(const QString &fieldText)
{
    QString text = fieldText;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

void EntryWindow::storeInto(ReminderRecord &record, const ReminderRecord *shown) const
{
    // The boxes take only characters the data file can hold, so the texts always encode.
    if (!shown || Text_Name->text() != shownText(shown->nameText()))
        record.setNameText(Text_Name->text());
    // A text for which TextToInteger gives no value is stored as 0.
    record.Month = TextToInteger(Text_Month->text()).value_or(0);
    record.Day = TextToInteger(Text_Day->text()).value_or(0);
    record.Year = TextToInteger(Text_Age->text()).value_or(0);
    if (!shown || Text_Event->text() != shownText(shown->eventText()))
        record.setEventText(Text_Event->text());
    // EveryYear takes the record's own True and False constants, while TwoWeeks is a plain bool.
    record.EveryYear = OptionEverYear->isChecked() ? ReminderRecord::True : ReminderRecord::False;
    record.TwoWeeks = OptionRemindTwoWeeks->isChecked();
}

// None, or any value other than the five boxes, gives nullptr; applyCheck returns before it would
// call this with None.
EntryTextBox *EntryWindow::box(EntryBox which) const
{
    switch (which) {
    case EntryBox::Text_Name:
        return Text_Name;
    case EntryBox::Text_Month:
        return Text_Month;
    case EntryBox::Text_Day:
        return Text_Day;
    case EntryBox::Text_Age:
        return Text_Age;
    case EntryBox::Text_Event:
        return Text_Event;
    case EntryBox::None:
        break;
    }
    return nullptr;
}

EntryTexts EntryWindow::texts() const
{
    return {Text_Name->text(), Text_Month->text(), Text_Day->text(), Text_Age->text(), Text_Event->text()};
}

void EntryWindow::ComCancel_MouseDown()
{
    m_context.CancelPending = Flag::True;
    m_context.AgeFocusCount = 0;
}

// The count stops at 2, so it stays small however often the year box is entered.
void EntryWindow::Text_Age_GotFocus()
{
    // Only 0, 1 and more than 1 matter.
    if (m_context.AgeFocusCount < 2)
        ++m_context.AgeFocusCount;
}

void EntryWindow::lostFocus(EntryBox which)
{
    if (m_context.CancelPending == Flag::True) {
        // The cancel path: no rule, no message; options and counters stay as they are.
        closeToMain();
        return;
    }
    // The rules see all five texts and the year box's focus count, and they name the box to return
    // to and any message.
    applyCheck(CheckFields(which, texts(), m_context.AgeFocusCount));
}

void EntryWindow::applyCheck(const FieldCheck &check)
{
    if (check.target == EntryBox::None)
        return;
    const bool message = !check.message.isEmpty();
    // The check chooses the order: MessageFirst shows the message before the focus is moved back,
    // and FocusFirst moves it first.
    if (message && check.order == FieldCheck::Order::MessageFirst)
        m_context.messages.whoa(this, check.message);
    // The focus moves even when there is no message.
    box(check.target)->setFocus(Qt::OtherFocusReason);
    if (message && check.order == FieldCheck::Order::FocusFirst)
        m_context.messages.whoa(this, check.message);
}

void EntryWindow::clearBoxes()
{
    for (EntryTextBox *box : {Text_Name, Text_Month, Text_Day, Text_Age, Text_Event})
        box->clear();
}

// Hides before emitting closed, so whoever handles closed finds this window already hidden; the
// boxes are emptied only after that.
void EntryWindow::closeToMain()
{
    hide();
    emit closed();
    clearBoxes();
}

void EntryWindow::endTransaction(const DataFileProtocols::Outcome &outcome)
{
    switch (m_context.report(outcome, this)) {
    case ProgramContext::Next::Ended:
    case ProgramContext::Next::Refused:
        // Nothing was saved: the window stays, with what the user typed.
        return;
    case ProgramContext::Next::Stale:
        // The record shown is no longer in the file: back to the main window, to choose it again.
        ComCancel_Click();
        return;
    case ProgramContext::Next::GoOn:
        closeToMain();
        // The options go back to Every Year and Two Weeks, as the constructor set them, so the
        // next opening starts from the defaults.
        OptionEverYear->setChecked(true);
        OptionRemindTwoWeeks->setChecked(true);
        m_context.AgeFocusCount = 0;
        return;
    }
}

void EntryWindow::openWithFocusInName()
{
    FormSupport::showWindow(this);
    static_cast<Application *>(qApp)->sequencer().focusQuietly(Text_Name);
}

// Virtual, so the Stale case in endTransaction also runs a derived window's override of it.
void EntryWindow::ComCancel_Click()
{
    closeToMain();
    m_context.AgeFocusCount = 0;
}
